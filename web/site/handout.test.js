// The page as a teacher hands it out, in headless Chromium: quorbel.html opened from a file and
// framed by another origin, and the site where it cannot start, opened from a file or served
// by servers of other set-ups. `node --test web/site/handout.test.js` with QUORBEL_SITE,
// QUORBEL_NATIVE and QUORBEL_SHOTS as for page.test.js.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { slowConnection, start } from '../tools/browser.js';
import { serve } from '../tools/server.js';
import { fillWorker, offlineFiles } from '../tools/offline-files.js';
import { installWasiRecorder } from '../tools/wasi-recorder.js';
import { ERRNO } from './wasi-abi.js';

const SITE = resolve(process.env.QUORBEL_SITE ?? 'build-web/site');
const NATIVE = process.env.QUORBEL_NATIVE ?? 'build/app/quorbel';
const SHOTS = process.env.QUORBEL_SHOTS ?? 'build-web/test-web';
const KEYS = ['A', 'D', 'A', 'C', 'C', 'A', 'D', 'B', 'D', 'B'];
const FIRST_QUESTION_SHOWN = 'D: randomize\r\n\r\n';
const SINGLE_FILE = pathToFileURL(join(SITE, 'quorbel.html')).href;

let session;
const servers = [];
before(async () => {
  session = await start(SITE);
  mkdirSync(SHOTS, { recursive: true });
});
after(async () => {
  await session?.close();
  for (const server of servers) {
    server.closeAllConnections();
    server.close();
  }
});

// The site's address on a server of its own, with these options of serve().
async function served(root, options) {
  const server = await serve(root, 0, options);
  servers.push(server);
  return `http://127.0.0.1:${server.address().port}/`;
}

function native(lines) {
  const result = spawnSync(NATIVE, { input: lines.map((line) => `${line}\n`).join('') });
  assert.equal(result.status, 0, `${NATIVE}: ${result.stderr}`);
  return result.stdout.toString('latin1');
}

// A fresh page at `url`; on close, it must have thrown nothing and asked for nothing but
// what `allowed` says.
async function open(url, allowed = (request) => request === url) {
  const context = await session.browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1000, height: 700 });
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.evaluateOnNewDocument(installWasiRecorder, { EIO: ERRNO.IO });
  await page.goto(url);
  page.finish = async () => {
    assert.deepEqual(errors, []);
    assert.deepEqual(requests.filter((request) => !allowed(request)), []);
    await context.close();
  };
  return page;
}

const output = (frame, fd) => frame.evaluate((n) => window.quorbelWasi.text(n), fd);
const untilOutput = (frame, text) =>
  frame.waitForFunction((wanted) => window.quorbelWasi.text(1).includes(wanted), {}, text);
const focused = (page) => page.evaluate(() => document.activeElement.id);
const untilStatus = (frame, text) =>
  frame.waitForFunction(
    (wanted) => !document.getElementById('end').hidden && document.getElementById('status').textContent === wanted,
    {},
    text,
  );

async function typeLines(page, lines) {
  for (const line of lines) {
    await page.keyboard.type(line);
    await page.keyboard.press('Enter');
  }
}

// The text of the element `selector` finds, as it is drawn.
const innerText = (frame, selector) => frame.$eval(selector, (element) => element.innerText);

// Whether the page's text on what stopped the quiz is put away, not merely not shown yet.
const helpPutAway = (page) => page.$eval('#help', (help) => help.hidden);

// Which parts of the page's text on what stopped the quiz are shown, once it is shown.
async function shownHelp(page) {
  await page.waitForSelector('#help[data-cause]', { visible: true });
  return page.evaluate(() =>
    [...document.querySelectorAll('#help [data-for]')].filter((part) => !part.hidden).map((part) => part.dataset.for),
  );
}

test('quorbel.html from a file plays a whole run in the native bytes, and fetches nothing', async () => {
  const page = await open(SINGLE_FILE);
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  assert.equal(await helpPutAway(page), true);
  // Its own style sheets are applied, as its policy allows them by hash.
  assert.deepEqual(await page.$$eval('head style', (styles) => styles.map((style) => style.sheet !== null)), [true, true]);
  await typeLines(page, [...KEYS, '']);
  await untilStatus(page, 'exit status 0');
  assert.equal(await output(page, 1), native([...KEYS, '']));
  assert.equal(await output(page, 2), '');
  await page.screenshot({ path: join(SHOTS, 'single-file-end-of-run.png') });
  await page.finish();
});

