// The site in Chromium, Firefox ESR and WebKitGTK, keys typed as real key events: a whole run
// is the native program's bytes, and a failing write's report has its exact form.
// `node --test engines.test.js` with QUORBEL_SITE, QUORBEL_NATIVE and QUORBEL_SHOTS as for
// page.test.js, QUORBEL_WEB_BUILD (build-web) for the module's symbol map;
// QUORBEL_ENGINES (chromium,firefox,webkit) picks the engines.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer, request as httpRequest } from 'node:http';
import { join } from 'node:path';
import { functionBodyOffsets } from './return-addresses.js';
import { recording } from '../tools/recorder.js';
import { lineInView, wrapFaults } from '../tools/page-driver.js';
import { serve } from '../tools/server.js';
import { ENGINES, EngineMissing, injectingProxy, launch } from '../tools/engines.js';

const SITE = process.env.QUORBEL_SITE ?? 'build-web/site';
const NATIVE = process.env.QUORBEL_NATIVE ?? 'build/app/quorbel';
const SHOTS = process.env.QUORBEL_SHOTS ?? 'build-web/test-web';
const WEB_BUILD = process.env.QUORBEL_WEB_BUILD ?? 'build-web';
const engines = (process.env.QUORBEL_ENGINES ?? ENGINES.join(',')).split(',').filter(Boolean);
const KEYS = ['A', 'D', 'A', 'C', 'C', 'A', 'D', 'B', 'D', 'B'];
const FIRST_QUESTION_SHOWN = 'D: randomize\r\n\r\n';

// The native program's standard output, one character a byte, for these lines of input.
function native(lines) {
  const result = spawnSync(NATIVE, { input: lines.map((line) => `${line}\n`).join('') });
  assert.equal(result.status, 0, `${NATIVE}: ${result.stderr}`);
  return result.stdout.toString('latin1');
}

const output = (page, fd) => page.eval((n) => window.quorbelWasi.text(n), fd);
const read = (page) => output(page, 0);
const untilOutput = (page, text) => page.until((wanted) => window.quorbelWasi.text(1).includes(wanted), text);
const untilEnd = (page) =>
  page.until(() => !document.getElementById('end').hidden && document.getElementById('status').textContent);
// The console's text, once it holds `wanted`.
const screen = (page, wanted) =>
  page.until((text) => {
    const lines = [...document.querySelectorAll('#log > div')].map((line) => line.textContent);
    const shown = [...lines, document.getElementById('line').textContent].join('\n');
    return shown.includes(text) && shown;
  }, wanted);
const typedLine = (page) => page.eval(() => ({ typed: document.getElementById('typed').textContent, field: document.getElementById('answer').value }));

// "Runtime error N at $A", "  $A line L of F", "  $C", "": one address twice, then the
// caller's, each 16 upper-case hex digits and never all zero.
export function reportParts(stderr) {
  const form = /^Runtime error (\d+) at \$([0-9A-F]{16})\r\n {2}\$([0-9A-F]{16}) line \d+ of run\.cpp\r\n {2}\$([0-9A-F]{16})\r\n\r\n$/;
  const parts = form.exec(stderr);
  assert.ok(parts, `not the report's form: ${JSON.stringify(stderr)}`);
  const [, status, at, line, caller] = parts;
  assert.equal(line, at, "the failing line's address is the report's");
  for (const address of [at, caller]) assert.notEqual(address, '0'.repeat(16), 'an all-zero address');
  return { status: Number(status), at, caller };
}

// The name of the function whose body holds `offset` in the site's module, from the web
// build's symbol map.
const moduleBytes = readFileSync(join(SITE, 'quorbel.wasm'));
const symbols = readFileSync(join(WEB_BUILD, 'quorbel.wasm.symbols'), 'utf8');
const names = new Map([...symbols.matchAll(/^(\d+):(.*)$/gm)].map(([, index, name]) => [Number(index), name]));
function functionAt(offset) {
  const bodies = functionBodyOffsets(moduleBytes);
  const starts = bodies.map((start, index) => [start, index]).filter(([start]) => start !== undefined);
  const holder = starts.filter(([start]) => start <= offset).at(-1);
  return holder && names.get(holder[1]);
}

let server;
let url;
before(async () => {
  server = await serve(SITE, 0);
  url = `http://127.0.0.1:${server.address().port}/`;
});
after(() => server?.close());

