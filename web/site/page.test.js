// The site in headless Chromium, served with no special headers: what the page writes must be
// the native program's bytes for the same lines, and what it shows that run's text.
// `node --test page.test.js` with QUORBEL_SITE (build-web/site), QUORBEL_NATIVE
// (build/app/quorbel) and QUORBEL_SHOTS (build-web/test-web, for the screenshots), each
// relative to the folder it runs in.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { start } from '../tools/browser.js';
import {
  FIRST_QUESTION_SHOWN,
  KEYS,
  WAIT_FOR_ENTER,
  byRole,
  consoleText,
  focused,
  lineInView,
  native,
  openPage,
  output,
  paste,
  press,
  screen,
  typeLine,
  untilOutput,
  untilStatus,
  wrapFaults,
} from '../tools/page-driver.js';
import { hashSource } from '../tools/single-file.js';

const SITE = process.env.QUORBEL_SITE ?? 'build-web/site';
const SHOTS = process.env.QUORBEL_SHOTS ?? 'build-web/test-web';

let session;
before(async () => {
  session = await start(SITE);
  mkdirSync(SHOTS, { recursive: true });
});
after(() => session?.close());

const open = (options) => openPage(session, options);
const shownText = (page) => page.evaluate(consoleText);
// What a console would show of the run so far: what was written and read, in order.
const transcript = (page) => page.evaluate(() => window.quorbelWasi.transcript().replace(/\r\n|\n/g, '\n'));
// Resolves once the program has read `count` times since the last clear().
const untilRead = (page, count) => page.waitForFunction((n) => window.quorbelWasi.reads >= n, {}, count);

// Types each line once the program has read all before it.
async function typeLines(page, lines) {
  const before = await page.evaluate(() => window.quorbelWasi.reads);
  for (const [i, line] of lines.entries()) {
    await typeLine(page, line);
    await untilRead(page, before + i + 1);
  }
}

test('a whole run typed key by key is the native bytes; Start again runs once more', async () => {
  const page = await open();
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  await typeLines(page, [...KEYS, WAIT_FOR_ENTER]);
  await untilStatus(page, 'exit status 0');
  // Focus stays in the answer, where a stray Enter does nothing, not on Start again.
  assert.equal(await focused(page), 'answer');
  assert.equal(await output(page, 1), native([...KEYS, WAIT_FOR_ENTER]));
  assert.equal(await output(page, 2), '');
  // The console shows the run as a console would: the output with each answer where it was typed.
  assert.equal(await shownText(page), `${await transcript(page)}`);
  await screen(page, /your score: \n30 out of 30 : %100/);
  await page.waitForFunction(lineInView);
  await page.screenshot({ path: join(SHOTS, 'end-of-run.png') });

  // Wrong answers, Backspace and Ctrl+D. At a terminal Ctrl+D at the start of a line is an
  // empty answer, and the quiz asks again: the native program's stdout is as for an empty
  // line. Were it a final end, the quiz would go to the score after the third attempt.
  // Then a third run: each starts on an empty console.
  for (const run of [2, 3]) {
    await page.evaluate(() => window.quorbelWasi.clear());
    await page.click(byRole('button', 'Start again'));
    await page.waitForFunction(() => document.getElementById('end').hidden);
    await untilOutput(page, FIRST_QUESTION_SHOWN);
    assert.equal(await focused(page), 'answer', `run ${run}`);
    assert.equal((await shownText(page)).split('\n')[0], 'Quorbel', `run ${run}`);
    await typeLines(page, ['B']);
    await page.keyboard.type('xy');
    await press(page, 'Backspace');
    await press(page, 'Backspace');
    await typeLines(page, ['C']);
    await press(page, 'Control+D');
    await untilRead(page, 3);
    await press(page, 'Control+D');
    await untilRead(page, 4);
    await typeLines(page, ['A']);
    await press(page, 'Control+D');
    await untilRead(page, 6);
    await typeLines(page, KEYS.slice(1));
    await press(page, 'Control+D');
    await untilStatus(page, 'exit status 0');
    const lines = ['B', 'C', '', '', 'A', '', ...KEYS.slice(1), ''];
    assert.equal(await output(page, 1), native(lines), `run ${run}`);
    assert.equal(await shownText(page), await transcript(page), `run ${run}`);
    assert.doesNotMatch(await shownText(page), /xy/);
  }
  await page.finish();
});