test("quorbel.html from a file: a failing write's report in its exact form, the site's own", async () => {
  // The report when standard output fails at the first answer, in a page at `url`.
  async function report(url, allowed) {
    const page = await open(url, allowed);
    await untilOutput(page, FIRST_QUESTION_SHOWN);
    await page.evaluate(() => {
      window.quorbelWasi.failStdout = true;
    });
    await typeLines(page, ['A']);
    await untilStatus(page, 'exit status 101');
    const stderr = await output(page, 2);
    await page.finish();
    return stderr;
  }
  const address = '\\$[0-9A-F]{16}';
  const form = new RegExp(`^Runtime error 101 at (${address})\r\n  \\1 line \\d+ of run\\.cpp\r\n  ${address}\r\n\r\n$`);
  const single = await report(SINGLE_FILE);
  assert.match(single, form);
  assert.equal(single, await report(session.url, (request) => request.startsWith(session.url)));
});

test('quorbel.html uploaded alone and framed by a page of another origin plays', async () => {
  const upload = mkdtempSync(join(tmpdir(), 'quorbel-upload-'));
  const platform = mkdtempSync(join(tmpdir(), 'quorbel-platform-'));
  try {
    cpSync(join(SITE, 'quorbel.html'), join(upload, 'quorbel.html'));
    const file = `${await served(upload)}quorbel.html`;
    writeFileSync(join(platform, 'index.html'), `<!doctype html>\n<title>Course</title>\n<link rel="icon" href="data:,">\n<input id="search">\n<iframe src="${file}" width="900" height="600"></iframe>\n`);
    const course = await served(platform);
    const page = await open(course, (request) => request === course || request === file);
    const frame = await (await page.waitForSelector('iframe')).contentFrame();
    assert.notEqual(new URL(file).origin, new URL(course).origin);
    await untilOutput(frame, FIRST_QUESTION_SHOWN);
    // While the course's page has the keys, the quiz says where to click; a click gives it them.
    await page.click('#search');
    await frame.waitForSelector('#focus-notice', { visible: true });
    assert.equal(await innerText(frame, '#focus-notice'), 'click here to type');
    await page.screenshot({ path: join(SHOTS, 'single-file-framed-without-focus.png') });
    await page.click('iframe');
    await frame.waitForSelector('#focus-notice', { hidden: true });
    await typeLines(page, [...KEYS, '']);
    await untilStatus(frame, 'exit status 0');
    assert.equal(await output(frame, 1), native([...KEYS, '']));
    await page.screenshot({ path: join(SHOTS, 'single-file-framed.png') });
    await page.finish();
  } finally {
    rmSync(upload, { recursive: true });
    rmSync(platform, { recursive: true });
  }
});

test('index.html from a file says to open quorbel.html instead', async () => {
  const page = await open(pathToFileURL(join(SITE, 'index.html')).href, (request) => request.startsWith('file:'));
  assert.deepEqual(await shownHelp(page), ['known', 'file', 'browsers']);
  assert.match(await innerText(page, '#help'), /Open quorbel\.html instead/);
  await page.screenshot({ path: join(SHOTS, 'help-file.png') });
  await page.finish();
});

// The help text's parts that are visible now, with its `data-cause`.
const visibleHelp = (page) =>
  page.evaluate(() => {
    const help = document.getElementById('help');
    const parts = [...help.querySelectorAll('[data-for]')].filter((part) => part.checkVisibility({ visibilityProperty: true }));
    return [help.dataset.cause ?? null, ...parts.map((part) => part.dataset.for)];
  });

// Whether the focused element, if any, is on screen and nothing covers its middle.
const focusUncovered = (page) =>
  page.evaluate(() => {
    const focused = document.activeElement;
    if (focused === document.body) return true;
    const box = focused.getBoundingClientRect();
    const [x, y] = [box.left + box.width / 2, box.top + box.height / 2];
    return box.width > 0 && y < innerHeight && x < innerWidth && document.elementFromPoint(x, y) === focused;
  });

