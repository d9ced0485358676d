// The page's WASI shim given bad calls, through a small module assembled here with binaryen's
// wasm-as, and node:wasi given the same: each answers with an errno and has no effect, no
// memory changed, no byte written, no line taken. Usage: node --test web/site/wasi-calls.test.js
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, openSync, readFileSync, rmSync, writeFileSync, closeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { WASI } from 'node:wasi';
import { LineDiscipline } from './line-discipline.js';
import { runAsyncified } from './asyncify.js';
import { wasiImports } from './wasi.js';
import { ERRNO } from './wasi-abi.js';

// Each call of the shim's, exported through a function of the module's own, so that its
// arguments are the i32s a module passes.
const CALLS = {
  fd_read: 'i32 i32 i32 i32',
  fd_write: 'i32 i32 i32 i32',
  fd_fdstat_get: 'i32 i32',
  fd_seek: 'i32 i64 i32 i32',
  fd_close: 'i32',
};
const PAGES = 5;
const END = PAGES * 65536; // The first address past the memory.
// Every import comes before the functions that call them, as newer binaryen requires.
const CALLS_WAT = `(module
${Object.entries(CALLS)
  .map(
    ([name, params]) =>
      `  (import "wasi_snapshot_preview1" "${name}" (func $${name} (param ${params}) (result i32)))`,
  )
  .join('\n')}
${Object.entries(CALLS)
  .map(([name, params]) => {
    const args = params.split(' ').map((_, i) => `(local.get ${i})`).join(' ');
    return `  (func (export "${name}") (param ${params}) (result i32) (call $${name} ${args}))`;
  })
  .join('\n')}
  (memory (export "memory") ${PAGES}))`;
const EXIT_WAT = (code) => `(module
  (import "wasi_snapshot_preview1" "proc_exit" (func $proc_exit (param i32)))
  (memory (export "memory") 1)
  (func (export "_start") (call $proc_exit (i32.const ${code}))))`;

let dir;
const assemble = (name, text) => {
  writeFileSync(join(dir, `${name}.wat`), text);
  execFileSync('wasm-as', [join(dir, `${name}.wat`), '-o', join(dir, `${name}.wasm`)]);
  return new WebAssembly.Module(readFileSync(join(dir, `${name}.wasm`)));
};
let calls;
before(() => {
  dir = mkdtempSync(join(tmpdir(), 'wasi-calls-'));
  calls = assemble('calls', CALLS_WAT);
});
after(() => rmSync(dir, { recursive: true, force: true }));

// The memory every call starts from: one iovec at IOV of "ABCD" at DATA, and room at OUT.
const IOV = 0x100;
const DATA = 0x200;
const OUT = 0x300;
function layOut(memory) {
  const view = new DataView(memory.buffer);
  view.setUint32(IOV, DATA, true);
  view.setUint32(IOV + 4, 4, true);
  new Uint8Array(memory.buffer, DATA, 4).set([65, 66, 67, 68]);
}

// The module over the shim, with `typed` at its terminal: "A\n" and then an end of input;
// `write` sees each write before it is kept.
function overShim(typed = 'A\r\x04', { see = () => {} } = {}) {
  const written = [];
  const input = new LineDiscipline(() => {});
  input.input(typed);
  let instance;
  const host = {
    memory: () => instance.exports.memory,
    wait: () => assert.fail('a call waited'),
    turnDue: () => false,
  };
  const write = (fd, bytes) => (see(bytes), written.push(...bytes.subarray(0, 65536)), 0);
  instance = new WebAssembly.Instance(calls, { wasi_snapshot_preview1: wasiImports(host, { input, write }) });
  return { exports: instance.exports, input, written: () => Buffer.from(written).toString('latin1') };
}

// The module over node:wasi, its standard input a file of "A\n", its output a file.
function overNode() {
  const [inPath, outPath] = [join(dir, 'in'), join(dir, 'out')];
  writeFileSync(inPath, 'A\n');
  const fds = [openSync(inPath, 'r'), openSync(outPath, 'w'), openSync(join(dir, 'err'), 'w')];
  const wasi = new WASI({ version: 'preview1', stdin: fds[0], stdout: fds[1], stderr: fds[2] });
  const instance = new WebAssembly.Instance(calls, { wasi_snapshot_preview1: wasi.wasiImport });
  wasi.initialize(instance);
  return {
    exports: instance.exports,
    written: () => readFileSync(outPath, 'latin1'),
    close: () => fds.forEach((fd) => { try { closeSync(fd); } catch { /* closed by the module */ } }),
  };
}

