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
import { ENGINES, EngineMissing, enginePath, injectingProxy, launch } from '../tools/engines.js';
import { launchUnderPuppeteer } from '../tools/engines/puppeteer.js';
import { stateFolder } from '../tools/engines/state.js';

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
const sleep = (ms) => new Promise((wake) => setTimeout(wake, ms));
// Whether the page's own beforeunload handler holds the page: a leave event it cancels.
const holdsOnLeave = (page) =>
  page.eval(() => {
    const event = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(event);
    return event.defaultPrevented;
  });
// Watches the end footer: each change's status text, and how long the footer had been shown.
function watchEnd() {
  window.endSeen = [];
  const end = document.getElementById('end');
  new MutationObserver(() => {
    const region = end.querySelector('[role="status"]');
    const shownFor = end.hidden ? -1 : performance.now() - (window.endShownAt ??= performance.now());
    window.endSeen.push({ text: region.textContent.trim(), shownFor });
  }).observe(end, { subtree: true, childList: true, characterData: true, attributes: true });
}
// The cursor's and typed line's colours against the page's, read in the blink's shown half.
function colours() {
  const cursor = document.getElementById('cursor');
  for (const animation of cursor.getAnimations()) {
    animation.pause();
    animation.currentTime = 0;
  }
  return {
    forced: matchMedia('(forced-colors: active)').matches,
    cursor: getComputedStyle(cursor).backgroundColor,
    typed: getComputedStyle(document.getElementById('typed')).color,
    page: getComputedStyle(document.body).backgroundColor,
  };
}
// Phone, tablet and desktop widths; an engine's window may not narrow to the first.
const WIDTHS = [
  ['phone', 320, 640],
  ['tablet', 768, 1024],
  ['desktop', 1280, 800],
];
// Firefox with the system's colours forced on every page, as a high-contrast theme does.
const FORCED_COLOURS_PREFS = { 'ui.forcedColors': 1, 'browser.display.document_color_use': 2 };
// The answer field's and the log's role and name as the engine computes them: puppeteer's
// ARIA query (the accessibility tree over CDP, BiDi's accessibility locator in Firefox),
// WebDriver's computed role and label in WebKit.
async function accessible(page) {
  const ids = ['answer', 'log'];
  if (page.selenium) {
    const { By } = await import('selenium-webdriver');
    return Promise.all(
      ids.map(async (id) => {
        const element = await page.selenium.findElement(By.id(id));
        return { id, role: await element.getAriaRole(), name: await element.getAccessibleName() };
      }),
    );
  }
  const wanted = [
    ['answer', 'textbox', 'Your answer'],
    ['log', 'log', "Quorbel's output"],
  ];
  return Promise.all(
    wanted.map(async ([id, role, name]) => {
      const found = await page.puppeteer.$$(`::-p-aria([name="${name}"][role="${role}"])`);
      const ids = await Promise.all(found.map((handle) => handle.evaluate((element) => element.id)));
      return ids.length === 1 && ids[0] === id ? { id, role, name } : { id, found: ids };
    }),
  );
}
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
          // The footer came last: the line being typed is still in view above it.
          await page.until(lineInView);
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

    test('leaving asks first while answers are still to be given: not at the score, not after the end', async () => {
      const cases = [
        { name: 'mid-run', lines: ['A'], until: 'what number is 1101001', asks: true },
        { name: 'at the score, before the last Enter', lines: KEYS, until: '30 out of 30 : %100\r\n', asks: false },
        { name: 'after the end', lines: [...KEYS, ''], ended: true, asks: false },
      ];
      for (const { name, lines, until, ended, asks } of cases) {
        const page = await browser.open(url, recording());
        try {
          await untilOutput(page, FIRST_QUESTION_SHOWN);
          for (const line of lines) await page.type(`${line}\r`);
          if (until) await untilOutput(page, until);
          if (ended) await untilEnd(page);
          assert.equal(await holdsOnLeave(page), asks, name);
          // WebKit's driver shows no leave prompt (neither on get() nor on a script's
          // navigation), so there the page's own handler is all there is to see.
          if (!page.puppeteer) continue;
          const asked = [];
          page.puppeteer.on('dialog', (dialog) => {
            asked.push(dialog.type());
            dialog.dismiss();
          });
          await page.puppeteer.close({ runBeforeUnload: true });
          for (let waited = 0; waited < 2000 && !page.puppeteer.isClosed() && asked.length === 0; waited += 20) await sleep(20);
          await sleep(100);
          assert.deepEqual(asked, asks ? ['beforeunload'] : [], name);
          assert.equal(page.puppeteer.isClosed(), !asks, name);
        } finally {
          await page.close();
        }
      }
    });

    test('for assistive technology: the answer as typed, the log once in order, the end region shown first', () =>
      withPage(async (page) => {
        const field = () =>
          page.eval(() => {
            const answer = document.getElementById('answer');
            return { value: answer.value, label: answer.getAttribute('aria-label'), typedHidden: document.getElementById('typed').getAttribute('aria-hidden') };
          });
        await page.type('AB');
        assert.deepEqual(await field(), { value: 'AB', label: 'Your answer', typedHidden: 'true' });
        await page.type('\b');
        assert.deepEqual(await field(), { value: 'A', label: 'Your answer', typedHidden: 'true' });
        await page.press('Control+U');
        assert.equal((await field()).value, '');
        // The log's lines, each line of question 1 once and in order: one copy of the output.
        const { role, lines, copies } = await page.eval(() => {
          const log = document.getElementById('log');
          const text = document.body.innerText;
          const question = 'What do you enter at the beginning of your program to initialize random numbers?';
          return {
            role: log.getAttribute('role'),
            lines: [...log.children].map((line) => line.textContent.trim()),
            copies: text.split(question).length - 1,
          };
        });
        assert.equal(role, 'log');
        const question = native([]).split('\r\n').slice(4, 10).map((line) => line.trim());
        assert.deepEqual(lines.filter((text) => question.includes(text)), question);
        assert.equal(copies, 1, 'the question is shown once');
        assert.deepEqual(await accessible(page), [
          { id: 'answer', role: 'textbox', name: 'Your answer' },
          { id: 'log', role: 'log', name: "Quorbel's output" },
        ]);

        await page.eval(watchEnd);
        for (const line of [...KEYS, '']) await page.type(`${line}\r`);
        assert.equal(await untilEnd(page), 'exit status 0');
        const seen = await page.eval(() => window.endSeen);
        const announced = seen.find((entry) => entry.text !== '');
        assert.ok(announced.shownFor >= 50, `the text came ${announced.shownFor} ms after the region was shown`);
        assert.equal(
          await page.eval(() => document.querySelector('#end [role="status"]').textContent),
          'The quiz has ended. exit status 0',
        );
      }));

    test('200 % zoom doubles the text in device pixels and it still wraps within the window', async (t) => {
      if (engine === 'webkit') {
        t.skip("WebKit's driver sets no device pixel ratio and passes no zoom key to MiniBrowser");
        return;
      }
      const measure = async (viewport) => {
        const page = await browser.open(url, { ...recording(), viewport });
        try {
          await untilOutput(page, FIRST_QUESTION_SHOWN);
          const size = await page.eval(
            () => parseFloat(getComputedStyle(document.getElementById('console')).fontSize) * devicePixelRatio,
          );
          const faults = await page.eval(wrapFaults);
          if (viewport.deviceScaleFactor === 2) await page.screenshot(join(SHOTS, `${engine}-zoom-200.png`));
          return { size, faults };
        } finally {
          await page.close();
        }
      };
      const plain = await measure({ width: 1000, height: 700 });
      const zoomed = await measure({ width: 500, height: 350, deviceScaleFactor: 2 });
      assert.equal(zoomed.size, plain.size * 2);
      for (const { faults } of [plain, zoomed]) assert.deepEqual(faults, { split: [], outside: 0, sideways: false });
    });

    test('forced colours at phone, tablet and desktop widths show the cursor and the typed line', async (t) => {
      if (engine === 'webkit') {
        t.skip('WebKitGTK has no forced colours: (forced-colors: active) never matches');
        return;
      }
      // Chromium emulates the media feature per page; Firefox forces colours through its profile.
      const state = engine === 'firefox' ? stateFolder('firefox-forced') : null;
      const forced = state
        ? await launchUnderPuppeteer(enginePath('firefox'), state.path, 30000, {
            browser: 'firefox',
            protocol: 'webDriverBiDi',
            extraPrefsFirefox: FORCED_COLOURS_PREFS,
          })
        : null;
      try {
        for (const [name, width, height] of WIDTHS) {
          const page = await (forced ?? browser).open(url, { ...recording(), viewport: { width, height } });
          try {
            // Puppeteer's own waiting and keys: the forced browser's pages are its bare ones.
            const { keyboard } = page.puppeteer;
            const shows = (text) =>
              page.puppeteer.waitForFunction((wanted) => window.quorbelWasi.text(1).includes(wanted), {}, text);
            // puppeteer refuses forced-colors by name; Chromium's DevTools protocol takes it.
            if (!forced) await page.cdp.send('Emulation.setEmulatedMedia', { features: [{ name: 'forced-colors', value: 'active' }] });
            await shows(FIRST_QUESTION_SHOWN);
            await keyboard.type('B');
            await keyboard.press('Enter');
            await shows('incorrect. please try again.');
            await keyboard.type('AB');
            const shown = await page.eval(colours);
            assert.equal(shown.forced, true, name);
            assert.notEqual(shown.cursor, shown.page, name);
            assert.notEqual(shown.typed, shown.page, name);
            assert.deepEqual(await page.eval(wrapFaults), { split: [], outside: 0, sideways: false }, name);
            await page.screenshot(join(SHOTS, `${engine}-forced-${name}.png`));
          } finally {
            await page.close();
          }
        }
      } finally {
        await forced?.close();
        state?.remove();
      }
    });
  });
}
