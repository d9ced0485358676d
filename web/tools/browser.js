// Debian's headless Chromium under playwright-core, never a browser download, with the site
// served on 127.0.0.1 by server.js; shared by the page's tests and its benchmark.
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS, enginePath } from './engines.js';
import { serve } from './server.js';

// The browser, headless, and the site's address; close() ends both.
export async function start(site) {
  const server = await serve(site, 0);
  const browser = await chromium.launch({ executablePath: enginePath('chromium'), args: CHROMIUM_ARGS });
  return {
    browser,
    url: `http://127.0.0.1:${server.address().port}/`,
    async close() {
      await browser.close();
      server.close();
    },
  };
}
