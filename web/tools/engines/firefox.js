// Debian's Firefox ESR, headless, under puppeteer-core over WebDriver BiDi.
import { launchUnderPuppeteer } from './puppeteer.js';

const PREFERENCES = {
  'network.proxy.type': 0,
  'browser.shell.checkDefaultBrowser': false,
  'app.update.enabled': false,
  'toolkit.telemetry.enabled': false,
};

// Firefox at `executablePath` with its profile in `state`, started within `timeout` ms.
export function launch(executablePath, state, timeout) {
  const options = { browser: 'firefox', protocol: 'webDriverBiDi', extraPrefsFirefox: PREFERENCES };
  // Firefox reports each refusal of the page's policy as an uncaught error too.
  const isOwnError = (message) => !message.startsWith('Content-Security-Policy:');
  return launchUnderPuppeteer(executablePath, state, timeout, options, { isOwnError });
}
