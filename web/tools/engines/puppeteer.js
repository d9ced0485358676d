// A browser under puppeteer-core, Chromium's or Firefox's: each page in a browser context
// of its own, the site's files replaced by request interception.
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { VIEWPORT, call, keyParts, saveShot, typeOf } from './common.js';
import { stateEnv } from './state.js';

// The engine's interface over puppeteer's `browser`; `isOwnError(message)` tells the page's
// own uncaught exceptions from what else the engine reports as one, and `devtools` gives each
// page a DevTools protocol session of its own as page.cdp (Chromium only).
function puppeteerEngine(browser, { isOwnError = () => true, devtools = false } = {}) {
  return {
    puppeteer: browser,
    async open(url, { initScript, initArg, files = {}, viewport = VIEWPORT } = {}) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (error) => {
        const message = error?.message ?? String(error);
        if (isOwnError(message)) errors.push(message);
      });
      await page.setViewport(viewport);
      if (initScript) await page.evaluateOnNewDocument(initScript, initArg);
      if (Object.keys(files).length > 0) {
        const origin = new URL(url).origin;
        await page.setRequestInterception(true);
        page.on('request', (request) => {
          const address = new URL(request.url());
          const body = address.origin === origin ? files[address.pathname] : undefined;
          if (body === undefined) request.continue();
          else request.respond({ status: 200, contentType: typeOf(address.pathname), body });
        });
      }
      await page.goto(url);
      return {
        puppeteer: page,
        cdp: devtools ? await page.createCDPSession() : undefined,
        errors,
        url,
        eval: (fn, ...args) => page.evaluate(call(fn, args)),
        typeText: (text) => page.keyboard.type(text),
        press: (name) => pressKey(page.keyboard, name),
        setViewport: (size) => page.setViewport(size),
        screenshot: async (path) => saveShot(path, await page.screenshot()),
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

// Presses a key such as "Enter", "Control+D" or "Shift+Tab" on puppeteer's `keyboard`,
// its modifiers held around it.
export async function pressKey(keyboard, name) {
  const { modifiers, key } = keyParts(name);
  for (const modifier of modifiers) await keyboard.down(modifier);
  await keyboard.press(key);
  for (const modifier of modifiers.reverse()) await keyboard.up(modifier);
}

// The engine at `executablePath`, headless, its profile and home in `state`, started within
// `timeout` ms; `options` are the engine's own for puppeteer.launch(), `pages` for its pages
// as puppeteerEngine() takes them.
export async function launchUnderPuppeteer(executablePath, state, timeout, options, pages) {
  const browser = await puppeteer.launch({
    executablePath,
    headless: true,
    timeout,
    protocolTimeout: 60000,
    userDataDir: join(state, 'profile'),
    env: stateEnv(state),
    ...options,
  });
  return puppeteerEngine(browser, pages);
}