// Each call with its errno. Unless `done`, the call must have had no effect at all; `done`
// is what a call that succeeds leaves: `written`, the bytes on fd 1, and `rest`, what the
// next read of 256 bytes gives. `node` says why node:wasi is not asked, where it is not sane.
const FD_MAX = 0xffffffff | 0;
const rows = [
  { call: ['fd_write', 1, IOV, 1, OUT], errno: ERRNO.SUCCESS, done: { written: 'ABCD' } },
  { call: ['fd_write', 1, END, 1, OUT], errno: ERRNO.FAULT, why: 'iovecs past the memory' },
  { call: ['fd_write', 1, END - 4, 1, OUT], errno: ERRNO.FAULT, why: 'an iovec across its end' },
  { call: ['fd_write', 1, IOV, 1, END - 2], errno: ERRNO.FAULT, why: 'a count across its end' },
  { call: ['fd_write', 1, IOV, -1, OUT], errno: ERRNO.FAULT, why: 'a count of iovecs taken as unsigned' },
  {
    call: ['fd_write', 1, IOV, 0x20000000, OUT], errno: ERRNO.FAULT, why: 'iovecs whose size is 2^32',
    node: 'node:wasi ends in a segmentation fault: the size of its bounds check overflows',
  },
  { call: ['fd_write', 0x80000001 | 0, IOV, 1, OUT], errno: ERRNO.BADF, why: 'fd 2^31 + 1 taken as unsigned' },
  { call: ['fd_write', 3, IOV, 1, OUT], errno: ERRNO.BADF, why: 'a fd never open' },
  { call: ['fd_write', 0, IOV, 1, OUT], errno: ERRNO.BADF, why: 'standard input written' },
  {
    call: ['fd_write', 1, 0x1000, 40000, OUT], errno: ERRNO.INVAL, why: '2.4 GiB in one write',
    setUp: (memory) => {
      const view = new DataView(memory.buffer);
      for (let i = 0; i < 40000; i++) view.setUint32(0x1000 + 8 * i + 4, 65536, true);
    },
    node: 'node:wasi writes all 2.4 GiB to the file and then answers NOSYS',
  },
  { call: ['fd_read', 0, IOV, 1, OUT], errno: ERRNO.SUCCESS, done: { rest: '' } },
  { call: ['fd_read', 0, IOV, 1, END], errno: ERRNO.FAULT, why: 'a count past the memory' },
  { call: ['fd_read', 0, END - 4, 1, OUT], errno: ERRNO.FAULT, why: 'an iovec across its end' },
  {
    call: ['fd_read', 0, IOV, 1, OUT], errno: ERRNO.FAULT, why: 'a buffer across its end',
    setUp: (memory) => new DataView(memory.buffer).setUint32(IOV, END - 2, true),
  },
  { call: ['fd_read', 1, IOV, 1, OUT], errno: ERRNO.BADF, why: 'standard output read' },
  { call: ['fd_read', FD_MAX, IOV, 1, OUT], errno: ERRNO.BADF, why: 'fd 2^32 - 1 taken as unsigned' },
  {
    call: ['fd_read', 0, IOV, 1, OUT], errno: ERRNO.SUCCESS, why: 'a read of no bytes takes nothing',
    setUp: (memory) => new DataView(memory.buffer).setUint32(IOV + 4, 0, true), done: { rest: 'A\n' },
  },
  { call: ['fd_fdstat_get', FD_MAX, OUT], errno: ERRNO.BADF, why: 'fd 2^32 - 1 taken as unsigned' },
  { call: ['fd_fdstat_get', 1, END - 8], errno: ERRNO.FAULT, why: 'a stat across the end' },
  {
    call: ['fd_seek', 1, 0n, 0, OUT], errno: ERRNO.SPIPE, why: 'a terminal does not seek',
    node: "node:wasi's streams here are files, which seek",
  },
  { call: ['fd_seek', 5, 0n, 0, OUT], errno: ERRNO.BADF, why: 'a fd never open' },
  { call: ['fd_close', 7], errno: ERRNO.BADF, why: 'a fd never open' },
  { call: ['fd_close', 0x80000002 | 0], errno: ERRNO.BADF, why: 'fd 2^31 + 2 taken as unsigned' },
  {
    call: ['fd_close', 1], then: ['fd_write', 1, IOV, 1, OUT], errno: ERRNO.BADF,
    why: 'a fd closed', done: {},
  },
];
// node:wasi answers OVERFLOW where WASI says FAULT, memory outside the module's.
const NODE_ERRNO = { [ERRNO.FAULT]: 61 };

