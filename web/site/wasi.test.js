// The page's WASI shim and Asyncify driver running the real module under node with a line
// discipline for the keyboard: its reads wait without spinning, a burst of typed-ahead lines
// leaves the event loop its turns, and the exit status is the module's.
// Usage: QUORBEL_WEB_BUILD=build-web node --test web/site/wasi.test.js
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { LineDiscipline } from './line-discipline.js';
import { runModule } from './run-loop.js';
import { ERRNO } from './wasi-abi.js';

const build = process.env.QUORBEL_WEB_BUILD ?? 'build-web';
const module = new WebAssembly.Module(readFileSync(`${build}/quorbel.wasm`));
const RIGHT = 'A\rD\rA\rC\rC\rA\rD\rB\rD\rB\r\r';

// A run of the module whose writes are kept by fd; failStdout makes those to fd 1 fail.
// waiting() resolves when the module next finds no input to read.
function start({ failStdout = false } = {}) {
  const out = { 1: '', 2: '' };
  const input = new LineDiscipline(() => {});
  let asks = 0; // How often the module has looked for input.
  let found = null;
  const hasInput = input.hasInput.bind(input);
  input.hasInput = () => {
    asks++;
    const has = hasInput();
    if (!has) found?.();
    return has;
  };
  const waiting = () => new Promise((resolve) => (found = resolve));
  const write = (fd, bytes) => {
    if (fd === 1 && failStdout) return ERRNO.IO;
    out[fd] += Buffer.from(bytes).toString('latin1');
    return 0;
  };
  const status = runModule(module, { input, write });
  return { input, out, status, asks: () => asks, waiting };
}

// Resolves after `count` turns of the event loop, where a spinning module would run.
async function turns(count) {
  for (let i = 0; i < count; i++) await new Promise(setImmediate);
}

test('a whole run typed line by line ends with status 0 and the score', async () => {
  const quiz = start();
  quiz.input.input(RIGHT);
  assert.equal(await quiz.status, 0);
  assert.match(quiz.out[1], /^Quorbel\r\n[^]*30 out of 30 : %100\r\n$/);
  assert.equal(quiz.out[2], '');
});

test('a read waits for Enter, asking nothing more of the input meanwhile', { timeout: 10000 }, async () => {
  const quiz = start();
  await quiz.waiting();
  const asked = quiz.asks();
  quiz.input.input('A');
  await turns(20);
  assert.equal(quiz.asks(), asked);
  assert.doesNotMatch(quiz.out[1], /module 5C/);
  const next = quiz.waiting();
  quiz.input.input('\r');
  await next;
  assert.match(quiz.out[1], /module 5C/);
  quiz.input.input('D\rA\rC\rC\rA\rD\rB\rD\rB\r\r');
  assert.equal(await quiz.status, 0);
});

test('an answer that fills one read exactly is one wrong answer', async () => {
  const quiz = start();
  quiz.input.input(`${'x'.repeat(255)}\r${RIGHT}`);
  assert.equal(await quiz.status, 0);
  assert.match(quiz.out[1], /29 out of 30 : %97\r\n$/);
});

test('Ctrl+D at a prompt is an empty answer and the quiz asks again', async () => {
  const quiz = start();
  quiz.input.input('\x04\x04\x04\x04' + RIGHT);
  assert.equal(await quiz.status, 0);
  assert.match(quiz.out[1], /(incorrect. please try again.\r\n){2}(try again\r\n){2} module 5C/);
});

test('a burst of typed-ahead lines leaves the event loop its turns, in linear time', async () => {
  const began = performance.now();
  const quiz = start();
  quiz.input.input('x\r'.repeat(100000) + RIGHT);
  let turns = 0;
  let done = false;
  quiz.status.then(() => (done = true));
  while (!done) {
    await new Promise(setImmediate);
    turns++;
  }
  assert.equal(await quiz.status, 0);
  assert.ok(turns > 2, `the event loop had ${turns} turns`);
  const took = performance.now() - began;
  assert.ok(took < 3000, `100,000 answers took ${took} ms`);
});

test('a failing write to standard output ends with the report and status 101', async () => {
  const quiz = start({ failStdout: true });
  assert.equal(await quiz.status, 101);
  assert.match(quiz.out[2], /^Runtime error 101 at \$[0-9A-F]{16}\r\n/);
  assert.equal(quiz.out[1], '');
});
