// Every way a student gives the page text, in headless Chromium, on the desktop and in its
// device emulation: what reaches the program must be what was typed, once, and what the
// program writes the native program's bytes. Run as page.test.js is.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { start } from '../tools/browser.js';
import {
  FIRST_QUESTION_SHOWN,
  KEYS,
  WAIT_FOR_ENTER,
  byRole,
  consoleText,
  lineInView,
  native,
  openPage,
  output,
  paste,
  press,
  screen,
  tap,
  typeLine,
  untilOutput,
  untilStatus,
} from '../tools/page-driver.js';

const SITE = process.env.QUORBEL_SITE ?? 'build-web/site';
const SHOTS = process.env.QUORBEL_SHOTS ?? 'build-web/test-web';
const WHOLE_RUN_READ = [...KEYS, WAIT_FOR_ENTER].map((line) => `${line}\n`).join('');
const FIELD = '#answer';

let session;
before(async () => {
  session = await start(SITE);
  mkdirSync(SHOTS, { recursive: true });
});
after(() => session?.close());

const read = (page) => page.evaluate(() => window.quorbelWasi.text(0));
const utf8 = (text) => Buffer.from(text).toString('latin1');
// Resolves once the program has read `count` lines in all.
const untilRead = (page, count) =>
  page.waitForFunction((n) => window.quorbelWasi.text(0).split('\n').length > n, {}, count);

// The log's part of the accessibility tree: each node's name, one a line, in order.
async function logTree(page) {
  const log = await page.waitForSelector(byRole('log'));
  const names = [];
  const walk = (node) => {
    if (node.name) names.push(node.name);
    for (const child of node.children ?? []) walk(child);
  };
  walk(await page.accessibility.snapshot({ root: log, interestingOnly: false }));
  return names.join('\n');
}

