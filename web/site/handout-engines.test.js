// The page as a teacher hands it out, in Firefox ESR and WebKitGTK (Chromium:
// handout.test.js): quorbel.html from a file plays a whole run in the native bytes, and
// index.html plays or says to open quorbel.html, as each engine allows; served where it cannot
// start, the site names the cause; framed, it says where to click; visited once, it plays
// with the server gone.
// `node --test web/site/handout-engines.test.js` with QUORBEL_SITE, QUORBEL_NATIVE and
// QUORBEL_SHOTS as for page.test.js; QUORBEL_ENGINES (firefox,webkit) picks the engines.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { By } from 'selenium-webdriver';
import { launch } from '../tools/engines.js';
import { serve } from '../tools/server.js';
import { installWasiRecorder, withWasiRecorder } from '../tools/wasi-recorder.js';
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

// Which parts of the page's text on what stopped the quiz it shows, once a script chose one
// and the page has been drawn since.
const shownHelp = async (page) => {
  const parts = await page.until(() => {
    const help = document.getElementById('help');
    const parts = [...help.querySelectorAll('[data-for]')].filter((part) => !part.hidden);
    return help.dataset.cause && parts.map((part) => part.dataset.for).join(' ');
  });
  await page.eval(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(() => drawn(null)))));
  return parts;
};

// The help text's parts that are visible now.
const visibleHelp = (page) =>
  page.eval(() =>
    [...document.querySelectorAll('#help [data-for]')]
      .filter((part) => !part.hidden && getComputedStyle(part).visibility === 'visible')
      .map((part) => part.dataset.for)
      .join(' '),
  );

// quorbel.html with the recorder run before its own scripts, in a folder of its own; index.html
// alone in another.
let folder;
let alone;
const servers = [];
before(() => {
  folder = mkdtempSync(join(tmpdir(), 'quorbel-file-'));
  const html = readFileSync(join(SITE, 'quorbel.html'), 'utf8');
  writeFileSync(join(folder, 'quorbel.html'), withWasiRecorder(html, { EIO: ERRNO.IO }));
  alone = mkdtempSync(join(tmpdir(), 'quorbel-alone-'));
  cpSync(join(SITE, 'index.html'), join(alone, 'index.html'));
});
after(() => {
  rmSync(folder, { recursive: true });
  rmSync(alone, { recursive: true });
  for (const server of servers) server.close();
});

// The address of `root` on a server of its own, with these options of serve().
async function served(root, options) {
  const server = await serve(root, 0, options);
  servers.push(server);
  return `http://127.0.0.1:${server.address().port}/`;
}

// Each situation the site can be put in, the part of the help text that names its cause, and
// what the screenshot is called.
const CAUSES = [
  { name: 'policy', options: { headers: { 'Content-Security-Policy': "script-src 'self'" } }, help: 'known policy browsers' },
  { name: 'sandbox', options: { headers: { 'Content-Security-Policy': 'sandbox allow-scripts' } }, help: 'known sandbox browsers' },
  { name: 'missing', root: () => alone, help: 'known missing browsers' },
  { name: 'wasm-404', options: { refuse: { '/quorbel.wasm': 404 } }, help: 'known server browsers' },
  { name: 'wasm-403', options: { refuse: { '/quorbel.wasm': 403 } }, help: 'known server browsers' },
  { name: 'wasm-415', options: { refuse: { '/quorbel.wasm': 415 } }, help: 'known server browsers' },
  { name: 'network', options: { refuse: { '/quorbel.wasm': 503 } }, help: 'known network browsers' },
  {
    name: 'scripts',
    options: { types: { '.js': 'text/plain' }, headers: { 'X-Content-Type-Options': 'nosniff' } },
    help: 'known scripts browsers',
  },
];

// fn(document) for the document of the page's first frame. WebKitGTK's driver gives a frame
// focus when it enters it, so there the frame must be of the same origin, read from its page.
async function inFrame(page, fn) {
  if (page.selenium) {
    return page.selenium.executeScript(`return (${fn})(document.querySelector('iframe').contentDocument)`);
  }
  const frame = page.puppeteer.frames()[1];
  return frame.evaluate(`(${fn})(document)`);
}