test('the site served as other servers do: it plays, or names the cause that stopped it', async (t) => {
  const noWasm = mkdtempSync(join(tmpdir(), 'quorbel-site-'));
  cpSync(SITE, noWasm, { recursive: true, filter: (path) => !path.endsWith('quorbel.wasm') });
  const alone = mkdtempSync(join(tmpdir(), 'quorbel-alone-'));
  cpSync(join(SITE, 'index.html'), join(alone, 'index.html'));
  const sandbox = { 'Content-Security-Policy': 'sandbox allow-scripts' };
  const cases = [
    { name: 'the module as application/octet-stream', options: { types: { '.wasm': 'application/octet-stream' } } },
    {
      name: 'a sandbox policy, with CORS',
      options: { headers: { ...sandbox, 'Access-Control-Allow-Origin': '*' } },
    },
    {
      name: 'a policy of its own without wasm-unsafe-eval',
      options: { headers: { 'Content-Security-Policy': "script-src 'self'" } },
      help: 'policy',
      shown: /add 'wasm-unsafe-eval' to the script-src/,
    },
    {
      name: 'scripts as text/plain with nosniff',
      options: { types: { '.js': 'text/plain' }, headers: { 'X-Content-Type-Options': 'nosniff' } },
      help: 'scripts',
      shown: /scripts \(\w+\.js as text\/plain\) in a way .* must send the files whose names end in \.js as text\/javascript/,
    },
    {
      name: 'a sandbox policy',
      options: { headers: sandbox },
      help: 'sandbox',
      shown: /this platform shows pages in a sandbox: upload quorbel\.html instead/,
    },
    {
      name: 'index.html alone',
      root: alone,
      help: 'missing',
      shown: /the files beside index\.html are missing: copy the whole folder, or use quorbel\.html alone/,
    },
    { name: 'no quorbel.wasm', root: noWasm, help: 'server', shown: /\(quorbel\.wasm: 404 Not Found\)\. The server must serve \.wasm files/ },
    { name: 'quorbel.wasm forbidden', options: { refuse: { '/quorbel.wasm': 403 } }, help: 'server', shown: /\(quorbel\.wasm: 403 Forbidden\)/ },
    {
      name: 'quorbel.wasm as an unsupported type',
      options: { refuse: { '/quorbel.wasm': 415 } },
      help: 'server',
      shown: /\(quorbel\.wasm: 415 Unsupported Media Type\)/,
    },
    {
      name: 'quorbel.wasm failing on the server',
      options: { refuse: { '/quorbel.wasm': 503 } },
      help: 'network',
      shown: /\(quorbel\.wasm: 503 Service Unavailable\)\. Choose Start again/,
    },
    // Where no script runs at all, the text tells the causes that leave no script running,
    // after a moment.
    {
      name: 'a policy of its own refusing every script',
      options: { headers: { 'Content-Security-Policy': "script-src 'none'" } },
      help: 'none',
      shown: /^Quorbel\n\nThe quiz is loading…\n\nIf it has not started after a few seconds, the browser ran none of its scripts:\n\nScripts refused or turned off/,
    },
    {
      name: 'quorbel.html behind a policy refusing inline scripts',
      path: 'quorbel.html',
      options: { headers: { 'Content-Security-Policy': "script-src 'self' 'wasm-unsafe-eval'" } },
      help: 'none',
      shown: /must allow this page's scripts/,
    },
    // Its styles refused as well, the text has nothing to hold it back.
    {
      name: "quorbel.html behind default-src 'self'",
      path: 'quorbel.html',
      options: { headers: { 'Content-Security-Policy': "default-src 'self'" } },
      help: 'unstyled',
      shown: /Scripts refused or turned off/,
    },
  ];
  try {
    for (const { name, root = SITE, path = '', options, help, shown } of cases) {
      await t.test(name, async () => {
        const site = await served(root, options);
        const page = await open(site + path, (request) => request.startsWith(site));
        if (help === undefined) {
          await untilOutput(page, FIRST_QUESTION_SHOWN);
          assert.equal(await helpPutAway(page), true);
        } else if (help === 'unstyled') {
          assert.deepEqual(await visibleHelp(page), [null, 'loading', 'unknown', 'blocked', 'browsers']);
          assert.match(await innerText(page, '#help'), shown);
        } else if (help === 'none') {
          // Nothing but the loading text until the moment has passed.
          assert.deepEqual(await visibleHelp(page), [null, 'loading']);
          await page.waitForFunction(() => document.querySelector('#help [data-for=blocked]').checkVisibility({ visibilityProperty: true }));
          assert.deepEqual(await visibleHelp(page), [null, 'loading', 'unknown', 'blocked', 'browsers']);
          assert.match(await innerText(page, '#help'), shown);
        } else {
          assert.deepEqual(await shownHelp(page), ['known', help, 'browsers']);
          assert.match(await innerText(page, '#help'), shown);
          // The page's controls, which would do nothing, are put away, and nothing that has
          // focus is covered.
          assert.deepEqual(await page.$$eval('#controls, #text-size button', (elements) => elements.map((e) => e.checkVisibility())), [false, false, false]);
          assert.equal(await focusUncovered(page), true);
        }
        await page.screenshot({ path: join(SHOTS, `help-${name.replace(/\W+/g, '-')}.png`) });
        await page.finish();
      });
    }
  } finally {
    rmSync(noWasm, { recursive: true });
    rmSync(alone, { recursive: true });
  }
});

