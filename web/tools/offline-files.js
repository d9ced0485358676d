// Writes the site's service worker for one release: `node offline-files.js SITE VERSION` fills
// SITE/service-worker.js with VERSION and the files the page needs offline, every file of SITE
// but the worker itself, quorbel.html (a whole quiz of its own) and the licence texts.
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const WORKER = 'service-worker.js';
const LEFT_OUT = new Set([WORKER, 'quorbel.html']);

// The paths, from `site`, of the files its worker caches, sorted.
export function offlineFiles(site) {
  return readdirSync(site, { recursive: true })
    .map((name) => name.split('\\').join('/'))
    .filter((name) => statSync(join(site, name)).isFile())
    .filter((name) => !LEFT_OUT.has(name) && !/(^|\/)LICENSE[^/]*\.txt$/.test(name))
    .sort();
}

// The worker's text with `version` and `files` in place of its unbuilt values.
export function fillWorker(text, version, files) {
  const filled = text
    .replace(/^const RELEASE = 'unbuilt';$/m, () => `const RELEASE = ${JSON.stringify(version)};`)
    .replace(/^const FILES = \[\];$/m, () => `const FILES = ${JSON.stringify(files)};`);
  if (!filled.includes(`const RELEASE = ${JSON.stringify(version)};`) || !filled.includes('const FILES = ["')) {
    throw new Error(`${WORKER} lacks its unbuilt RELEASE or FILES line`);
  }
  return filled;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [site, version] = process.argv.slice(2);
  if (!site || !version) {
    console.error('usage: node offline-files.js SITE VERSION');
    process.exit(2);
  }
  try {
    const path = join(site, WORKER);
    writeFileSync(path, fillWorker(readFileSync(path, 'utf8'), version, offlineFiles(site)));
  } catch (error) {
    console.error(`offline-files.js: ${error.message}`);
    process.exit(1);
  }
}