// Clicks the element `selector` names, as a pointer would.
async function click(page, selector) {
  if (page.puppeteer) return page.puppeteer.click(selector);
  return (await page.selenium.findElement(By.css(selector))).click();
}

// fn's value in the page's first frame once `done` holds of it.
async function untilInFrame(page, fn, done = (value) => value) {
  const deadline = Date.now() + 20000;
  for (;;) {
    const value = await inFrame(page, fn).catch((error) => error);
    if (!(value instanceof Error) && value !== undefined && done(value)) return value;
    if (Date.now() > deadline) throw new Error(`still not so in the frame (${value}): ${fn}`);
    await new Promise((wake) => setTimeout(wake, 50));
  }
}

async function reload(page) {
  if (page.puppeteer) await page.puppeteer.reload();
  else await page.selenium.navigate().refresh();
}

for (const engine of engines) {
  describe(engine, () => {
    let browser;
    before(async () => {
      browser = await launch(engine);
    });
    after(() => browser?.close());
    // Each page a test opened, closed after it even when it failed, so that the next one can
    // open (WebKitWebDriver allows one session at a time).
    const opened = [];
    const open = async (...args) => {
      const page = await browser.open(...args);
      opened.push(page);
      return page;
    };
    afterEach(async () => {
      for (const page of opened.splice(0)) await page.close().catch(() => {});
    });

    test('quorbel.html from a file plays a whole run in the native bytes', async () => {
      const page = await open(pathToFileURL(join(folder, 'quorbel.html')).href);
      await page.until(() => window.quorbelWasi.text(1).includes('D: randomize\r\n\r\n'));
      assert.equal(await page.eval(() => document.getElementById('help').hidden), true);
      for (const line of [...KEYS, '']) await page.type(`${line}\r`);
      await page.until(() => document.getElementById('status').textContent === 'exit status 0');
      assert.equal(await page.eval(() => window.quorbelWasi.text(1)), native([...KEYS, '']));
      assert.equal(await page.eval(() => window.quorbelWasi.text(2)), '');
      await screen(page, '30 out of 30 : %100');
      await page.screenshot(join(SHOTS, `${engine}-single-file.png`));
      assert.deepEqual(page.errors, []);
    });

    test(`index.html from a file ${INDEX_FROM_A_FILE[engine] === 'plays' ? 'plays' : 'says to open quorbel.html'}`, async () => {
      const page = await open(pathToFileURL(join(SITE, 'index.html')).href);
      if (INDEX_FROM_A_FILE[engine] === 'plays') {
        await screen(page, 'D: randomize');
        assert.equal(await page.eval(() => document.getElementById('help').hidden), true);
      } else {
        assert.equal(await shownHelp(page), 'known file browsers');
      }
      await page.screenshot(join(SHOTS, `${engine}-index-from-a-file.png`));
    });

    for (const { name, root = () => SITE, options, help } of CAUSES) {
      test(`the site where it cannot start names the cause: ${name}`, async () => {
        const page = await open(await served(root(), options));
        assert.equal(await shownHelp(page), help);
        await page.screenshot(join(SHOTS, `${engine}-help-${name}.png`));
        });
    }

    test('quorbel.html where no script may run lists only the causes of that, after a moment', async () => {
      const options = { headers: { 'Content-Security-Policy': "script-src 'self' 'wasm-unsafe-eval'" } };
      const page = await open(`${await served(SITE, options)}quorbel.html`);
      assert.equal(await visibleHelp(page), 'loading');
      await page.until(() => getComputedStyle(document.querySelector('[data-for=blocked]')).visibility === 'visible');
      assert.equal(await visibleHelp(page), 'loading unknown blocked browsers');
      await page.screenshot(join(SHOTS, `${engine}-help-single-file-no-scripts.png`));
    });

    test('a failed fetch of the module, then Start again, plays', async () => {
      const refuse = { '/quorbel.wasm': 503 };
      const page = await open(await served(SITE, { refuse }));
      assert.equal(await shownHelp(page), 'known network browsers');
      delete refuse['/quorbel.wasm'];
      await page.until(() => document.activeElement.id === 'again');
      await page.type('\r');
      await screen(page, 'D: randomize');
      assert.equal(await page.eval(() => document.getElementById('help').hidden), true);
    });

    test('framed by another page, the quiz says where to click until it has the keys', async () => {
      const platform = mkdtempSync(join(tmpdir(), 'quorbel-platform-'));
      try {
        // The quiz from another origin, but in WebKit (see inFrame).
        cpSync(SITE, join(platform, 'quiz'), { recursive: true });
        const quiz = engine === 'webkit' ? 'quiz/' : await served(SITE);
        const frame = `<iframe src="${quiz}" width="900" height="600"></iframe>`;
        writeFileSync(join(platform, 'index.html'), `<!doctype html>\n<input id="search">\n${frame}\n`);
        const page = await open(await served(platform));
        await page.until(() => document.querySelector('iframe') !== null);
        await untilInFrame(page, (document) => document.getElementById('help')?.hidden);
        // [shown, its text, the frame has focus]
        const notice = (document) => {
          const element = document.getElementById('focus-notice');
          return [!element.hidden && element.checkVisibility(), element.textContent, document.hasFocus()];
        };
        await click(page, '#search');
        assert.deepEqual(await untilInFrame(page, notice, ([shown]) => shown), [true, 'click here to type', false]);
        // Drawn before it is taken: WebKit's window may show a frame's last paint a while.
        await page.eval(() => new Promise((drawn) => requestAnimationFrame(() => setTimeout(() => drawn(null), 200))));
        await page.screenshot(join(SHOTS, `${engine}-framed-without-focus.png`));
        await click(page, 'iframe');
        assert.deepEqual(await untilInFrame(page, notice, ([shown]) => !shown), [false, 'click here to type', true]);
        await page.type('B\r');
        const said = (document) => document.getElementById('log').textContent.includes('incorrect. please try again.');
        await untilInFrame(page, said);
      } finally {
        rmSync(platform, { recursive: true });
      }
    });

    test('the folder in a frame sandboxed with allow-scripts alone says to upload quorbel.html', async () => {
      const quiz = await served(SITE);
      const platform = mkdtempSync(join(tmpdir(), 'quorbel-platform-'));
      try {
        const frame = `<iframe sandbox="allow-scripts" src="${quiz}" width="900" height="600"></iframe>`;
        writeFileSync(join(platform, 'index.html'), `<!doctype html>\n${frame}\n`);
        const page = await open(await served(platform));
        await page.until(() => document.querySelector('iframe') !== null);
        const cause = () => document.getElementById('help')?.dataset.cause;
        // The sandboxed frame is of no origin that its page could read: WebKit's driver enters it.
        let shown;
        if (page.selenium) {
          await page.selenium.switchTo().frame(await page.selenium.findElement(By.css('iframe')));
          shown = await page.until(cause);
          await page.selenium.switchTo().parentFrame();
        } else {
          shown = await untilInFrame(page, cause);
        }
        assert.equal(shown, 'sandbox');
        await page.eval(() => new Promise((drawn) => requestAnimationFrame(() => setTimeout(() => drawn(null), 200))));
        await page.screenshot(join(SHOTS, `${engine}-help-sandboxed-frame.png`));
      } finally {
        rmSync(platform, { recursive: true });
      }
    });

    test('once visited, the site reloads and plays with the server gone', async () => {
      const server = await serve(SITE, 0);
      servers.push(server);
      const url = `http://127.0.0.1:${server.address().port}/`;
      // WebKit's pages take a script of the test's own only through a server in front of the
      // site, which the cut would leave standing: there the screen alone is read.
      const recorder = engine === 'webkit' ? {} : { initScript: installWasiRecorder, initArg: { EIO: ERRNO.IO } };
      const page = await open(url, recorder);
      await screen(page, 'D: randomize');
      await page.eval(() => navigator.serviceWorker.ready.then(() => null));
      server.closeAllConnections();
      server.close();
      await reload(page);
      await screen(page, 'D: randomize');
      for (const line of [...KEYS, '']) await page.type(`${line}\r`);
      await page.until(() => document.getElementById('status').textContent === 'exit status 0');
      if (engine !== 'webkit') assert.equal(await page.eval(() => window.quorbelWasi.text(1)), native([...KEYS, '']));
      await screen(page, '30 out of 30 : %100');
      await page.screenshot(join(SHOTS, `${engine}-offline-end-of-run.png`));
    });
  });
}