test('an engine that is not installed is named with its package', async () => {
  const cases = [
    ['chromium', 'CHROMIUM', 'chromium'],
    ['firefox', 'FIREFOX', 'firefox-esr'],
    ['webkit', 'WEBKIT_WEBDRIVER', 'webkit2gtk-driver'],
  ];
  for (const [engine, variable, debianPackage] of cases) {
    const saved = process.env[variable];
    process.env[variable] = '/nonexistent/browser';
    try {
      await assert.rejects(launch(engine), (error) => {
        assert.ok(error instanceof EngineMissing);
        assert.equal(error.message.includes(`apt-get install ${debianPackage}`), true, error.message);
        return true;
      });
    } finally {
      if (saved === undefined) delete process.env[variable];
      else process.env[variable] = saved;
    }
  }
});

test("WebDriver's relay puts the script first into the page, serves the files given, and reaches no other server", async () => {
  const other = createServer((request, response) => response.end('other'));
  await new Promise((listening) => other.listen(0, '127.0.0.1', listening));
  const relay = await injectingProxy(new URL(url).origin, 'window.early = 1;', { '/boot.js': 'mounted();' });
  const get = (path) =>
    new Promise((done, failed) => {
      const request = httpRequest({ host: '127.0.0.1', port: relay.address().port, path }, (response) => {
        const chunks = [];
        response.on('data', (data) => chunks.push(data));
        response.on('end', () => done({ status: response.statusCode, body: Buffer.concat(chunks).toString('latin1') }));
      });
      request.on('error', failed).end();
    });
  try {
    const page = await get('/index.html');
    assert.match(page.body, /^<!doctype html>\n<html lang="en">\n<head><script src="([^"]+)"><\/script>\n<meta /);
    assert.equal((await get(/src="([^"]+)"/.exec(page.body)[1])).body, 'window.early = 1;');
    assert.equal((await get('/boot.js')).body, 'mounted();');
    assert.equal((await get('/quorbel.wasm')).body.length, readFileSync(join(SITE, 'quorbel.wasm'), 'latin1').length);
    const elsewhere = `127.0.0.1:${other.address().port}/secret`;
    for (const path of [`//${elsewhere}`, `http://${elsewhere}`]) {
      const { status, body } = await get(path);
      assert.equal(status, 404, path);
      assert.notEqual(body, 'other', path);
    }
  } finally {
    relay.close();
    other.close();
  }
});

