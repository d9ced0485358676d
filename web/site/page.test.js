// The site in headless Chromium, served with no special headers: what the page writes must be
// the native program's bytes for the same lines. `node --test page.test.js` with
// QUORBEL_SITE (build-web/site), QUORBEL_NATIVE (build/app/quorbel) and QUORBEL_SHOTS
// (build-web/test-web, for the screenshots), each relative to the folder it runs in.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { start } from '../tools/browser.js';
import {
  FIRST_QUESTION_SHOWN,
  KEYS,
  WAIT_FOR_ENTER,
  focused,
  native,
  openPage,
  output,
  paste,
  screen,
  typeLine,
  untilOutput,
  untilStatus,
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

test('a whole run typed key by key is the native bytes; Start again runs once more', async () => {
  const page = await open();
  for (const line of [...KEYS, WAIT_FOR_ENTER]) await typeLine(page, line);
  await untilStatus(page, 'exit status 0');
  // Focus stays in the terminal, where a stray Enter does nothing, not on Start again.
  assert.ok(await page.evaluate(() => document.activeElement.classList.contains('xterm-helper-textarea')));
  assert.equal(await output(page, 1), native([...KEYS, WAIT_FOR_ENTER]));
  assert.equal(await output(page, 2), '');
  await screen(page, /your score:\n30 out of 30 : %100/);
  await page.screenshot({ path: join(SHOTS, 'end-of-run.png') });

  // Wrong answers, Backspace and Ctrl+D. At a terminal Ctrl+D at the start of a line is an
  // empty answer, and the quiz asks again: the native program's stdout is as for an empty
  // line. Were it a final end, the quiz would go to the score after the third attempt.
  await page.evaluate(() => window.quorbelRecorder.clear());
  await page.getByRole('button', { name: 'Start again' }).click();
  await page.waitForFunction(() => document.getElementById('end').hidden);
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  assert.doesNotMatch(await screen(page, 'D: randomize'), /your score/);
  await typeLine(page, 'B');
  // Each key is echoed once, as in the first run.
  assert.match(await screen(page, 'incorrect. please try again.'), /^D: randomize\n\nB\n\n\nincorrect\. please/m);
  await page.keyboard.type('xy');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await typeLine(page, 'C');
  await page.keyboard.press('Control+D');
  await page.keyboard.press('Control+D');
  await typeLine(page, 'A');
  await page.keyboard.press('Control+D');
  for (const line of KEYS.slice(1)) await typeLine(page, line);
  await page.keyboard.press('Control+D');
  await untilStatus(page, 'exit status 0');
  const lines = ['B', 'C', '', '', 'A', '', ...KEYS.slice(1), ''];
  assert.equal(await output(page, 1), native(lines));
  assert.doesNotMatch(await screen(page, /your score:/), /xy/);
  await page.finish();
});

test('a site without its module shows why it stopped, and Start again, focused', async () => {
  const page = await open({ missing: ['quorbel.wasm'] });
  const thrown = page.waitForEvent('pageerror');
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
  await page.finish();
});

test('a failing write to standard output shows the report and exit status 101', async () => {
  const page = await open();
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  await page.evaluate(() => {
    window.quorbelRecorder.failStdout = true;
  });
  await typeLine(page, 'A');
  await untilStatus(page, 'exit status 101');
  const address = '\\$[0-9A-F]{16}';
  const report = new RegExp(`^Runtime error 101 at ${address}\r\n  ${address} line \\d+ of \\S+\r\n  ${address}\r\n\r\n$`);
  const stderr = await output(page, 2);
  assert.match(stderr, report);
  await screen(page, stderr.replace(/\r\n/g, '\n').trimEnd());
  await page.screenshot({ path: join(SHOTS, 'failed-write.png') });
  await page.finish();
});

test('the page: its policy, focus, screen-reader mode and a terminal that fills the window', async () => {
  const page = await open();
  await untilOutput(page, FIRST_QUESTION_SHOWN);
  const policy = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', 'content');
  const inline = await page.$$eval('script:not([src])', (scripts) => scripts.map((script) => script.text));
  assert.equal(inline.length, 1);
  assert.equal(
    policy,
    `default-src 'none'; script-src 'self' ${hashSource(inline[0])} 'wasm-unsafe-eval'; style-src 'self'; connect-src 'self'; manifest-src 'self'; img-src 'self'; worker-src 'self'; base-uri 'none'; form-action 'none'`,
  );
  // The terminal's own <style> elements are refused, and applied by the page instead: its
  // text is white in a monospace font.
  const violations = await page.evaluate(() => window.quorbelRecorder.violations);
  assert.deepEqual([...new Set(violations)], ['style-src-elem inline']);
  const text = await page.evaluate(() => {
    const style = getComputedStyle(document.querySelector('.xterm-rows'));
    return { color: style.color, font: style.fontFamily };
  });
  assert.deepEqual(text, { color: 'rgb(255, 255, 255)', font: 'monospace' });
  assert.ok(await page.evaluate(() => document.activeElement.classList.contains('xterm-helper-textarea')));
  await page.getByRole('log').getByText('D: randomize').waitFor();

  const rows = () => page.locator('.xterm-rows > div').count();
  const bottom = () => page.evaluate(() => document.querySelector('.xterm-screen').getBoundingClientRect().bottom);
  const tall = await rows();
  assert.ok((await bottom()) > 700 - 30, 'the terminal fills the window');
  await page.setViewportSize({ width: 600, height: 350 });
  await page.waitForFunction((before) => document.querySelectorAll('.xterm-rows > div').length < before, tall);
  assert.ok((await bottom()) > 350 - 30 && (await bottom()) <= 350, 'the terminal follows the window');
  await page.finish();
});
