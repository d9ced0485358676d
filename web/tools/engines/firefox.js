// Debian's Firefox ESR, headless, under puppeteer-core over WebDriver BiDi.
import puppeteer from 'puppeteer-core';
import { stateEnv } from './state.js';
import { puppeteerEngine } from './puppeteer.js';

// Firefox at `executablePath` with its profile in `state`, started within `timeout` ms.
export async function launch(executablePath, state, timeout) {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath,
    headless: true,
    timeout,
    protocolTimeout: 60000,
    userDataDir: `${state}/profile`,
    env: stateEnv(state),
    extraPrefsFirefox: {
      'network.proxy.type': 0,
      'browser.shell.checkDefaultBrowser': false,
      'app.update.enabled': false,
      'toolkit.telemetry.enabled': false,
    },
  });
  // Firefox reports each refusal of the page's policy as an uncaught error too.
  return puppeteerEngine(browser, { isOwnError: (message) => !message.startsWith('Content-Security-Policy:') });
}