for (const engine of engines) {
  describe(engine, () => {
    let browser;
    before(async () => {
      browser = await launch(engine);
    });
    after(() => browser?.close());

    // A fresh page at its first question, for `body`; closed after it, whatever happens.
    async function withPage(body) {
      const page = await browser.open(url, recording());
      try {
        await untilOutput(page, FIRST_QUESTION_SHOWN);
        await body(page);
        assert.deepEqual(page.errors, []);
      } finally {
        await page.close();
      }
    }

    test('a whole run typed key by key is the native bytes', () =>
      withPage(async (page) => {
        // Backspace takes back what it follows; Ctrl+D at the start of a line is an empty answer.
        await page.type('B\rxy\b\bC\r');
        await page.press('Control+D');
        for (const line of [...KEYS, '']) await page.type(`${line}\r`);
        assert.equal(await untilEnd(page), 'exit status 0');
        assert.equal(await output(page, 1), native(['B', 'C', '', ...KEYS, '']));
        assert.equal(await output(page, 2), '');
        await screen(page, 'your score: \n27 out of 30 : %90');
        await page.screenshot(join(SHOTS, `${engine}-end-of-run.png`));
      }));

    test("a failing write's report is in its exact form, naming the quiz and the start-up code", () =>
      withPage(async (page) => {
        await page.eval(() => {
          window.quorbelWasi.failStdout = true;
        });
        await page.type('A\r');
        assert.equal(await untilEnd(page), 'exit status 101');
        const stderr = await output(page, 2);
        const { status, at, caller } = reportParts(stderr);
        assert.equal(status, 101);
        assert.match(functionAt(Number.parseInt(at, 16)), /^quorbel::quiz::Quiz\\28/);
        assert.equal(functionAt(Number.parseInt(caller, 16)), '__original_main');
        await screen(page, stderr.replace(/\r\n/g, '\n').trimEnd());
        await page.screenshot(join(SHOTS, `${engine}-failed-write.png`));
      }));

    test('Tab and Shift+Tab move focus and enter nothing', () =>
      withPage(async (page) => {
        // Shift+Tab first: headless, Tab from the page's last control leaves the page.
        const focused = () =>
          page.eval(() => document.activeElement.getAttribute('aria-label') ?? document.activeElement.id);
        await page.press('Shift+Tab');
        assert.equal(await focused(), 'Larger text');
        await page.press('Tab');
        assert.equal(await focused(), 'Your answer');
        await page.type('A');
        await page.press('Shift+Tab');
        await page.press('Tab');
        await page.type('\r');
        await untilOutput(page, 'what number is 1101001');
        assert.equal(await read(page), 'A\n');
      }));

    test('a paste reaches the program as pasted, its controls shown as ^X', () =>
      withPage(async (page) => {
        // A paste event of the page's own where the engine lets it carry text; Firefox's
        // carries none, so there the clipboard's text and Ctrl+V.
        const text = 'B\x1b[2J\x9b\nA\n';
        const pasted = await page.eval((data) => {
          const transfer = new DataTransfer();
          transfer.setData('text/plain', data);
          const event = new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true });
          if (!event.clipboardData?.types.includes('text/plain')) return false;
          document.getElementById('answer').dispatchEvent(event);
          return true;
        }, text);
        if (!pasted) {
          await page.type('x\b'); // A key press first: writing the clipboard needs one.
          await page.eval((data) => navigator.clipboard.writeText(data), text);
          await page.press('Control+V');
        }
        await untilOutput(page, 'what number is 1101001');
        assert.equal(await read(page), Buffer.from(text).toString('latin1'));
        await screen(page, 'D: randomize\n\nB^[[2JM-^[\n');
      }));

    test('Backspace erases what it takes, back over a wrap; the answer field holds the line', () =>
      withPage(async (page) => {
        await page.type('AB');
        assert.deepEqual(await typedLine(page), { typed: 'AB', field: 'AB' });
        await page.type('\b');
        assert.deepEqual(await typedLine(page), { typed: 'A', field: 'A' });
        await page.type(`${'x'.repeat(250)}\b\b`);
        const left = `A${'x'.repeat(248)}`;
        assert.deepEqual(await typedLine(page), { typed: left, field: left });
        await page.type('\r');
        await untilOutput(page, 'incorrect');
        assert.equal(await read(page), `${left}\n`);
      }));

    test('the scroll-back keys scroll the console; a key typed brings the line back', () =>
      withPage(async (page) => {
        for (let i = 0; i < 40; i++) await page.type('x\r');
        await untilOutput(page, 'try again\r\n'.repeat(37));
        await page.until(lineInView);
        const top = () => page.eval(() => document.getElementById('console').scrollTop);
        const end = await top();
        await page.press('PageUp');
        assert.ok((await top()) < end - 100, 'PageUp');
        await page.press('Control+Home');
        assert.equal(await top(), 0, 'Ctrl+Home');
        await page.press('Control+End');
        assert.equal(await top(), end, 'Ctrl+End');
        await page.press('Shift+PageUp');
        assert.ok((await top()) < end - 100, 'Shift+PageUp');
        await page.type('A');
        await page.until(lineInView);
      }));

    for (const width of [320, 768]) {
      test(`in a window ${width} px wide, no word of a whole run is drawn across two lines`, async () => {
        const page = await browser.open(url, { ...recording(), viewport: { width, height: 640 } });
        try {
          await untilOutput(page, FIRST_QUESTION_SHOWN);
          for (const line of [...KEYS, '']) await page.type(`${line}\r`);
          assert.equal(await untilEnd(page), 'exit status 0');
          await screen(page, '30 out of 30 : %100');
          assert.deepEqual(await page.eval(wrapFaults), { split: [], outside: 0, sideways: false });
          await page.screenshot(join(SHOTS, `${engine}-${width}.png`));
          assert.deepEqual(page.errors, []);
        } finally {
          await page.close();
        }
      });
    }

    test('after the end a stray Enter starts no new run', () =>
      withPage(async (page) => {
        for (const line of [...KEYS, '']) await page.type(`${line}\r`);
        assert.equal(await untilEnd(page), 'exit status 0');
        const ended = await output(page, 1);
        await page.type('\r');
        await new Promise((resolve) => setTimeout(resolve, 100));
        await page.type('\r');
        await new Promise((resolve) => setTimeout(resolve, 300));
        assert.equal(await output(page, 1), ended);
        assert.equal(await page.eval(() => document.getElementById('end').hidden), false);
        await screen(page, 'your score: \n30 out of 30 : %100');
      }));
  });
}
