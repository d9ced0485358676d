// What the page's browser tests share: the native program to compare with, a fresh page of
// the site with the recorder, and ways to read it and type into it as a person would.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { pressKey } from './engines/puppeteer.js';
import { record } from './recorder.js';

const NATIVE = process.env.QUORBEL_NATIVE ?? 'build/app/quorbel';
export const KEYS = ['A', 'D', 'A', 'C', 'C', 'A', 'D', 'B', 'D', 'B'];
export const WAIT_FOR_ENTER = '';
export const FIRST_QUESTION_SHOWN = 'D: randomize\r\n\r\n';

// The native program's standard output, one character a byte, for these lines of input.
export function native(lines) {
  const result = spawnSync(NATIVE, { input: lines.map((line) => `${line}\n`).join('') });
  assert.equal(result.status, 0, `${NATIVE}: ${result.stderr}`);
  return result.stdout.toString('latin1');
}

// A fresh page of the site, in a browser context of its own, in a window of 1000 by 700 unless
// `viewport` says otherwise (with puppeteer's hasTouch, isMobile and deviceScaleFactor), its
// `media` features emulated, without the files named `missing`; on finish(), every request
// it made must have been for the site's own files and it must have thrown nothing.
export async function openPage(session, { missing = [], media = [], viewport, ...device } = {}) {
  const context = await session.browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1000, height: 700, ...viewport, ...device });
  // Over the protocol: puppeteer's emulateMediaFeatures() refuses forced-colors.
  if (media.length > 0) await (await page.createCDPSession()).send('Emulation.setEmulatedMedia', { features: media });
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  if (missing.length > 0) {
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      const name = new URL(request.url()).pathname.split('/').pop();
      if (missing.includes(name)) request.respond({ status: 404, body: 'not found\n' });
      else request.continue();
    });
  }
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await record(page);
  await page.goto(session.url);
  page.finish = async () => {
    assert.deepEqual(errors, []);
    assert.deepEqual(requests.filter((url) => !url.startsWith(session.url)), []);
    await context.close();
  };
  return page;
}

// Presses a key such as "Enter", "Control+D" or "Shift+Tab", its modifiers held around it.
export const press = (page, name) => pressKey(page.keyboard, name);

// A selector of the element of this ARIA role, and of this accessible name if one is given.
export const byRole = (role, name) =>
  name === undefined ? `::-p-aria([role="${role}"])` : `::-p-aria([name="${name}"][role="${role}"])`;

// Taps the element `selector` finds, once it is there, with a finger (a page with hasTouch).
export async function tap(page, selector) {
  const element = await page.waitForSelector(selector);
  await element.tap();
  await element.dispose();
}

// The id of the element that has focus.
export const focused = (page) => page.evaluate(() => document.activeElement?.id);
// What fd got (0: what the program read), one character a byte.
export const output = (page, fd) => page.evaluate((n) => window.quorbelWasi.text(n), fd);
export const untilOutput = (page, text) =>
  page.waitForFunction((wanted) => window.quorbelWasi.text(1).includes(wanted), {}, text);
export const untilStatus = (page, text) =>
  page.waitForFunction(
    (wanted) => !document.getElementById('end').hidden && document.getElementById('status').textContent === wanted,
    {},
    text,
  );

// Runs in the page: the console's text, its log's lines and then the line being typed, one
// line each.
export function consoleText() {
  const lines = [...document.querySelectorAll('#log > div')].map((line) => line.textContent);
  return [...lines, document.getElementById('line').textContent].join('\n');
}

// The console's text once it shows `wanted`, a string or a pattern.
export async function screen(page, wanted = '') {
  const pattern = wanted instanceof RegExp ? wanted.source : wanted.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const test = `new RegExp(${JSON.stringify(pattern)}).test((${consoleText})())`;
  const shown = await page.waitForFunction(`${test} && (${consoleText})()`);
  return shown.jsonValue();
}

// Runs in the page: the words of the console drawn across two lines, and whether any text
// reaches past the console's sides or scrolls it sideways.
export function wrapFaults() {
  const view = document.getElementById('console');
  const sides = view.getBoundingClientRect();
  const split = [];
  let outside = 0;
  for (const line of document.querySelectorAll('#log > div, #line')) {
    const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
    for (let text = walker.nextNode(); text; text = walker.nextNode()) {
      for (const word of text.data.matchAll(/\S+/g)) {
        const range = document.createRange();
        range.setStart(text, word.index);
        range.setEnd(text, word.index + word[0].length);
        const rects = [...range.getClientRects()].filter((rect) => rect.width > 0);
        if (new Set(rects.map((rect) => Math.round(rect.top))).size > 1) split.push(word[0]);
        outside += rects.filter((rect) => rect.left < sides.left - 0.5 || rect.right > sides.right + 0.5).length;
      }
    }
  }
  const sideways = view.scrollWidth > view.clientWidth || document.documentElement.scrollWidth > innerWidth;
  return { split, outside, sideways };
}

// Runs in the page: whether the line being typed is inside the console's visible part.
export function lineInView() {
  const view = document.getElementById('console').getBoundingClientRect();
  const line = document.getElementById('cursor').getBoundingClientRect();
  return line.top >= view.top - 1 && line.bottom <= view.bottom + 1;
}

export async function typeLine(page, line) {
  await page.keyboard.type(line);
  await press(page, 'Enter');
}

// A paste, as the browser delivers one from the clipboard.
export function paste(page, text) {
  return page.evaluate((pasted) => {
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
    document.getElementById('answer').dispatchEvent(event);
  }, text);
}
