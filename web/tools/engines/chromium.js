// Debian's Chromium, headless, under puppeteer-core over the DevTools protocol.
import puppeteer from 'puppeteer-core';
import { stateEnv } from './state.js';
import { puppeteerEngine } from './puppeteer.js';

// Chromium's flags for a test: no GPU, and no connection of its own beyond the page's.
export const CHROMIUM_ARGS = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// Chromium at `executablePath` with its profile in `state`, started within `timeout` ms.
// Its sandbox is off: it refuses to start as root with one, and CI runs as root.
export async function launch(executablePath, state, timeout) {
  const browser = await puppeteer.launch({
    browser: 'chrome',
    executablePath,
    headless: true,
    timeout,
    protocolTimeout: 60000,
    userDataDir: `${state}/profile`,
    env: stateEnv(state),
    args: [...CHROMIUM_ARGS, '--no-sandbox'],
  });
  return puppeteerEngine(browser, { devtools: true });
}