// Text dropped on the console, as the browser delivers a drag of text.
function drop(page, text) {
  return page.evaluate((dropped) => {
    const data = new DataTransfer();
    data.setData('text/plain', dropped);
    const target = document.getElementById('console');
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

// An IME's composition, which the console shows at its cursor while it is made, then
// committed.
async function compose(page, cdp, text) {
  await cdp.send('Input.imeSetComposition', { text: text.toLowerCase(), selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.imeSetComposition', { text, selectionStart: 1, selectionEnd: 1 });
  await page.waitForFunction((composed) => document.getElementById('composing').textContent === composed, {}, text);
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
    const cdp = await page.createCDPSession();
    await untilOutput(page, FIRST_QUESTION_SHOWN);
    // A phone's keyboard opens in capitals, and changes no answer.
    const field = await page.$eval(FIELD, (element) =>
      ['autocapitalize', 'autocorrect', 'autocomplete', 'spellcheck', 'enterkeyhint'].map((name) => element.getAttribute(name)),
    );
    assert.deepEqual(field, ['characters', 'off', 'off', 'false', 'enter']);
    const enter = () => press(page, 'Enter');
    const tapKey = (name) => tap(page, byRole('button', name));
    const ways = [
      async (key) => {
        await cdp.send('Input.insertText', { text: key });
        await enter();
      },
      async (key) => {
        await compose(page, cdp, key);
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
        await tapKey(key);
        await tapKey('Enter');
      },
      async (key) => {
        await tapKey('C');
        await tapKey('Backspace');
        await tapKey(key);
        await tapKey('Enter');
      },
      async (key) => {
        await tap(page, '#log');
        await typeLine(page, key);
      },
      async (key) => {
        await cdp.send('Input.insertText', { text: `x${key}` });
        await press(page, 'ArrowLeft');
        await press(page, 'Home');
        await press(page, 'Backspace');
        await press(page, 'Backspace');
        await cdp.send('Input.insertText', { text: key });
        await enter();
      },
    ];
    for (const [i, way] of ways.entries()) {
      await way(KEYS[i]);
      await untilRead(page, i + 1);
    }
    await tapKey('Enter');
    await untilStatus(page, 'exit status 0');
    assert.equal(await read(page), WHOLE_RUN_READ);
    assert.equal(await output(page, 1), native([...KEYS, WAIT_FOR_ENTER]));
    await screen(page, /30 out of 30/);
    await page.screenshot({ path: join(SHOTS, `end-of-run-${device.viewport.width}.png`) });
    await page.finish();
  });
}

// Asserts that the console's lines after the question's last line, joined, come to show
// `expected`.
async function assertAnswerShown(page, expected) {
  let shown;
  for (const deadline = Date.now() + 3000; Date.now() < deadline; await sleep(20)) {
    const lines = (await page.evaluate(consoleText)).split('\n');
    shown = lines.slice(lines.lastIndexOf('D: randomize') + 1).join('');
    if (shown === expected) return;
  }
  assert.equal(shown, expected);
}

test('Tab and Shift+Tab move focus and enter nothing; after the end Tab reaches Start again', async () => {
  const page = await openPage(session);
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  const focused = () => page.evaluate(() => document.activeElement.getAttribute('aria-label') ?? document.activeElement.textContent);
  await press(page, 'Tab');
  assert.notEqual(await focused(), 'Your answer');
  await press(page, 'Shift+Tab');
  assert.equal(await focused(), 'Your answer');
  await press(page, 'Shift+Tab');
  assert.equal(await focused(), 'Larger text');
  await press(page, 'Tab');
  await page.keyboard.type('A');
  await press(page, 'Tab');
  await press(page, 'Shift+Tab');
  await press(page, 'Enter');
  for (const line of KEYS.slice(1)) await typeLine(page, line);
  await press(page, 'Enter');
  await untilStatus(page, 'exit status 0');
  assert.equal(await read(page), WHOLE_RUN_READ);
  await press(page, 'Tab');
  assert.equal(await focused(), 'Start again');
  await page.finish();
});

test('Ctrl+V pastes, Ctrl+C copies the selection, Ctrl+U erases the line', async () => {
  const page = await openPage(session);
  await page.browserContext().overridePermissions(session.url, ['clipboard-read', 'clipboard-sanitized-write']);
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  await page.evaluate(() => navigator.clipboard.writeText('A'));
  await page.keyboard.type('BAD');
  await press(page, 'Control+U');
  await assertAnswerShown(page, '');
  await press(page, 'Control+V');
  await assertAnswerShown(page, 'A');
  await press(page, 'Enter');
  await untilRead(page, 1);
  assert.equal(await read(page), 'A\n');
  // A double click selects the word under it, which Ctrl+C then copies; nothing is typed.
  const box = await page.evaluate(() => {
    const line = [...document.querySelectorAll('#log > div')].find((item) => item.textContent === 'D: randomize');
    const range = document.createRange();
    range.selectNodeContents(line);
    const { x, y, width, height } = range.getBoundingClientRect();
    return { x, y, width, height };
  });
  await page.mouse.click(box.x + box.width * 0.75, box.y + box.height / 2, { count: 2 });
  await press(page, 'Control+C');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'randomize');
  await typeLine(page, 'D');
  await untilRead(page, 2);
  assert.equal(await read(page), 'A\nD\n');
  await page.finish();
});

// The line as the console shows it: control characters as ^X and M-^X.
const shownAs = (text) =>
  // eslint-disable-next-line no-control-regex
  text.replace(/[\x00-\x1f\x7f-\x9f]/g, (control) => {
    const code = control.charCodeAt(0);
    if (code === 0x7f) return '^?';
    return code < 0x20 ? `^${String.fromCharCode(code + 0x40)}` : `M-^${String.fromCharCode(code - 0x40)}`;
  });

// For each case: text typed (insertText, or an insertText event of the page's own, which can
// carry a lone surrogate) or pasted, then Backspaces; `left` is what stays of
// it. Each leaves, on the screen, in the answer field and in what the program reads, the same.
const EDITS = [
  { name: 'a combining mark', typed: 'Ae\u0301', backspaces: 1, left: 'A' },
  { name: 'a combining mark typed on its own', typed: ['Ae', '\u0301', 'x'], backspaces: 2, left: 'A' },
  { name: 'VS16', typed: 'A\u2764\ufe0f', backspaces: 1, left: 'A' },
  { name: 'a ZWJ sequence', typed: 'A\u{1f468}\u200d\u{1f469}\u200d\u{1f467}B', backspaces: 2, left: 'A' },
  { name: 'a skin tone and a flag', typed: 'A\u{1f44d}\u{1f3fd}\u{1f1eb}\u{1f1f7}', backspaces: 1, left: 'A\u{1f44d}\u{1f3fd}' },
  { name: 'a zero-width space', typed: 'A\u200bB', backspaces: 1, left: 'A\u200b' },
  { name: 'two zero-width spaces', typed: 'A\u200b\u200b', backspaces: 2, left: 'A' },
  { name: 'a BOM', typed: 'A\ufeff', backspaces: 1, left: 'A' },
  { name: 'a lone surrogate, read as U+FFFD', event: 'AB\ud800C', backspaces: 1, left: 'AB\ufffd' },
  { name: 'a lone surrogate erased', event: 'A\udc00', backspaces: 1, left: 'A' },
  { name: 'wide characters', typed: 'A漢字', backspaces: 1, left: 'A漢' },
  { name: 'a pasted tab', pasted: 'A\tB', backspaces: 1, left: 'A\t' },
  { name: 'pasted controls', pasted: 'A\x1b[2J\x9b', backspaces: 2, left: 'A\x1b[2' },
  { name: 'Ctrl+U after marks and emoji', typed: 'e\u0301\u2764\ufe0f', kill: true, left: '' },
  { name: 'a long line across a resize', typed: `${'word '.repeat(60)}end`, backspaces: 3, left: 'word '.repeat(60), resize: true },
];

test('an edit table: the line shown, the answer field and the bytes read are the same', async () => {
  const page = await openPage(session, { viewport: { width: 375, height: 667 } });
  const cdp = await page.createCDPSession();
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  const shown = () => page.evaluate(() => ({ typed: document.getElementById('typed').textContent, field: document.getElementById('answer').value }));
  for (const { name, typed, event, pasted, backspaces = 0, kill, left, resize } of EDITS) {
    if (pasted !== undefined) await paste(page, pasted);
    if (event !== undefined) {
      await page.evaluate((data) => {
        const insert = new InputEvent('beforeinput', { inputType: 'insertText', data, bubbles: true, cancelable: true });
        document.getElementById('answer').dispatchEvent(insert);
      }, event);
    }
    for (const text of [typed ?? []].flat()) await cdp.send('Input.insertText', { text });
    for (let k = 0; k < backspaces; k++) await press(page, 'Backspace');
    if (kill) await press(page, 'Control+U');
    if (resize) {
      await page.setViewport({ width: 320, height: 568 });
      await sleep(50);
      await page.setViewport({ width: 768, height: 600 });
      await sleep(50);
    }
    assert.deepEqual(await shown(), { typed: shownAs(left), field: left }, name);
    await page.waitForFunction(lineInView, { timeout: 2000 }); // At the next frame.
    await page.evaluate(() => window.quorbelWasi.clear());
    await press(page, 'Enter');
    await untilRead(page, 1);
    assert.equal(await read(page), utf8(`${left}\n`), name);
  }
  await page.finish();
});

test('after the end no stray Enter starts a new run, and a held one starts it only once', async () => {
  const page = await openPage(session);
  for (const line of KEYS) await typeLine(page, line);
  await press(page, 'Enter');
  await untilStatus(page, 'exit status 0');
  const ended = await output(page, 1);
  // A double press and a key held down, 30 to 400 ms after the last Enter.
  await sleep(30);
  await press(page, 'Enter');
  await sleep(100);
  await page.keyboard.down('Enter');
  await page.keyboard.down('Enter');
  await page.keyboard.up('Enter');
  await sleep(300);
  assert.equal(await output(page, 1), ended);
  assert.equal(await page.$eval('#outcome', (outcome) => outcome.textContent), 'The quiz has ended.');
  await screen(page, /30 out of 30 : %100/);
  // Start again chosen with Enter held: one new run, and no answer in it yet.
  await press(page, 'Tab');
  await page.evaluate(() => window.quorbelWasi.clear());
  for (let i = 0; i < 4; i++) await page.keyboard.down('Enter');
  await page.keyboard.up('Enter');
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  await sleep(200);
  assert.equal(await output(page, 1), native([]).slice(0, (await output(page, 1)).length));
  assert.equal(await read(page), '');
  await page.finish();
});

test('leaving asks first while answers are still to be given: not at the score, not after the end', async () => {
  const cases = [
    { name: 'mid-run', lines: ['A'], asks: true },
    { name: 'at the score, before the last Enter', lines: KEYS, until: '30 out of 30 : %100\r\n', asks: false },
    { name: 'after the end', lines: [...KEYS, WAIT_FOR_ENTER], until: 'your score', ended: true, asks: false },
  ];
  for (const { name, lines, until, ended, asks } of cases) {
    const page = await openPage(session);
    await untilOutput(page, FIRST_QUESTION_SHOWN);
    for (const line of lines) await typeLine(page, line);
    if (until) await untilOutput(page, until);
    if (ended) await untilStatus(page, 'exit status 0');
    await untilRead(page, lines.length);
    const asked = [];
    page.on('dialog', (dialog) => {
      asked.push(dialog.type());
      dialog.dismiss();
    });
    const closed = new Promise((resolve) => page.once('close', resolve));
    await page.close({ runBeforeUnload: true });
    await Promise.race([closed, sleep(300)]);
    assert.deepEqual(asked, asks ? ['beforeunload'] : [], name);
    assert.equal(page.isClosed(), !asks, name);
    if (asks) await page.finish();
    else await page.browserContext().close();
  }
});

test('pasted control characters reach the program as pasted, shown as ^X, never acted on', async () => {
  const page = await openPage(session);
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  // ESC, BEL, a CSI that would clear the screen, C1's CSI, DCS and OSC with a query and a
  // link, a device-attributes query: each would drive a terminal, or make it answer.
  const pasted = 'A\x1b[2J\x07\x9b8m\x90$qm\x9c\x9d8;;http://x/\x9c\x1b[c\x85';
  await paste(page, `${pasted}\n`);
  await untilRead(page, 1);
  await assertAnswerShown(
    page,
    'A^[[2J^GM-^[8mM-^P$qmM-^\\M-^]8;;http://x/M-^\\^[[cM-^Eincorrect. please try again.',
  );
  assert.match(await screen(page), /D: randomize/);
  await typeLine(page, 'A');
  await untilRead(page, 2);
  await sleep(200);
  assert.equal(await read(page), utf8(`${pasted}\nA\n`));
  assert.equal((await page.$$('#console a')).length, 0);
  await page.finish();
});

test('the key row: shown for a finger, hidden for a mouse, named, reached by Tab; a run tapped on it', async () => {
  const desktop = await openPage(session);
  await untilOutput(desktop, FIRST_QUESTION_SHOWN);
  const keyRow = await desktop.$(byRole('group', 'Answer keys'));
  assert.equal((await keyRow?.isVisible()) ?? false, false);
  await desktop.finish();

  const page = await openPage(session, { viewport: { width: 375, height: 667 }, hasTouch: true, isMobile: true });
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  const keys = await page.waitForSelector(byRole('group', 'Answer keys'));
  const names = await keys.$$eval(byRole('button'), (buttons) =>
    buttons.map((button) => button.getAttribute('aria-label') ?? button.textContent),
  );
  assert.deepEqual(names, ['A', 'B', 'C', 'D', 'Backspace', 'Enter']);
  await press(page, 'Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'A');
  const tapKey = (name) => tap(page, byRole('button', name));
  await tapKey('B');
  await tapKey('Backspace');
  await tapKey('A');
  await tapKey('Enter');
  await untilRead(page, 1);
  // Enter held on the Enter key, focused: one empty answer, however long it is held.
  await page.focus(byRole('button', 'Enter'));
  for (let i = 0; i < 3; i++) await page.keyboard.down('Enter');
  await page.keyboard.up('Enter');
  await untilRead(page, 2);
  for (const key of KEYS.slice(1)) {
    await tapKey(key);
    await tapKey('Enter');
  }
  await tapKey('Enter');
  await untilStatus(page, 'exit status 0');
  const lines = ['A', '', ...KEYS.slice(1), WAIT_FOR_ENTER];
  assert.equal(await read(page), lines.map((line) => `${line}\n`).join(''));
  assert.equal(await output(page, 1), native(lines));
  await page.finish();
});

test('high contrast shows the cursor and nothing hidden; less motion stops the blink', async () => {
  const cursor = (page) =>
    page.evaluate(() => {
      const element = document.getElementById('cursor');
      const blinks = getComputedStyle(element).animationName !== 'none';
      // Read in the blink's first half, where the cursor is shown.
      for (const animation of element.getAnimations()) {
        animation.pause();
        animation.currentTime = 0;
      }
      return {
        background: getComputedStyle(element).backgroundColor,
        page: getComputedStyle(document.body).backgroundColor,
        typed: getComputedStyle(document.getElementById('typed')).color,
        blinks,
      };
    });
  for (const { options, shot, blinks } of [
    { options: { media: [{ name: 'forced-colors', value: 'active' }] }, shot: 'forced-colours.png', blinks: true },
    { options: { media: [{ name: 'prefers-reduced-motion', value: 'reduce' }] }, shot: 'reduced-motion.png', blinks: false },
    { options: {}, shot: null, blinks: true },
  ]) {
    const page = await openPage(session, options);
    await untilOutput(page, FIRST_QUESTION_SHOWN);
    await screen(page, 'D: randomize');
    await typeLine(page, 'B');
    await screen(page, 'incorrect. please try again.');
    await page.keyboard.type('AB');
    const shown = await cursor(page);
    assert.notEqual(shown.background, shown.page, JSON.stringify(options));
    assert.notEqual(shown.typed, shown.page, JSON.stringify(options));
    assert.equal(shown.blinks, blinks, JSON.stringify(options));
    if (shot) await page.screenshot({ path: join(SHOTS, shot) });
    await page.finish();
  }
});

test('the text follows the browser text size and the page buttons; a touch drag scrolls back', async () => {
  const page = await openPage(session, { viewport: { width: 375, height: 667 }, hasTouch: true, isMobile: true });
  const cdp = await page.createCDPSession();
  await cdp.send('Page.setFontSizes', { fontSizes: { standard: 24 } });
  await page.reload();
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  const fontSize = () => page.evaluate(() => getComputedStyle(document.getElementById('console')).fontSize);
  assert.equal(await fontSize(), '24px');
  // The size buttons scale that size, and leave the keyboard feeding the answer.
  await tap(page, byRole('button', 'Larger text'));
  assert.equal(await fontSize(), '30px');
  await tap(page, byRole('button', 'Smaller text'));
  await tap(page, byRole('button', 'Smaller text'));
  assert.equal(await fontSize(), '21px');
  for (const name of ['Larger text', 'Smaller text']) {
    const box = await (await page.$(byRole('button', name))).boundingBox();
    assert.ok(box.width >= 44 && box.height >= 44, `${name}: ${box.width} × ${box.height}`);
  }
  await page.screenshot({ path: join(SHOTS, 'text-size.png') });

  // Enough wrong answers to scroll the question off the screen, then a drag down.
  await paste(page, 'x\n'.repeat(40));
  await untilRead(page, 40);
  const scrolled = () => page.evaluate(() => document.getElementById('console').scrollTop);
  await page.waitForFunction(lineInView);
  const bottom = await scrolled();
  const box = await (await page.$('#console')).boundingBox();
  const at = (y) => [{ x: box.x + box.width / 2, y }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(box.y + 50) });
  for (let y = 60; y <= 350; y += 10) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(box.y + y) });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await page.waitForFunction((from) => document.getElementById('console').scrollTop < from - 100, {}, bottom);
  await page.finish();
});

