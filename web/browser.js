// Debian's headless Chromium under playwright-core, never a browser download, with the site
// served on 127.0.0.1 by server.js; shared by the page's tests and its benchmark.
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './server.js';

// $CHROMIUM, else chromium on the PATH, else Debian's.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  const dirs = (process.env.PATH ?? '').split(delimiter).filter(Boolean);
  return dirs.map((dir) => join(dir, 'chromium')).find((path) => existsSync(path)) ?? '/usr/bin/chromium';
}

// The browser, headless, and the site's address; close() ends both.
export async function start(site) {
  const server = await serve(site, 0);
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: [
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  return {
    browser,
    url: `http://127.0.0.1:${server.address().port}/`,
    async close() {
      await browser.close();
      server.close();
    },
  };
}

// Runs in the page before its own scripts: window.quorbelTest, the hook page.js reads, keeps
// a copy of each write by fd and of each read (as fd 0), fails standard output's writes with
// EIO while failStdout is set, notes the time of each write and collects the page's policy
// violations.
export function installRecorder() {
  const EIO = 29;
  const chunks = { 0: [], 1: [], 2: [] };
  const recorder = {
    failStdout: false,
    lastWrite: 0,
    violations: [],
    write(fd, bytes) {
      if (fd === 1 && recorder.failStdout) return EIO;
      chunks[fd].push(bytes.slice());
      recorder.lastWrite = performance.now();
      return 0;
    },
    read(bytes) {
      chunks[0].push(bytes.slice());
    },
    // How many bytes fd got.
    count(fd) {
      return chunks[fd].reduce((sum, bytes) => sum + bytes.length, 0);
    },
    // What fd got, one character a byte.
    text(fd) {
      return chunks[fd].map((bytes) => String.fromCharCode(...bytes)).join('');
    },
    clear() {
      for (const fd of [0, 1, 2]) chunks[fd] = [];
    },
  };
  window.quorbelTest = recorder;
  document.addEventListener('securitypolicyviolation', (event) => {
    recorder.violations.push(`${event.effectiveDirective} ${event.blockedURI}`);
  });
}