test('quorbel.html with scripts turned off says so, after a moment', async () => {
  const context = await session.browser.createBrowserContext();
  const page = await context.newPage();
  await page.setJavaScriptEnabled(false);
  await page.goto(SINGLE_FILE);
  await page.waitForSelector('#help [data-for=blocked]', { visible: true });
  assert.match(await innerText(page, '#help'), /Scripts refused or turned off: if scripts are turned off in this browser, turn them on/);
  await page.screenshot({ path: join(SHOTS, 'help-single-file-scripts-off.png') });
  await context.close();
});

test('quorbel.html holds only the explanations that can apply to it', async () => {
  const html = readFileSync(join(SITE, 'quorbel.html'), 'utf8');
  const parts = [...html.matchAll(/<p data-for="([a-z]+)"/g)].map((match) => match[1]);
  assert.deepEqual(parts, ['loading', 'unknown', 'known', 'blocked', 'policy', 'browsers']);
  assert.doesNotMatch(html, /data-site|manifest\.webmanifest|service-worker/);
});

test('the folder in a sandboxed frame says to upload quorbel.html; with allow-same-origin it plays', async () => {
  const site = await served(SITE);
  const platform = mkdtempSync(join(tmpdir(), 'quorbel-platform-'));
  try {
    for (const [sandbox, plays] of [
      ['allow-scripts', false],
      ['allow-scripts allow-same-origin', true],
    ]) {
      writeFileSync(join(platform, 'index.html'), `<!doctype html>\n<link rel="icon" href="data:,">\n<iframe sandbox="${sandbox}" src="${site}" width="900" height="600"></iframe>\n`);
      const course = await served(platform);
      const page = await open(course, (request) => request === course || request.startsWith(site));
      const frame = await (await page.waitForSelector('iframe')).contentFrame();
      if (plays) {
        await untilOutput(frame, FIRST_QUESTION_SHOWN);
      } else {
        assert.deepEqual(await shownHelp(frame), ['known', 'sandbox', 'browsers']);
        await page.screenshot({ path: join(SHOTS, 'help-sandboxed-frame.png') });
      }
      await page.finish();
    }
  } finally {
    rmSync(platform, { recursive: true });
  }
});

test('a page that is not framed has no notice on focus', async () => {
  const page = await open(session.url, (request) => request.startsWith(session.url));
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  assert.equal((await page.$$('#focus-notice')).length, 0);
  await page.finish();
});

test('a fetch of the module that fails says to try again; Start again fetches it and plays', async () => {
  const refuse = { '/quorbel.wasm': 503 };
  const site = await served(SITE, { refuse });
  const page = await open(site, (request) => request.startsWith(site));
  assert.deepEqual(await shownHelp(page), ['known', 'network', 'browsers']);
  delete refuse['/quorbel.wasm'];
  await untilStatus(page, 'stopped: quorbel.wasm: 503 Service Unavailable');
  assert.equal(await focused(page), 'again');
  assert.equal(await focusUncovered(page), true);
  await page.screenshot({ path: join(SHOTS, 'help-failed-once.png') });
  await page.keyboard.press('Enter');
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  assert.equal(await helpPutAway(page), true);
  assert.deepEqual(await page.$$eval('#controls, #text-size button', (elements) => elements.map((e) => e.checkVisibility())), [true, true, true]);
  await typeLines(page, [...KEYS, '']);
  await untilStatus(page, 'exit status 0');
  assert.equal(await output(page, 1), native([...KEYS, '']));
  await page.finish();
});