test('the question is in the accessibility tree at once; the status says how the quiz ended', async () => {
  const page = await openPage(session);
  await page.waitForSelector(`${byRole('log')} ::-p-text(D: randomize)`);
  await screen(page, 'D: randomize');
  // Once it is drawn, the log holds it within 0.2 s.
  await page.evaluate(() => window.quorbelWasi.clear());
  await typeLine(page, 'B');
  await screen(page, 'incorrect. please try again.');
  const drawn = Date.now();
  await page.waitForSelector(`${byRole('log')} ::-p-text(incorrect. please try again.)`, { timeout: 200 });
  assert.ok(Date.now() - drawn <= 200);
  assert.match(await logTree(page), /D: randomize[\s\S]*incorrect\. please try again\./);
  await page.evaluate(() => {
    window.quorbelWasi.failStdout = true;
  });
  await typeLine(page, 'A');
  await untilStatus(page, 'exit status 101');
  assert.equal(await page.$eval(byRole('status'), (region) => region.textContent), 'The quiz stopped on an error. exit status 101');
  await page.finish();
});

test('a long pasted answer reaches the program whole while the page keeps answering', async (t) => {
  const page = await openPage(session);
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  const size = 4 << 20;
  await page.evaluate((length) => {
    const ticks = { last: performance.now(), longest: 0 };
    window.ticks = ticks;
    setInterval(() => {
      const now = performance.now();
      ticks.longest = Math.max(ticks.longest, now - ticks.last);
      ticks.last = now;
    }, 5);
    const data = new DataTransfer();
    data.setData('text/plain', `${'x'.repeat(length)}\n`);
    const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
    document.getElementById('answer').dispatchEvent(event);
  }, size);
  // Typed while the echo is still being drawn: taken after it, as its own answer.
  await typeLine(page, 'A');
  await page.waitForFunction((n) => window.quorbelWasi.count(0) >= n, {}, size + 3);
  await untilOutput(page, 'what number is 1101001');
  await screen(page, 'what number is 1101001');
  const longest = await page.evaluate(() => window.ticks.longest);
  t.diagnostic(`the longest the page was still: ${Math.round(longest)} ms`);
  assert.ok(longest < 500, `the page was still for ${longest} ms`);
  assert.equal(await page.evaluate(() => window.quorbelWasi.count(0)), size + 3);
  assert.equal((await read(page)).slice(-3), '\nA\n');
  await page.finish();
});

