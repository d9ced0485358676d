// The browsers' launchers from a checkout whose path is long, and without the browsers:
// `node --test engines.test.js` with QUORBEL_SITE (build-web/site); QUORBEL_ENGINES
// (chromium,firefox,webkit) picks the engines.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { accessSync, chmodSync, constants, mkdirSync, mkdtempSync, readdirSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ENGINES, launch } from './engines.js';
import { start } from './browser.js';
import { serve } from './server.js';

const SITE = resolve(process.env.QUORBEL_SITE ?? 'build-web/site');
const engines = (process.env.QUORBEL_ENGINES ?? ENGINES.join(',')).split(',').filter(Boolean);
const CHECKOUT = fileURLToPath(new URL('../..', import.meta.url));
const FIRST_QUESTION = 'D: randomize';
const CHECKOUT_LENGTH = 100;

// The program `name` on this process's PATH.
function onPath(name) {
  const dirs = (process.env.PATH ?? '').split(delimiter).filter(Boolean);
  const found = dirs.map((dir) => join(dir, name)).find((path) => {
    try {
      accessSync(path, constants.X_OK);
      return true;
    } catch {
      return false;
    }
  });
  assert.ok(found, `${name} is not on the PATH`);
  return found;
}

// A checkout of CHECKOUT_LENGTH characters holding the site as make web leaves it, made the
// working folder with a home inside it as make gives one; TMPDIR a folder of this test's
// own, so that the browsers' state folders in it are theirs.
let saved;
let top;
let temp;
before(() => {
  saved = { cwd: process.cwd(), HOME: process.env.HOME, TMPDIR: process.env.TMPDIR };
  top = mkdtempSync(join(tmpdir(), 'quorbel-checkout-'));
  const checkout = join(top, 'q'.repeat(CHECKOUT_LENGTH - top.length - 1));
  assert.equal(checkout.length, CHECKOUT_LENGTH);
  mkdirSync(join(checkout, 'build-web', 'home'), { recursive: true });
  symlinkSync(SITE, join(checkout, 'build-web', 'site'));
  temp = join(top, 't');
  mkdirSync(temp);
  process.chdir(checkout);
  process.env.HOME = join(checkout, 'build-web', 'home');
  process.env.TMPDIR = temp;
});
after(() => {
  process.chdir(saved.cwd);
  for (const name of ['HOME', 'TMPDIR']) {
    if (saved[name] === undefined) delete process.env[name];
    else process.env[name] = saved[name];
  }
  rmSync(top, { recursive: true, force: true });
});

for (const engine of engines) {
  test(`${engine} from a checkout of ${CHECKOUT_LENGTH} characters: its state in a private folder of the temp folder, removed`, async () => {
    const server = await serve('build-web/site', 0);
    let browser;
    try {
      browser = await launch(engine);
      const state = readdirSync(temp);
      assert.equal(state.length, 1, `state folders: ${state}`);
      assert.match(state[0], new RegExp(`^quorbel-${engine}-`));
      assert.equal(statSync(join(temp, state[0])).mode & 0o777, 0o700);
      const page = await browser.open(`http://127.0.0.1:${server.address().port}/`);
      await page.until((line) => document.getElementById('log')?.textContent.includes(line), FIRST_QUESTION);
      await page.close();
    } finally {
      await browser?.close();
      server.close();
    }
    assert.deepEqual(readdirSync(temp), []);
  });
}

test("Chromium's page carries puppeteer's page and a DevTools session of its own", { skip: !engines.includes('chromium') }, async () => {
  const server = await serve('build-web/site', 0);
  let browser;
  try {
    browser = await launch('chromium');
    const page = await browser.open(`http://127.0.0.1:${server.address().port}/`);
    assert.equal(page.puppeteer.url(), page.url);
    const { result } = await page.cdp.send('Runtime.evaluate', { expression: 'location.href', returnByValue: true });
    assert.equal(result.value, page.url);
    await page.close();
  } finally {
    await browser?.close();
    server.close();
  }
});

test(`browser.js from a checkout of ${CHECKOUT_LENGTH} characters: the page, then nothing left`, async () => {
  const session = await start('build-web/site');
  try {
    assert.equal(readdirSync(temp).length, 1);
    const page = await session.browser.newPage();
    await page.goto(session.url);
    await page.waitForFunction(
      (line) => document.getElementById('log')?.textContent.includes(line),
      {},
      FIRST_QUESTION,
    );
  } finally {
    await session.close();
  }
  assert.deepEqual(readdirSync(temp), []);
});

test('without Chromium, browser.js fails at once, naming the package, and serves nothing', () => {
  // As a test file's before() does: the error taken, node left to end when nothing is open;
  // a server started first would keep it running until the timeout.
  const script = `import { start } from ${JSON.stringify(new URL('browser.js', import.meta.url).href)};
try {
  await start(${JSON.stringify(SITE)});
} catch (error) {
  console.error(error.message);
  process.exitCode = 1;
}`;
  const result = spawnSync(process.execPath, ['--input-type=module', '-e', script], {
    env: { ...process.env, CHROMIUM: '/nonexistent/chromium' },
    encoding: 'utf8',
    timeout: 15000,
  });
  assert.equal(result.status, 1, `signal ${result.signal}: ${result.stderr}`);
  assert.match(result.stderr, /chromium: chromium is not installed \(apt-get install chromium, or set CHROMIUM\)/);
});

test('make test-web without a browser names the missing packages in one line before building', () => {
  const make = onPath('make');
  const tools = ['sort', 'xargs', 'echo'].map((name) => [name, onPath(name)]);
  const fake = (path) => {
    writeFileSync(path, '#!/bin/sh\n');
    chmodSync(path, 0o755);
    return path;
  };
  const firefox = fake(join(top, 'firefox'));
  const bin = join(top, 'bin');
  const cases = [
    // The variables, the programs on the PATH, the packages named.
    [{}, [], 'chromium firefox-esr webkit2gtk-driver xvfb'],
    [{}, ['chromium', 'Xvfb'], 'firefox-esr webkit2gtk-driver'],
    [{ FIREFOX: firefox, WEBKIT_WEBDRIVER: '/nonexistent/WebKitWebDriver' }, ['WebKitWebDriver'], 'chromium webkit2gtk-driver xvfb'],
  ];
  for (const [variables, present, missing] of cases) {
    rmSync(bin, { recursive: true, force: true });
    mkdirSync(bin);
    for (const [name, path] of tools) symlinkSync(path, join(bin, name));
    for (const name of present) fake(join(bin, name));
    const result = spawnSync(make, ['test-web'], {
      cwd: CHECKOUT,
      env: { PATH: bin, ...variables },
      encoding: 'utf8',
      timeout: 20000,
    });
    const label = JSON.stringify({ variables, present });
    assert.equal(result.stdout, `make test-web needs the Debian packages: ${missing}\n`, label);
    assert.equal(result.status, 2, label);
  }
});
