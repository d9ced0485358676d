// The page's three engines from Debian's packages, never a browser download, behind one API:
//   const browser = await launch('chromium' | 'firefox' | 'webkit');
//   const page = await browser.open(url, { initScript, initArg, files, viewport });
//   await page.type('A\r'); await page.press('Control+D'); await page.eval(fn, ...args);
//   await page.until(fn, ...args); await page.screenshot(path); await page.close();
//   await browser.close();
// initScript(initArg) runs in the page before its own scripts; files maps paths of the site
// ('/boot.js') to texts served in their place. page.errors holds the page's uncaught
// exceptions where the engine reports them (Chromium and Firefox; WebDriver gives none);
// page.url is the address the page was opened at.
// Chromium and Firefox ESR run under puppeteer-core (engines/chromium.js, firefox.js), their
// browser and page as browser.puppeteer and page.puppeteer, with a DevTools session of
// Chromium's page as page.cdp; WebKitGTK's MiniBrowser under WebKitWebDriver through
// selenium-webdriver (engines/webkit.js), its session's driver as page.selenium. Keys are
// real key events. Each launch keeps its profile, caches, home and
// sockets in a private folder of its own in the system's temp folder, removed on close.
import { bounded } from './engines/common.js';
import { launch as launchChromium } from './engines/chromium.js';
import { launch as launchFirefox } from './engines/firefox.js';
import { enginePath } from './engines/programs.js';
import { stateFolder } from './engines/state.js';
import { launch as launchWebKit } from './engines/webkit.js';

export { ENGINES, EngineMissing, enginePath } from './engines/programs.js';
export { injectingProxy } from './engines/webkit.js';

// How long an engine may take to start before launch() gives up.
const START_MS = 30000;
// How long until() waits by default, and how often it looks.
const UNTIL_MS = 20000;
const POLL_MS = 20;

// Each engine's launch(program, stateFolder, timeout): its { open(url, options), close() },
// where open() resolves to a page of eval, typeText, press, setViewport, screenshot, close,
// errors and url.
const LAUNCHERS = { chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit };

// The characters of type() that stand for keys rather than text.
const TYPED_KEYS = { '\r': 'Enter', '\n': 'Enter', '\b': 'Backspace', '\t': 'Tab' };

// What every page offers over its engine's own: until() and type() in terms of eval() and press().
function withCommon(page) {
  page.until = async (fn, ...args) => {
    const deadline = Date.now() + UNTIL_MS;
    for (;;) {
      const value = await page.eval(fn, ...args);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`until: still false after ${UNTIL_MS / 1000} s: ${fn}`);
      await new Promise((wake) => setTimeout(wake, POLL_MS));
    }
  };
  page.type = async (text) => {
    let run = '';
    for (const char of text) {
      if (TYPED_KEYS[char] === undefined) {
        run += char;
        continue;
      }
      if (run) await page.typeText(run);
      run = '';
      await page.press(TYPED_KEYS[char]);
    }
    if (run) await page.typeText(run);
  };
  return page;
}

// Starts `engine`, within `timeout` ms, with its state in a new private folder; rejects
// with EngineMissing when it is not installed.
export async function launch(engine, { timeout = START_MS } = {}) {
  const path = enginePath(engine);
  const state = stateFolder(engine);
  let browser;
  try {
    browser = await bounded(LAUNCHERS[engine](path, state.path, timeout), timeout + 5000, engine);
  } catch (error) {
    state.remove();
    throw error;
  }
  return {
    ...browser,
    engine,
    open: async (url, options) => withCommon(await browser.open(url, options)),
    async close() {
      try {
        await browser.close();
      } finally {
        state.remove();
      }
    },
  };
}