// The line being typed, as the console shows it.
const typedLine = (page) => page.evaluate(() => document.getElementById('typed').textContent);
const focusedId = (page) => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);

test("a phone keyboard's and a desktop's other paths each act once", async () => {
  const page = await openPage(session, { viewport: { width: 375, height: 667 }, hasTouch: true, isMobile: true });
  const cdp = await page.createCDPSession();
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  const unidentified = { windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229 };
  // An input event as the browser sends one, and what it does when not cancelled.
  const inputEvent = (inputType, data) =>
    page.evaluate(
      ([type, text]) => {
        const field = document.getElementById('answer');
        const event = new InputEvent('beforeinput', { inputType: type, data: text, bubbles: true, cancelable: true });
        if (!field.dispatchEvent(event) || text === null) return;
        field.value += text;
        field.dispatchEvent(new InputEvent('input', { inputType: type, data: text, bubbles: true }));
      },
      [inputType, data],
    );
  const rows = [
    {
      name: "Enter as a phone's keyboard sends it: keyCode 229, then insertLineBreak",
      act: async () => {
        await cdp.send('Input.insertText', { text: 'A' });
        await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Enter', ...unidentified });
        await cdp.send('Input.dispatchKeyEvent', { type: 'char', text: '\r', ...unidentified });
        await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Enter', ...unidentified });
      },
      read: 'A\n',
    },
    {
      name: "Backspace as a phone's keyboard sends it: keyCode 229, then deleteContentBackward",
      act: async () => {
        await cdp.send('Input.insertText', { text: 'DE' });
        await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Backspace', commands: ['deleteBackward'], ...unidentified });
        await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Backspace', ...unidentified });
        await press(page, 'Enter');
      },
      read: 'D\n',
    },
    {
      name: 'a keyCode 229 keydown that names Backspace is not taken as the key: its input event is',
      act: async () => {
        await cdp.send('Input.insertText', { text: 'DE' });
        await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Backspace', ...unidentified });
        await inputEvent('deleteContentBackward', null);
        await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Backspace', ...unidentified });
        await press(page, 'Enter');
      },
      read: 'D\n',
    },
    {
      name: 'a suggestion taken: insertReplacementText',
      act: async () => {
        await inputEvent('insertReplacementText', 'A');
        await press(page, 'Enter');
      },
      read: 'A\n',
    },
    {
      name: 'AltGr (Ctrl and Alt held) types its character, never an editing key',
      act: async () => {
        await cdp.send('Input.insertText', { text: 'C' });
        const altGr = { key: 'u', code: 'KeyU', modifiers: 3, windowsVirtualKeyCode: 85 };
        await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...altGr });
        await inputEvent('insertText', 'u');
        await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...altGr });
        await press(page, 'Enter');
      },
      read: 'Cu\n',
    },
    {
      name: 'text dropped while the page had focus: taken, and the answer has focus after it',
      act: async () => {
        await page.evaluate(() => document.activeElement.blur());
        await drop(page, 'C');
        assert.equal(await focusedId(page), 'answer');
        await press(page, 'Enter');
      },
      read: 'C\n',
    },
    {
      name: 'the key row: a tap on a key, then Enter on a keyboard cover',
      act: async () => {
        await tap(page, byRole('button', 'A'));
        assert.equal(await focusedId(page), 'answer');
        await press(page, 'Enter');
      },
      read: 'A\n',
    },
  ];
  for (const { name, act, read: wanted } of rows) {
    await page.evaluate(() => window.quorbelWasi.clear());
    await act();
    await untilRead(page, 1);
    await sleep(50);
    assert.equal(await read(page), wanted, name);
    assert.equal(await typedLine(page), '', name);
  }
  await page.finish();
});