test('a fetch of the module that stalls shows what came, then says so; Start again plays', async () => {
  const site = await served(SITE, { stall: ['/quorbel.wasm'] });
  const page = await open(site, (request) => request.startsWith(site));
  await page.waitForFunction(() => /\d/.test(document.getElementById('help-progress').textContent));
  assert.match(await innerText(page, '#help'), /^Quorbel\n\nThe quiz is loading: 1 of \d+ kB…$/);
  assert.deepEqual(await visibleHelp(page), [null, 'loading']);
  const started = Date.now();
  assert.deepEqual(await shownHelp(page), ['known', 'stalled', 'browsers']);
  assert.ok(Date.now() - started > 4000, 'gave up while still waiting');
  await untilStatus(page, 'stopped: quorbel.wasm: nothing arrived');
  assert.equal(await focusUncovered(page), true);
  await page.screenshot({ path: join(SHOTS, 'help-stalled.png') });
  await page.click('::-p-aria([name="Start again"][role="button"])');
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  assert.equal(await helpPutAway(page), true);
  await page.finish();
});

test('a module that comes slowly, but without a pause, is waited for however long it takes', async () => {
  const site = await served(SITE, { trickle: { '/quorbel.wasm': 5000 } });
  const page = await open(site, (request) => request.startsWith(site));
  const started = Date.now();
  // How much of the module has come, of how much.
  const size = Math.round(statSync(join(SITE, 'quorbel.wasm')).size / 1000);
  const part = new RegExp(`^Quorbel\n\nThe quiz is loading: ([1-9]\\d*) of ${size} kB…$`);
  await page.waitForFunction((pattern) => new RegExp(pattern).test(document.getElementById('help').innerText), {}, part.source);
  assert.deepEqual(await visibleHelp(page), [null, 'loading']);
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  assert.ok(Date.now() - started > 7000, `the module came in ${Date.now() - started} ms`);
  await page.finish();
});

test('over a slow connection the page says it is loading, and no cause, until the quiz starts', async (t) => {
  const context = await session.browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1000, height: 700 });
  await slowConnection(page);
  const begun = Date.now();
  // Watched from the moment the page's document arrives, not once it has loaded.
  const committed = new Promise((resolve) => page.once('framenavigated', resolve));
  page.goto(session.url).catch(() => {}); // Its load is not waited for, and ends with the page.
  await committed;
  // What #help shows, each time it changes, until the first question.
  const shown = await page.evaluate(
    () =>
      new Promise((done) => {
        const seen = [];
        const look = () => {
          const help = document.getElementById('help');
          const parts = help?.hidden ? ['hidden'] : [...(help?.querySelectorAll('[data-for]') ?? [])]
            .filter((part) => part.checkVisibility({ visibilityProperty: true }))
            .map((part) => part.dataset.for + (part.dataset.for === 'loading' ? `:${/\d/.test(part.textContent) ? 'kB' : ''}` : ''));
          const text = parts.join(' ');
          if (seen.at(-1) !== text) seen.push(text);
          if (help?.hidden) done(seen);
          else setTimeout(look, 20);
        };
        look();
      }),
  );
  const took = Date.now() - begun;
  // Unrecorded, so read from the page's own log.
  await page.waitForFunction(() => document.getElementById('log')?.textContent.includes('D: randomize')).catch(() => {});
  t.diagnostic(`first question after ${took} ms; shown: ${shown.join(' | ')}`);
  assert.deepEqual(shown.filter((text) => !/^(loading:(kB)?)?$/.test(text)), ['hidden']);
  await t.test('in 4 s at most', { todo: existsSync(join(SITE, 'xterm')) && 'while the terminal weighs 340 kB' }, () => {
    assert.ok(took <= 4000, `${took} ms`);
  });
  await context.close();
});

// The release the build gave the site's service worker: the web tree's version.
const release = () => readFileSync(join(process.env.QUORBEL_WEB_BUILD ?? join(SITE, '..'), 'quorbel-version.txt'), 'utf8').trim();

// The addresses that the service worker's cache holds in `page`, once its caches are that one
// named `name` alone; the names of the caches there are, if that takes longer than 20 s.
const cacheOf = (page, name) =>
  page.evaluate(async (wanted) => {
    await navigator.serviceWorker.ready;
    for (const deadline = Date.now() + 20000; ; ) {
      const names = await caches.keys();
      if (names.length === 1 && names[0] === wanted) {
        return (await (await caches.open(wanted)).keys()).map((request) => request.url).sort();
      }
      if (Date.now() > deadline) return names;
      await new Promise((wake) => setTimeout(wake, 50));
    }
  }, name);

