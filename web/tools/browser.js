// Debian's headless Chromium under puppeteer-core (engines.js), never a browser download,
// with the site served on 127.0.0.1 by server.js; shared by the page's tests and its benchmark.
import { launch } from './engines.js';
import { serve } from './server.js';

// Puppeteer's browser, headless, and the site's address; close() ends both. Without
// Chromium it rejects with EngineMissing before serving anything.
export async function start(site) {
  const engine = await launch('chromium');
  let server;
  try {
    server = await serve(site, 0);
  } catch (error) {
    await engine.close();
    throw error;
  }
  return {
    browser: engine.puppeteer,
    url: `http://127.0.0.1:${server.address().port}/`,
    async close() {
      try {
        await engine.close();
      } finally {
        server.close();
      }
    },
  };
}

// Makes `page` (puppeteer's) fetch as over a slow connection: 400 ms of latency and 50 kB/s
// each way, as the page's load over a school's or a phone's poor network is measured.
export async function slowConnection(page) {
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false,
    latency: 400,
    downloadThroughput: 50000,
    uploadThroughput: 50000,
  });
}