test('a focus table: the keyboard feeds the answer after every pointer action; focus never drops to the page', async () => {
  let refuse = true;
  const page = await openPage(session, { viewport: { width: 375, height: 667 }, hasTouch: true, isMobile: true });
  await page.setRequestInterception(true);
  page.on('request', (request) =>
    refuse && request.url().endsWith('/quorbel.wasm') ? request.respond({ status: 503, body: 'busy\n' }) : request.continue(),
  );
  await page.reload();
  const thrown = new Promise((resolve) => page.once('pageerror', resolve));
  thrown.catch(() => {});
  // A module refused once: Start again has focus, is not covered, and fetches it again.
  await untilStatus(page, 'stopped: quorbel.wasm: 503 Service Unavailable');
  assert.equal(await focusedId(page), 'again');
  const uncovered = () =>
    page.evaluate(() => {
      const element = document.activeElement;
      const box = element.getBoundingClientRect();
      return element.contains(document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2));
    });
  assert.ok(await uncovered(), 'Start again is covered');
  refuse = false;
  await press(page, 'Enter');
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  assert.equal(await focusedId(page), 'answer');

  const fontSize = () => page.evaluate(() => getComputedStyle(document.getElementById('console')).fontSize);
  const rows = [
    {
      name: 'a size control tapped, then typing',
      act: async () => {
        await tap(page, byRole('button', 'Larger text'));
        assert.equal(await fontSize(), '20px');
        await typeLine(page, 'A');
        assert.equal(await fontSize(), '20px');
      },
      focus: 'answer',
      read: 'A\n',
    },
    {
      name: 'a size control pressed by key until it is disabled: focus goes to the other',
      act: async () => {
        const larger = byRole('button', 'Larger text');
        const disabled = () => page.$eval(larger, (button) => button.disabled);
        await page.focus(larger);
        for (let i = 0; i < 10 && !(await disabled()); i++) await press(page, 'Enter');
        assert.equal(await disabled(), true);
      },
      focus: 'smaller',
      read: '',
    },
    {
      name: 'a click on the console after that gives the answer focus',
      act: async () => {
        await tap(page, '#log');
        assert.equal(await focusedId(page), 'answer');
        await typeLine(page, 'D');
      },
      focus: 'answer',
      read: 'D\n',
    },
  ];
  for (const { name, act, focus, read: wanted } of rows) {
    await page.evaluate(() => window.quorbelWasi.clear());
    await act();
    if (wanted) await untilRead(page, 1);
    assert.equal(await focusedId(page), focus, name);
    if (focus === 'answer') await page.waitForFunction(lineInView, { timeout: 2000 });
    assert.ok(await uncovered(), `${name}: the focused control is covered`);
    assert.equal(await read(page), wanted, name);
  }

  // A double click on Start again: one new run, and the answer has focus.
  await paste(page, `${KEYS.slice(2).join('\n')}\n\n`);
  await untilStatus(page, 'exit status 0');
  await page.evaluate(() => window.quorbelWasi.clear());
  await page.click('#again', { count: 2 });
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  await sleep(100);
  assert.equal(await focusedId(page), 'answer');
  await typeLine(page, 'A');
  await untilRead(page, 1);
  assert.equal(await read(page), 'A\n');
  await page.finish();
});
