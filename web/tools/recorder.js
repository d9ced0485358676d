// The page as it ships, recorded from outside: installWasiRecorder run before its own scripts.
import { ERRNO } from '../site/wasi-abi.js';
import { installWasiRecorder } from './wasi-recorder.js';

// Makes `page` (puppeteer's) record before it loads.
export function record(page) {
  return page.evaluateOnNewDocument(installWasiRecorder, { EIO: ERRNO.IO });
}

// The same for a page of engines.js, in any engine: browser.open(url, recording()).
export function recording() {
  return { initScript: installWasiRecorder, initArg: { EIO: ERRNO.IO } };
}
