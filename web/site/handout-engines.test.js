// The page opened from a file, as a teacher's or a student's double-click opens it, in
// Firefox ESR and WebKitGTK (Chromium: handout.test.js): quorbel.html plays a whole run in
// the native bytes, and index.html plays or says to open quorbel.html, as each engine allows;
// served with a policy that refuses WebAssembly, the site says so.
// `node --test web/site/handout-engines.test.js` with QUORBEL_SITE, QUORBEL_NATIVE and
// QUORBEL_SHOTS as for page.test.js; QUORBEL_ENGINES (firefox,webkit) picks the engines.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch } from '../tools/engines.js';
import { serve } from '../tools/server.js';
import { withWasiRecorder } from '../tools/wasi-recorder.js';
import { ERRNO } from './wasi-abi.js';

const SITE = resolve(process.env.QUORBEL_SITE ?? 'build-web/site');
const NATIVE = process.env.QUORBEL_NATIVE ?? 'build/app/quorbel';
const SHOTS = process.env.QUORBEL_SHOTS ?? 'build-web/test-web';
const engines = (process.env.QUORBEL_ENGINES ?? 'firefox,webkit').split(',').filter(Boolean);
const KEYS = ['A', 'D', 'A', 'C', 'C', 'A', 'D', 'B', 'D', 'B'];
// What index.html does from a file in each engine: Firefox loads modules from the page's own
// folder; WebKit, as Chromium, refuses every module from a file.
const INDEX_FROM_A_FILE = { firefox: 'plays', webkit: 'file' };

function native(lines) {
  const result = spawnSync(NATIVE, { input: lines.map((line) => `${line}\n`).join('') });
  assert.equal(result.status, 0, `${NATIVE}: ${result.stderr}`);
  return result.stdout.toString('latin1');
}

// The console's text, once it holds `wanted`.
const screen = (page, wanted) =>
  page.until((text) => {
    const lines = [...document.querySelectorAll('#log > div')].map((line) => line.textContent);
    const shown = [...lines, document.getElementById('line').textContent].join('\n');
    return shown.includes(text) && shown;
  }, wanted);

// Which parts of the page's text on what stopped the quiz it shows, once a script chose one.
const shownHelp = (page) =>
  page.until(() => {
    const help = document.getElementById('help');
    const parts = [...help.querySelectorAll('[data-for]')].filter((part) => !part.hidden);
    return help.dataset.cause && parts.map((part) => part.dataset.for).join(' ');
  });

// quorbel.html with the recorder run before its own scripts, in a folder of its own; the site
// behind a server's policy without 'wasm-unsafe-eval'.
let folder;
let refusing;
before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'quorbel-file-'));
  const html = readFileSync(join(SITE, 'quorbel.html'), 'utf8');
  writeFileSync(join(folder, 'quorbel.html'), withWasiRecorder(html, { EIO: ERRNO.IO }));
  refusing = await serve(SITE, 0, { headers: { 'Content-Security-Policy': "script-src 'self'" } });
});
after(() => {
  rmSync(folder, { recursive: true });
  refusing?.close();
});

for (const engine of engines) {
  describe(engine, () => {
    let browser;
    before(async () => {
      browser = await launch(engine);
    });
    after(() => browser?.close());

    test('quorbel.html from a file plays a whole run in the native bytes', async () => {
      const page = await browser.open(pathToFileURL(join(folder, 'quorbel.html')).href);
      await page.until(() => window.quorbelWasi.text(1).includes('D: randomize\r\n\r\n'));
      assert.equal(await page.eval(() => document.getElementById('help').hidden), true);
      for (const line of [...KEYS, '']) await page.type(`${line}\r`);
      await page.until(() => document.getElementById('status').textContent === 'exit status 0');
      assert.equal(await page.eval(() => window.quorbelWasi.text(1)), native([...KEYS, '']));
      assert.equal(await page.eval(() => window.quorbelWasi.text(2)), '');
      await screen(page, '30 out of 30 : %100');
      await page.screenshot(join(SHOTS, `${engine}-single-file.png`));
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test(`index.html from a file ${INDEX_FROM_A_FILE[engine] === 'plays' ? 'plays' : 'says to open quorbel.html'}`, async () => {
      const page = await browser.open(pathToFileURL(join(SITE, 'index.html')).href);
      if (INDEX_FROM_A_FILE[engine] === 'plays') {
        await screen(page, 'D: randomize');
        assert.equal(await page.eval(() => document.getElementById('help').hidden), true);
      } else {
        assert.equal(await shownHelp(page), 'known file');
      }
      await page.screenshot(join(SHOTS, `${engine}-index-from-a-file.png`));
      await page.close();
    });

    test("the site behind a server's policy without 'wasm-unsafe-eval' says so", async () => {
      const page = await browser.open(`http://127.0.0.1:${refusing.address().port}/`);
      assert.equal(await shownHelp(page), 'known policy');
      await page.screenshot(join(SHOTS, `${engine}-help-policy.png`));
      await page.close();
    });
  });
}
