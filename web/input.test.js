// Every way a student gives the page text, in headless Chromium, on the desktop and in its
// device emulation: what reaches the program must be what was typed, once, and what the
// program writes the native program's bytes. Run as page.test.js is.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { start } from './browser.js';
import {
  FIRST_QUESTION_SHOWN,
  KEYS,
  WAIT_FOR_ENTER,
  native,
  openPage,
  output,
  paste,
  screen,
  typeLine,
  untilOutput,
  untilStatus,
} from './page-driver.js';

const SITE = process.env.QUORBEL_SITE ?? 'build-web/site';
const SHOTS = process.env.QUORBEL_SHOTS ?? 'build-web/test-web';
const WHOLE_RUN_READ = [...KEYS, WAIT_FOR_ENTER].map((line) => `${line}\n`).join('');
const FIELD = '.xterm-helper-textarea';

let session;
before(async () => {
  session = await start(SITE);
  mkdirSync(SHOTS, { recursive: true });
});
after(() => session?.close());

const read = (page) => page.evaluate(() => window.quorbelTest.text(0));
const utf8 = (text) => Buffer.from(text).toString('latin1');
// Resolves once the program has read `count` lines in all.
const untilRead = (page, count) =>
  page.waitForFunction((n) => window.quorbelTest.text(0).split('\n').length > n, count);

// Text dropped on the terminal, as the browser delivers a drag of text.
function drop(page, text) {
  return page.evaluate((dropped) => {
    const data = new DataTransfer();
    data.setData('text/plain', dropped);
    const target = document.querySelector('.xterm-screen');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
    }
  }, text);
}

// Android's keyboards: a key press of keyCode 229 that names no key, its text coming a task
// later, either as an insertText or straight into the field.
async function android(page, cdp, text, { straightIntoField = false } = {}) {
  const key = { key: 'Unidentified', code: '', windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229 };
  await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...key });
  await sleep(5);
  if (straightIntoField) {
    await page.evaluate(
      ([selector, typed]) => {
        const field = document.querySelector(selector);
        field.value += typed;
        field.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: typed, bubbles: true }));
      },
      [FIELD, text],
    );
  } else {
    await cdp.send('Input.insertText', { text });
  }
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
}

// An IME's composition, shown while it is made, then committed.
async function compose(cdp, text) {
  await cdp.send('Input.imeSetComposition', { text: text.toLowerCase(), selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.imeSetComposition', { text, selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.insertText', { text });
}

const DEVICES = [
  { name: 'a phone 320 px wide', viewport: { width: 320, height: 568 } },
  { name: 'a phone 375 px wide', viewport: { width: 375, height: 667 } },
  { name: 'a tablet', viewport: { width: 768, height: 1024 } },
];

for (const device of DEVICES) {
  test(`on ${device.name}, each answer given another way, the run is the native bytes`, async () => {
    const page = await openPage(session, { viewport: device.viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });
    const cdp = await page.context().newCDPSession(page);
    await untilOutput(page, FIRST_QUESTION_SHOWN);
    // A phone's keyboard opens in capitals, and changes no answer.
    const field = await page.$eval(FIELD, (element) =>
      ['autocapitalize', 'autocorrect', 'autocomplete', 'spellcheck'].map((name) => element.getAttribute(name)),
    );
    assert.deepEqual(field, ['characters', 'off', 'off', 'false']);
    const enter = () => page.keyboard.press('Enter');
    const tap = (name) => page.getByRole('button', { name, exact: true }).tap();
    const ways = [
      async (key) => {
        await cdp.send('Input.insertText', { text: key });
        await enter();
      },
      async (key) => {
        await compose(cdp, key);
        await enter();
      },
      async (key) => {
        await android(page, cdp, key);
        await enter();
      },
      async (key) => {
        await android(page, cdp, key, { straightIntoField: true });
        await enter();
      },
      (key) => paste(page, `${key}\n`),
      async (key) => {
        await drop(page, key);
        await enter();
      },
      async (key) => {
        await tap(key);
        await tap('Enter');
      },
      async (key) => {
        await tap('C');
        await tap('Backspace');
        await tap(key);
        await tap('Enter');
      },
      async (key) => {
        await page.locator('.xterm-screen').tap();
        await typeLine(page, key);
      },
      async (key) => {
        await cdp.send('Input.insertText', { text: `x${key}` });
        await page.keyboard.press('ArrowLeft');
        await page.keyboard.press('Home');
        await page.keyboard.press('Backspace');
        await page.keyboard.press('Backspace');
        await cdp.send('Input.insertText', { text: key });
        await enter();
      },
    ];
    for (const [i, way] of ways.entries()) {
      await way(KEYS[i]);
      await untilRead(page, i + 1);
    }
    await tap('Enter');
    await untilStatus(page, 'exit status 0');
    assert.equal(await read(page), WHOLE_RUN_READ);
    assert.equal(await output(page, 1), native([...KEYS, WAIT_FOR_ENTER]));
    await screen(page, /30 out of 30/);
    await page.screenshot({ path: join(SHOTS, `end-of-run-${device.viewport.width}.png`) });
    await page.finish();
  });
}
