// The report's addresses as read off each engine's stack trace, and the function bodies
// of a module, found for the engine that gives no offsets: `node --test return-addresses.test.js`.
import assert from 'node:assert/strict';
import test from 'node:test';
import { functionBodyOffsets, returnAddressImports, wasmFrameOffsets } from './return-addresses.js';

// The stack at the import, as each engine writes it.
const STACKS = {
  v8: `Error
    at return_addresses (http://127.0.0.1:8000/return-addresses.js:108:27)
    at wasm://wasm/0002b3e6:wasm-function[39]:0x40b6
    at wasm://wasm/0002b3e6:wasm-function[15]:0x17c7
    at wasm://wasm/0002b3e6:wasm-function[9]:0x454
    at run (http://127.0.0.1:8000/wasi.js:129:24)`,
  spiderMonkey: `return_addresses@http://127.0.0.1:8000/return-addresses.js:108:27
@http://127.0.0.1:8000/page.js line 51 > WebAssembly.compile:wasm-function[39]:0x40b6
@http://127.0.0.1:8000/page.js line 51 > WebAssembly.compile:wasm-function[15]:0x17c7
@http://127.0.0.1:8000/page.js line 51 > WebAssembly.compile:wasm-function[9]:0x454
run@http://127.0.0.1:8000/wasi.js:129:24
async*start@http://127.0.0.1:8000/page.js:68:24
`,
  javaScriptCore: `return_addresses@http://127.0.0.1:8000/return-addresses.js:108:27
39@<?>:wasm-function[39]
15@<?>:wasm-function[15]
9@<?>:wasm-function[9]
run@http://127.0.0.1:8000/wasi.js:129:30`,
};

test('each engine names the wasm frames, innermost first', () => {
  const bodies = Object.assign([], { 9: 0x400, 15: 0x1700, 39: 0x4000 });
  const offsets = {
    v8: [0x40b6, 0x17c7, 0x454],
    spiderMonkey: [0x40b6, 0x17c7, 0x454],
    javaScriptCore: [0x4000, 0x1700, 0x400],
  };
  for (const [engine, stack] of Object.entries(STACKS)) {
    assert.deepEqual(wasmFrameOffsets(stack, 64, () => bodies), offsets[engine], engine);
    assert.deepEqual(wasmFrameOffsets(stack, 2, () => bodies), offsets[engine].slice(0, 2), engine);
    assert.deepEqual(wasmFrameOffsets(stack, 0, () => bodies), [], engine);
  }
});

test('the bodies are read only for frames without offsets; a function without one gives none', () => {
  const unread = () => assert.fail('the module read');
  assert.deepEqual(wasmFrameOffsets(STACKS.v8, 64, unread), [0x40b6, 0x17c7, 0x454]);
  assert.deepEqual(wasmFrameOffsets(STACKS.javaScriptCore, 64, () => Object.assign([], { 9: 0x400 })), [0x400]);
  assert.deepEqual(wasmFrameOffsets(STACKS.javaScriptCore, 64), []);
  assert.deepEqual(wasmFrameOffsets('Error\n    at run (wasi.js:1:1)', 64, unread), []);
});

test("a module's function bodies, by function index, after its imported functions", () => {
  const bytes = new Uint8Array([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,
    0x01, 0x04, 0x01, 0x60, 0x00, 0x00, // One type: () -> ().
    0x02, 0x26, 0x05, // Five imports of module "m": a table, a function, a global, a memory, a function.
    0x01, 0x6d, 0x01, 0x74, 0x01, 0x70, 0x00, 0x01,
    0x01, 0x6d, 0x01, 0x66, 0x00, 0x00,
    0x01, 0x6d, 0x01, 0x67, 0x03, 0x7f, 0x00,
    0x01, 0x6d, 0x03, 0x6d, 0x65, 0x6d, 0x02, 0x01, 0x01, 0x02,
    0x01, 0x6d, 0x01, 0x68, 0x00, 0x00,
    0x03, 0x03, 0x02, 0x00, 0x00, // Two functions of their own.
    0x0a, 0x09, 0x02, 0x02, 0x00, 0x0b, 0x04, 0x00, 0x01, 0x01, 0x0b, // Their bodies, at 63 and 66.
  ]);
  assert.ok(WebAssembly.validate(bytes));
  assert.deepEqual(functionBodyOffsets(bytes), [undefined, undefined, 63, 66]);
  assert.deepEqual(functionBodyOffsets(bytes.buffer), [undefined, undefined, 63, 66]);
  assert.throws(() => functionBodyOffsets(bytes.slice(0, 60)), RangeError);
});

test('the import writes only into a buffer all inside the memory, and else returns 0', () => {
  const memory = new WebAssembly.Memory({ initial: 1 });
  const end = memory.buffer.byteLength;
  const { return_addresses } = returnAddressImports(() => memory, undefined, () => STACKS.v8);
  const cases = [
    { buffer: 0x100, capacity: 8, count: 3, why: 'inside' },
    { buffer: end - 12, capacity: 3, count: 3, why: 'up to the last byte' },
    { buffer: end - 12, capacity: 4, count: 0, why: 'its last slot past the end, though only 3 are due' },
    { buffer: end, capacity: 1, count: 0, why: 'at the end' },
    { buffer: end - 2, capacity: 1, count: 0, why: 'across the end' },
    { buffer: -4, capacity: 1, count: 0, why: 'at 2^32 - 4, an address taken as unsigned' },
    { buffer: 0x100, capacity: 0x7fffffff, count: 0, why: 'a capacity far past the end' },
    { buffer: 0x100, capacity: -1, count: 0, why: 'a negative capacity' },
  ];
  for (const { buffer, capacity, count, why } of cases) {
    new Uint8Array(memory.buffer).fill(0xee);
    assert.equal(return_addresses(buffer, capacity), count, why);
    const written = new Uint8Array(memory.buffer).findIndex((byte) => byte !== 0xee);
    if (count === 0) assert.equal(written, -1, `${why}: the memory changed`);
    else assert.equal(new DataView(memory.buffer).getUint32(buffer, true), 0x40b6, why);
  }
});
