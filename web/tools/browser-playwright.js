// Debian's headless Chromium under playwright-core, with the site served on 127.0.0.1, for
// the one test that puppeteer-core cannot drive yet (browser.js drives the rest).
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS, enginePath } from './engines.js';
import { stateEnv, stateFolder } from './engines/state.js';
import { serve } from './server.js';

// The browser, headless, and the site's address; close() ends both. Without Chromium it
// rejects with EngineMissing before serving anything.
export async function start(site) {
  const executablePath = enginePath('chromium');
  const state = stateFolder('chromium');
  // playwright makes its profile folder in os.tmpdir(), read from TMPDIR at launch.
  const { TMPDIR } = process.env;
  process.env.TMPDIR = state.path;
  let browser;
  try {
    browser = await chromium.launch({ executablePath, args: CHROMIUM_ARGS, env: stateEnv(state.path) });
  } catch (error) {
    state.remove();
    throw error;
  } finally {
    if (TMPDIR === undefined) delete process.env.TMPDIR;
    else process.env.TMPDIR = TMPDIR;
  }
  let server;
  try {
    server = await serve(site, 0);
  } catch (error) {
    await browser.close();
    state.remove();
    throw error;
  }
  return {
    browser,
    url: `http://127.0.0.1:${server.address().port}/`,
    async close() {
      try {
        await browser.close();
      } finally {
        server.close();
        state.remove();
      }
    },
  };
}
