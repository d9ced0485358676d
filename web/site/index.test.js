// index.html against the site's modules: it preloads exactly the modules its boot module
// reaches by static imports, so that the page asks for them all at once, and no stale one;
// and what ships carries no terminal emulator.
// Usage: QUORBEL_SITE=build-web/site node --test web/site/index.test.js
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, normalize } from 'node:path';

const SITE = process.env.QUORBEL_SITE ?? 'build-web/site';
const IMPORT = /^\s*(?:import|export)\b[^'"]*?\bfrom\s*['"]([^'"]+)['"]|^\s*import\s*['"]([^'"]+)['"]/gm;

// The site's paths of the modules `path` reaches, itself included.
function reached(path, seen = new Set()) {
  if (seen.has(path)) return seen;
  seen.add(path);
  for (const [, from, bare] of readFileSync(join(SITE, path), 'utf8').matchAll(IMPORT)) {
    reached(normalize(join(dirname(path), from ?? bare)), seen);
  }
  return seen;
}

test('index.html preloads every module that its boot module imports, and only those', () => {
  const html = readFileSync(join(SITE, 'index.html'), 'utf8');
  const boot = [...html.matchAll(/<script type="module" src="([^"]+)"[^>]*>/g)].map((match) => match[1]);
  assert.equal(boot.length, 1);
  const preloaded = [...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((match) => match[1]);
  const modules = [...reached(boot[0])].filter((path) => path !== boot[0]);
  assert.ok(modules.length > 2, modules.join(' '));
  assert.deepEqual([...preloaded].sort(), modules.sort());
});

test('the site and the single file carry no terminal emulator', () => {
  const shipped = readdirSync(SITE, { recursive: true });
  assert.deepEqual(shipped.filter((name) => /xterm/i.test(name)), []);
  for (const name of shipped.filter((file) => /\.(js|css|html)$/.test(file))) {
    assert.doesNotMatch(readFileSync(join(SITE, name), 'utf8'), /xterm/i, name);
  }
});