test('printed, the end of a run is the whole run in black on white, without the controls', async () => {
  const page = await open({ viewport: { width: 800, height: 400 } });
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  await typeLines(page, KEYS);
  await untilOutput(page, 'your score: \r\n30 out of 30 : %100\r\n');
  await page.emulateMediaType('print');
  const printed = await page.evaluate(() => {
    const style = (id) => getComputedStyle(document.getElementById(id));
    const view = document.getElementById('console');
    return {
      clipped: view.scrollHeight > view.clientHeight + 1,
      colours: [getComputedStyle(document.body).color, getComputedStyle(document.body).backgroundColor],
      hidden: ['controls', 'keys', 'help', 'cursor'].filter((id) => style(id).display === 'none'),
    };
  });
  assert.deepEqual(printed, {
    clipped: false,
    colours: ['rgb(0, 0, 0)', 'rgb(255, 255, 255)'],
    hidden: ['controls', 'keys', 'help', 'cursor'],
  });
  await page.pdf({ path: join(SHOTS, 'end-of-run-printed.pdf'), format: 'A4' });
  await page.finish();
});

test('a site without its module shows why it stopped, and Start again, focused', async () => {
  const page = await open({ missing: ['quorbel.wasm'] });
  const thrown = new Promise((resolve, reject) => {
    page.once('pageerror', resolve);
    page.once('close', () => reject(new Error('closed')));
  });
  thrown.catch(() => {}); // Once the page is closed.
  const shown = await Promise.race([untilStatus(page, 'stopped: quorbel.wasm: 404 Not Found').then(() => null), thrown]);
  assert.equal(shown?.message, undefined, 'the page threw instead');
  assert.equal(await focused(page), 'again');
  await page.screenshot({ path: join(SHOTS, 'no-module.png') });
  await page.finish();
});

test('a pasted burst of 10,000 answers is taken whole, the page never still for long', async (t) => {
  const page = await open();
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  // The longest time between two turns of the page's timer while the burst is worked off.
  await page.evaluate(() => {
    const ticks = { last: performance.now(), longest: 0 };
    window.ticks = ticks;
    setInterval(() => {
      const now = performance.now();
      ticks.longest = Math.max(ticks.longest, now - ticks.last);
      ticks.last = now;
    }, 5);
  });
  const lines = [...Array(10000).fill('x'), ...KEYS, WAIT_FOR_ENTER];
  await paste(page, lines.map((line) => `${line}\n`).join(''));
  await untilStatus(page, 'exit status 0');
  const longest = await page.evaluate(() => window.ticks.longest);
  t.diagnostic(`the longest the page was still: ${Math.round(longest)} ms`);
  assert.equal(await output(page, 1), native(lines));
  assert.ok(longest < 500, `the page was still for ${longest} ms`);
  // The flood is not kept whole: the console holds its last lines, ending in the score.
  const shown = await shownText(page);
  const kept = shown.split('\n').length;
  assert.ok(kept <= 2001, `${kept} lines kept`);
  const score = native(lines).split('\r\n').slice(-3).join('\n');
  assert.ok(shown.endsWith(`\n${score}`), shown.slice(-100));
  await page.finish();
});

test('a failing write to standard output shows the report and exit status 101', async () => {
  const page = await open();
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  await page.evaluate(() => {
    window.quorbelWasi.failStdout = true;
  });
  await typeLine(page, 'A');
  await untilStatus(page, 'exit status 101');
  const address = '\\$[0-9A-F]{16}';
  const report = new RegExp(`^Runtime error 101 at ${address}\r\n  ${address} line \\d+ of \\S+\r\n  ${address}\r\n\r\n$`);
  const stderr = await output(page, 2);
  assert.match(stderr, report);
  // What failed to be written is not shown: the console is the question, the answer, the report.
  assert.equal(await shownText(page), await transcript(page));
  await page.screenshot({ path: join(SHOTS, 'failed-write.png') });
  await page.finish();
});

