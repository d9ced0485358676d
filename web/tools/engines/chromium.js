// Debian's Chromium, headless, under puppeteer-core over the DevTools protocol.
import { launchUnderPuppeteer } from './puppeteer.js';

// Chromium's flags for a test: no GPU, and no connection of its own beyond the page's.
const CHROMIUM_ARGS = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// Chromium at `executablePath` with its profile in `state`, started within `timeout` ms.
// Its sandbox is off only for root, as which it refuses to start with one (CI runs as root).
export function launch(executablePath, state, timeout) {
  const sandbox = process.getuid?.() === 0 ? ['--no-sandbox'] : [];
  const options = { browser: 'chrome', args: [...CHROMIUM_ARGS, ...sandbox] };
  return launchUnderPuppeteer(executablePath, state, timeout, options, { devtools: true });
}