// A server for `root` on `port`, closed at once by cut(), connections and all, and after the
// tests if not before.
async function cuttable(root, port) {
  const server = await serve(root, port);
  servers.push(server);
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    port: server.address().port,
    cut: () => {
      server.closeAllConnections();
      return new Promise((closed) => server.close(closed));
    },
  };
}

// Reloads `page`, as its user would: mid-run the page asks before leaving, and the user leaves.
// Left unanswered, the question holds the page, its reload and every evaluation in it.
async function reload(page) {
  const leave = (dialog) => dialog.type() === 'beforeunload' && dialog.accept();
  page.on('dialog', leave);
  try {
    await page.reload();
  } finally {
    page.off('dialog', leave);
  }
}

test('once visited, the site reloads and plays with the server gone; a new release replaces its cache', async () => {
  const first = await cuttable(SITE, 0);
  const { url } = first;
  const page = await open(url, (request) => request.startsWith(url));
  const second = mkdtempSync(join(tmpdir(), 'quorbel-release-'));
  try {
    await untilOutput(page, FIRST_QUESTION_SHOWN);
    const files = offlineFiles(SITE);
    assert.deepEqual(await cacheOf(page, `quorbel ${url} ${release()}`), files.map((file) => url + file).sort());
    assert.ok(files.includes('index.html') && files.includes('quorbel.wasm'), files.join(' '));
    await first.cut();

    await reload(page);
    await untilOutput(page, FIRST_QUESTION_SHOWN);
    await typeLines(page, [...KEYS, '']);
    await untilStatus(page, 'exit status 0');
    assert.equal(await output(page, 1), native([...KEYS, '']));
    await page.screenshot({ path: join(SHOTS, 'offline-end-of-run.png') });

    // The next release, on the same address: its first visit puts its files in place of the
    // first's, and the page then plays from them offline.
    cpSync(SITE, second, { recursive: true });
    writeFileSync(join(second, 'page.css'), `${readFileSync(join(SITE, 'page.css'), 'utf8')}/* next */\n`);
    const template = readFileSync(new URL('service-worker.js', import.meta.url), 'utf8');
    writeFileSync(join(second, 'service-worker.js'), fillWorker(template, '99.0.0', offlineFiles(second)));
    const next = await cuttable(second, first.port);
    await page.goto(url);
    await untilOutput(page, FIRST_QUESTION_SHOWN);
    assert.deepEqual(await cacheOf(page, `quorbel ${url} 99.0.0`), offlineFiles(second).map((file) => url + file).sort());
    await next.cut();
    await reload(page);
    await untilOutput(page, FIRST_QUESTION_SHOWN);
    assert.match(await page.evaluate(() => fetch('page.css').then((response) => response.text())), /\/\* next \*\/\n$/);
    await page.finish();
  } finally {
    rmSync(second, { recursive: true });
  }
});

test('the manifest: a name, the folder as its start, and icons of the sizes it says', async () => {
  const page = await open(session.url, (request) => request.startsWith(session.url));
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  const cdp = await page.createCDPSession();
  const { url, errors, data } = await cdp.send('Page.getAppManifest');
  assert.equal(url, `${session.url}manifest.webmanifest`);
  assert.deepEqual(errors, []);
  const manifest = JSON.parse(data);
  assert.equal(manifest.name, 'Quorbel');
  assert.equal(new URL(manifest.start_url, url).href, session.url);
  assert.deepEqual(manifest.icons.map((icon) => icon.sizes), ['192x192', '512x512']);
  for (const icon of manifest.icons) {
    const bytes = Buffer.from(
      await page.evaluate((src) => fetch(src).then((r) => r.arrayBuffer()).then((b) => [...new Uint8Array(b)]), icon.src),
    );
    // A PNG's signature, then its header's width and height.
    assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG', icon.src);
    assert.equal(`${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`, icon.sizes, icon.src);
    assert.ok(offlineFiles(SITE).includes(icon.src), `${icon.src} is not kept for offline use`);
  }
  // Chromium would offer to install it, but for the test's private window.
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors.map((error) => error.errorId), ['in-incognito']);
  await page.finish();
});