// Makes the row's call (and its `then`) on a fresh instance of `host`, and checks its errno
// and effect.
function check(row, host) {
  const side = host();
  try {
    const { memory } = side.exports;
    layOut(memory);
    row.setUp?.(memory);
    const before = new Uint8Array(memory.buffer).slice();
    const [name, ...args] = row.call;
    let errno = side.exports[name](...args);
    if (row.then) {
      assert.equal(errno, ERRNO.SUCCESS, 'the first call');
      const [next, ...nextArgs] = row.then;
      errno = side.exports[next](...nextArgs);
    }
    const { written = '', rest = 'A\n' } = row.done ?? {};
    if (!row.done) assert.ok(Buffer.from(before).equals(new Uint8Array(memory.buffer)), 'the memory changed');
    assert.equal(side.written(), written);
    layOut(memory);
    new DataView(memory.buffer).setUint32(IOV + 4, 256, true);
    assert.equal(side.exports.fd_read(0, IOV, 1, OUT), ERRNO.SUCCESS, 'the next read');
    const count = new DataView(memory.buffer).getUint32(OUT, true);
    assert.equal(Buffer.from(memory.buffer, DATA, count).toString('latin1'), rest, 'what standard input had left');
    return errno;
  } finally {
    side.close?.();
  }
}

for (const row of rows) {
  const name = `${row.call[0]}(${row.call.slice(1).join(', ')})${row.then ? `, then ${row.then[0]}` : ''}`;
  test(`${name}: ${row.why ?? 'as it should'}`, async (t) => {
    assert.equal(check(row, overShim), row.errno, 'the shim');
    if (row.node) {
      t.diagnostic(`not asked of node:wasi: ${row.node}`);
      return;
    }
    assert.equal(check(row, overNode), NODE_ERRNO[row.errno] ?? row.errno, 'node:wasi');
  });
}

test('a read of no bytes neither waits for a line nor takes an end of input', () => {
  for (const typed of ['', 'AB', '\x04']) {
    const { exports, input } = overShim(typed);
    layOut(exports.memory);
    new DataView(exports.memory.buffer).setUint32(IOV + 4, 0, true);
    assert.equal(exports.fd_read(0, IOV, 1, OUT), ERRNO.SUCCESS);
    assert.equal(new DataView(exports.memory.buffer).getUint32(OUT, true), 0);
    assert.equal(input.hasInput(), typed === '\x04', JSON.stringify(typed));
  }
});

test('proc_exit passes an unsigned status; a run ends as a POSIX process ends with it', async () => {
  for (const [code, status] of [[0, 0], [1, 1], [255, 255], [256, 0], [257, 1], [-1, 255]]) {
    const module = assemble(`exit${code}`, EXIT_WAT(code));
    const shown = await runAsyncified(module, (host) => ({
      wasi_snapshot_preview1: wasiImports(host, { input: new LineDiscipline(() => {}), write: () => 0 }),
    }));
    assert.equal(shown, status, `proc_exit(${code}) under the shim`);
    const wasi = new WASI({ version: 'preview1', returnOnExit: true });
    const code32 = wasi.start(new WebAssembly.Instance(module, { wasi_snapshot_preview1: wasi.wasiImport }));
    assert.equal(code32 >>> 0, code >>> 0, `proc_exit(${code}) under node:wasi`);
    assert.equal(code32 & 0xff, status, `proc_exit(${code}): the node host's exit status`);
  }
});

test("one write's vectors that repeat a buffer to near 2 GiB write at most the memory's size", () => {
  const sizes = [];
  const { exports, written } = overShim(undefined, { see: (bytes) => sizes.push(bytes.length) });
  const view = new DataView(exports.memory.buffer);
  new Uint8Array(exports.memory.buffer).forEach((_, i, bytes) => (bytes[i] = i % 251));
  const vectors = 32767; // Of 65535 bytes each: 2^31 - 2^16 - 1 in all.
  for (let i = 0; i < vectors; i++) {
    view.setUint32(0x1000 + 8 * i, (i % 4) * 0x8000, true);
    view.setUint32(0x1000 + 8 * i + 4, 65535, true);
  }
  const count = END - 4; // Past every vector's bytes.
  assert.equal(exports.fd_write(1, 0x1000, vectors, count), ERRNO.SUCCESS);
  assert.deepEqual(sizes, [END], 'one write of the memory\'s size');
  assert.equal(view.getUint32(count, true), END, 'the count of a short write');
  const memory = Buffer.from(exports.memory.buffer);
  const first = Buffer.from(written(), 'latin1');
  assert.ok(first.subarray(0, 65535).equals(memory.subarray(0, 65535)), 'the first vector first');
  assert.equal(first[65535], memory[0x8000], 'then the second');
});