test('the page: its policy, focus, and a console that fills the window', async () => {
  const page = await open();
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (meta) => meta.getAttribute('content'));
  const inline = await page.$$eval('script:not([src])', (scripts) => scripts.map((script) => script.text));
  assert.equal(inline.length, 1);
  assert.equal(
    policy,
    `default-src 'none'; script-src 'self' ${hashSource(inline[0])} 'wasm-unsafe-eval'; style-src 'self'; connect-src 'self'; manifest-src 'self'; img-src 'self'; worker-src 'self'; base-uri 'none'; form-action 'none'`,
  );
  // Nothing the page does is refused; its text is white in a monospace face on black.
  assert.deepEqual(await page.evaluate(() => window.quorbelWasi.violations), []);
  const look = await page.evaluate(() => {
    const style = getComputedStyle(document.getElementById('console'));
    return { color: style.color, background: getComputedStyle(document.body).backgroundColor, mono: /monospace/.test(style.fontFamily) };
  });
  assert.deepEqual(look, { color: 'rgb(255, 255, 255)', background: 'rgb(0, 0, 0)', mono: true });
  assert.equal(await focused(page), 'answer');
  const bottom = () => page.evaluate(() => document.getElementById('console').getBoundingClientRect().bottom);
  assert.ok((await bottom()) > 700 - 30, 'the console fills the window');
  await page.setViewport({ width: 600, height: 350 });
  await page.waitForFunction(() => document.getElementById('console').getBoundingClientRect().bottom <= 350);
  assert.ok((await bottom()) > 350 - 30, 'the console follows the window');
  await page.finish();
});

// Runs in the page: a view of its own on fresh elements, fed as `steps` say, and what it then
// shows. A step is [method, argument]; write's argument is text or an array of byte values.
async function viewAfter(page, steps) {
  return page.evaluate(async (list) => {
    const { ConsoleView } = await import('./console-view.js');
    const make = (tag) => document.createElement(tag);
    const [root, log, typedIn, composing, field] = [make('div'), make('div'), make('span'), make('span'), make('textarea')];
    const partial = document.createTextNode('');
    const typed = document.createTextNode('');
    typedIn.append(typed);
    root.append(log, partial, typedIn, composing, field);
    document.body.append(root);
    const view = new ConsoleView({ root, log, partial, typed, composing, field });
    const bytes = (argument) => (typeof argument === 'string' ? new TextEncoder().encode(argument) : new Uint8Array(argument));
    for (const [method, argument] of list) view[method](method === 'write' ? bytes(argument) : argument);
    const shown = { lines: [...log.children].map((line) => line.textContent), partial: partial.data, typed: typed.data, field: field.value };
    root.remove();
    return shown;
  }, steps);
}

test('the view: output in chunks of any size, text after the last line end, empty edits', async () => {
  const page = await open();
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  const text = 'é€😀 a\r\nb  c\r\n\r\nlast';
  const bytes = [...Buffer.from(text)];
  const whole = { lines: ['é€😀 a', 'b  c', ''], partial: 'last', typed: '', field: '' };
  // Cut at every byte, and byte by byte: no character lost at an edge, none out of order.
  for (let cut = 0; cut <= bytes.length; cut++) {
    const shown = await viewAfter(page, [
      ['write', bytes.slice(0, cut)],
      ['write', bytes.slice(cut)],
    ]);
    assert.deepEqual(shown, whole, `cut at byte ${cut}`);
  }
  assert.deepEqual(await viewAfter(page, bytes.map((byte) => ['write', [byte]])), whole);
  // Empty writes and erasures of nothing change nothing; an erasure takes only what was typed.
  const typed = [
    ['write', [...Buffer.from('Q\r\n')]],
    ['echo', 'AB'],
    ['write', []],
    ['echo', ''],
    ['erase', 0],
  ];
  assert.deepEqual(await viewAfter(page, typed), { lines: ['Q'], partial: '', typed: 'AB', field: 'AB' });
  assert.deepEqual(await viewAfter(page, [...typed, ['erase', 5]]), { lines: ['Q'], partial: '', typed: '', field: '' });
  assert.deepEqual(await viewAfter(page, [...typed, ['echo', '\x1b\r\nC']]), { lines: ['Q', 'AB^['], partial: '', typed: 'C', field: 'C' });
  await page.finish();
});

test('the view keeps a bounded scroll-back over a long flood, its last lines whole', async () => {
  const page = await open();
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  const flood = Array.from({ length: 5000 }, (_, i) => `try again ${i}\r\n`).join('');
  const shown = await viewAfter(page, [['write', flood]]);
  assert.equal(shown.lines.length, 2000);
  assert.deepEqual([shown.lines[0], shown.lines.at(-1)], ['try again 3000', 'try again 4999']);
  // Long lines: each shows its last 64 Ki units after an ellipsis, and no more than a
  // mebi-unit of text is kept in all, the newest lines.
  const long = `${'y'.repeat(300000)}\r\n`.repeat(20);
  const units = await viewAfter(page, [['write', long]]);
  assert.deepEqual(units.lines, Array(15).fill(`…${'y'.repeat(65536)}`));
  await page.finish();
});

for (const width of [320, 375]) {
  test(`on a phone ${width} px wide, no word of a whole run is drawn across two lines, none cut off`, async () => {
    const page = await open({ viewport: { width, height: 640 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });
    await untilOutput(page, FIRST_QUESTION_SHOWN);
    await page.keyboard.type('A long answer typed to wrap over the width of this phone');
    assert.deepEqual(await page.evaluate(wrapFaults), { split: [], outside: 0, sideways: false });
    await press(page, 'Control+U');
    await paste(page, ['B', 'B', 'B', 'A', ...KEYS.slice(1), ''].map((line) => `${line}\n`).join(''));
    await untilStatus(page, 'exit status 0');
    assert.deepEqual(await page.evaluate(wrapFaults), { split: [], outside: 0, sideways: false });
    // Line after line, with nothing drawn between them: the blank lines are the program's own.
    const gaps = await page.evaluate(() => {
      const lines = [...document.querySelectorAll('#log > div'), document.getElementById('line')];
      return lines.slice(1).filter((line, i) => Math.abs(line.getBoundingClientRect().top - lines[i].getBoundingClientRect().bottom) > 1).length;
    });
    assert.equal(gaps, 0);
    // The longest line, the first question's, takes more than one line here, and all of it is there.
    assert.match(await shownText(page), /\nWhat do you enter at the beginning of your program to initialize random numbers\?\n/);
    await page.screenshot({ path: join(SHOTS, `wrap-${width}.png`) });
    await page.finish();
  });
}

test('a larger browser text size and 200 % zoom make the text larger, with no control pressed', async () => {
  // The text's height in device pixels and whether it still wraps within the window.
  const measure = async (options, fontSize) => {
    const page = await open(options);
    if (fontSize) {
      const cdp = await page.createCDPSession();
      await cdp.send('Page.setFontSizes', { fontSizes: { standard: fontSize } });
      await page.reload();
    }
    await untilOutput(page, FIRST_QUESTION_SHOWN);
    const size = await page.evaluate(() => parseFloat(getComputedStyle(document.getElementById('console')).fontSize) * devicePixelRatio);
    const faults = await page.evaluate(wrapFaults);
    if (options.deviceScaleFactor === 2) await page.screenshot({ path: join(SHOTS, 'zoom-200.png') });
    await page.finish();
    return { size, faults };
  };
  const plain = await measure({});
  // 200 % zoom: half the CSS pixels across, each two device pixels.
  const zoomed = await measure({ viewport: { width: 500, height: 350 }, deviceScaleFactor: 2 });
  const larger = await measure({}, 24);
  assert.equal(zoomed.size, plain.size * 2);
  assert.equal(larger.size, plain.size * 1.5);
  for (const { faults } of [plain, zoomed, larger]) assert.deepEqual(faults, { split: [], outside: 0, sideways: false });
});

test('the accessibility tree: the answer as typed, the log once in order, the end announced', async () => {
  const page = await open();
  const cdp = await page.createCDPSession();
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  const tree = async () => (await cdp.send('Accessibility.getFullAXTree')).nodes;
  const answerValue = async () => {
    const field = (await tree()).find((node) => node.role?.value === 'textbox' && node.name?.value === 'Your answer');
    return field?.value?.value ?? '';
  };
  await page.keyboard.type('AB');
  assert.equal(await answerValue(), 'AB');
  await press(page, 'Backspace');
  assert.equal(await answerValue(), 'A');
  await press(page, 'Control+U');
  assert.equal(await answerValue(), '');
  // The log's text, each line of question 1 once and in order: a single copy of the output.
  const nodes = await tree();
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const log = nodes.find((node) => node.role?.value === 'log');
  const texts = [];
  const walk = (node) => {
    if (node.role?.value === 'StaticText') texts.push(node.name.value.trim());
    for (const child of node.childIds ?? []) walk(byId.get(child));
  };
  walk(log);
  const question = native([]).split('\r\n').slice(4, 10).map((line) => line.trim());
  assert.deepEqual(texts.filter((text) => question.includes(text)), question);
  const all = nodes.filter((node) => node.role?.value === 'StaticText').map((node) => node.name.value.trim());
  assert.equal(all.filter((text) => text === question[1]).length, 1, 'the question is in the tree once');

  // The end: its status region shown and in the tree before its text is set.
  await page.evaluate(() => {
    window.endSeen = [];
    const end = document.getElementById('end');
    new MutationObserver(() => {
      const region = end.querySelector('[role="status"]');
      window.endSeen.push({ text: region.textContent.trim(), shownFor: end.hidden ? -1 : performance.now() - (window.shownAt ??= performance.now()) });
    }).observe(end, { subtree: true, childList: true, characterData: true, attributes: true });
  });
  await paste(page, `${[...KEYS, ''].join('\n')}\n`);
  await untilStatus(page, 'exit status 0');
  const seen = await page.evaluate(() => window.endSeen);
  const announced = seen.find((entry) => entry.text !== '');
  assert.ok(announced.shownFor >= 50, `the text came ${announced.shownFor} ms after the region was shown`);
  const status = (await tree()).find((node) => node.role?.value === 'status');
  assert.ok(status, 'the status region is in the tree');
  assert.equal(await page.$eval(byRole('status'), (region) => region.textContent), 'The quiz has ended. exit status 0');
  await page.finish();
});

test('the scroll-back keys scroll the console; the next key typed brings the line back', async () => {
  const page = await open({ viewport: { width: 600, height: 400 } });
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  await paste(page, 'x\n'.repeat(60));
  await untilOutput(page, 'try again\r\n'.repeat(57));
  await page.waitForFunction(lineInView);
  const top = () => page.evaluate(() => document.getElementById('console').scrollTop);
  const end = await top();
  const steps = [
    ['PageUp', (at, before) => at < before - 100],
    ['Shift+PageUp', (at, before) => at < before - 100],
    ['PageDown', (at, before) => at > before + 100],
    ['Shift+ArrowUp', (at, before) => at < before && at > before - 50],
    ['Shift+PageDown', (at, before) => at > before],
    ['Control+Home', (at) => at === 0],
    ['Control+End', (at) => at === end],
    ['Control+Home', (at) => at === 0],
  ];
  for (const [key, moved] of steps) {
    const before = await top();
    await press(page, key);
    assert.ok(moved(await top(), before), `${key}: from ${before} to ${await top()}`);
  }
  assert.equal(await page.evaluate(lineInView), false);
  assert.equal(await focused(page), 'answer');
  await page.keyboard.type('A');
  await page.waitForFunction(lineInView, { timeout: 2000 });
  await page.finish();
});
