// The WebAssembly module under a host made up here, one that can fail any call, run by the
// page's Asyncify driver: its imports, the platform it assumes of a host, Asyncify at its
// reads, and the run-time error report's addresses, checked against the module's symbol map.
// Usage: QUORBEL_WEB_BUILD=build-web node --test web/site/module.test.js
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import process from "node:process";
import test from "node:test";

import { runAsyncified } from "./asyncify.js";
import { functionBodyOffsets, moduleImports } from "./return-addresses.js";
import { ERRNO, Exit, FILETYPE, RIGHTS } from "./wasi-abi.js";

const build = process.env.QUORBEL_WEB_BUILD ?? "build-web";
const moduleBytes = readFileSync(`${build}/quorbel.wasm`);
const module = new WebAssembly.Module(moduleBytes);
// The name of each function, by its index.
const names = new Map(
  readFileSync(`${build}/quorbel.wasm.symbols`, "utf8")
    .split("\n")
    .filter((line) => line !== "")
    .map((line) => [Number(line.slice(0, line.indexOf(":"))), line.slice(line.indexOf(":") + 1)]),
);

const { CHARACTER_DEVICE, REGULAR_FILE } = FILETYPE;
const SOCKET_STREAM = 6; // What node's WASI calls a pipe.
const [FD_READ, FD_WRITE] = [1, 2]; // The event types of poll_oneoff's subscriptions.
const { FD_SEEK: RIGHTS_FD_SEEK, FD_TELL: RIGHTS_FD_TELL, ALL: RIGHTS_ALL } = RIGHTS;
const RIGHT = ["A", "D", "A", "C", "C", "A", "D", "B", "D", "B"];
const rightAnswers = `${RIGHT.join("\n")}\n\n`;

// Runs the module to its end. `input` is the chunks the reads deliver in turn ("" a
// read of none), then end of input; `readErrors`, `writeErrors` (standard output's) and
// `pollErrors` the errnos the first calls give (0: none); `console` whether standard input is a terminal. With `unwind`
// every read waits on the driver, which unwinds the stack and rewinds it to deliver.
// `readStack` gives the engine's stack trace to the report's import.
async function run({
  input = [],
  readErrors = [],
  writeErrors = [],
  pollErrors = [],
  console = false,
  stdinStat = console
    ? { filetype: CHARACTER_DEVICE, rights: RIGHTS_ALL & ~(RIGHTS_FD_SEEK | RIGHTS_FD_TELL) }
    : { filetype: REGULAR_FILE, rights: RIGHTS_ALL },
  writeLimit = Infinity,
  unwind = false,
  readStack = undefined,
} = {}) {
  const chunks = input.map((chunk) => Buffer.from(chunk, "latin1"));
  const reads = [...readErrors];
  const writes = [...writeErrors];
  const pollFailures = [...pollErrors];
  const streams = { 1: [], 2: [] };
  const polls = [];
  const stacks = [];
  let host;
  const view = () => new DataView(host.memory().buffer);
  const bytes = (at, length) => new Uint8Array(host.memory().buffer, at, length);
  let unwindBytes = 0;
  let rewound = false; // Whether the read made now is the one that waited.
  let exited = false;

  const deliver = (iovs, count) => {
    const memory = view();
    const at = memory.getUint32(iovs, true);
    const size = memory.getUint32(iovs + 4, true);
    const chunk = chunks.shift() ?? Buffer.alloc(0);
    const n = Math.min(size, chunk.length);
    bytes(at, n).set(chunk.subarray(0, n));
    if (n < chunk.length) chunks.unshift(chunk.subarray(n));
    memory.setUint32(count, n, true);
    return 0;
  };
  // How much of the Asyncify area the last unwind filled, once the driver has stopped it.
  const measure = () => {
    const data = host.instance.exports.quorbel_asyncify_data();
    unwindBytes = Math.max(unwindBytes, view().getUint32(data, true) - (data + 8));
  };
  const wasi = {
    fd_read(fd, iovs, iovsLength, count) {
      assert.equal(fd, 0);
      assert.equal(iovsLength, 1);
      if (reads.length > 0) return reads.shift();
      if (!unwind || rewound) {
        rewound = false;
        return deliver(iovs, count);
      }
      rewound = true;
      return host.wait(Promise.resolve().then(measure));
    },
    fd_write(fd, iovs, iovsLength, count) {
      assert.equal(iovsLength, 1);
      const errno = fd === 1 ? writes.shift() : undefined;
      if (errno) return errno;
      const memory = view();
      const size = Math.min(memory.getUint32(iovs + 4, true), writeLimit);
      streams[fd].push(Buffer.from(bytes(memory.getUint32(iovs, true), size)));
      memory.setUint32(count, size, true);
      return 0;
    },
    fd_fdstat_get(fd, stat) {
      const { filetype, rights } = fd === 0 ? stdinStat : { filetype: REGULAR_FILE, rights: RIGHTS_ALL };
      const memory = view();
      memory.setUint8(stat, filetype);
      memory.setBigUint64(stat + 8, rights, true);
      memory.setBigUint64(stat + 16, rights, true);
      return 0;
    },
    poll_oneoff(subscriptions, events, count, stored) {
      const memory = view();
      assert.equal(count, 1);
      polls.push({ tag: memory.getUint8(subscriptions + 8), fd: memory.getUint32(subscriptions + 16, true) });
      const errno = pollFailures.shift();
      if (errno) return errno;
      bytes(events, 32).fill(0);
      memory.setUint8(events + 10, memory.getUint8(subscriptions + 8));
      memory.setUint32(stored, 1, true);
      return 0;
    },
    // Imported for the C library's stdio, which the program never uses.
    fd_close: () => assert.fail("fd_close"),
    fd_seek: () => assert.fail("fd_seek"),
    proc_exit(status) {
      exited = true;
      throw new Exit(status);
    },
  };
  const status = await runAsyncified(module, (driver) => {
    host = driver;
    const imports = moduleImports(wasi, host.memory, { moduleBytes, readStack });
    const { return_addresses: shared } = imports.quorbel;
    imports.quorbel.return_addresses = (buffer, capacity) => {
      stacks.push(new Error().stack);
      return shared(buffer, capacity);
    };
    return imports;
  });
  assert.ok(exited, "the module returned without proc_exit");
  const text = (fd) => Buffer.concat(streams[fd]).toString("latin1");
  return { out: text(1), err: text(2), status, polls, stacks, unwindBytes };
}

// The report's addresses: the failing one, then each caller's.
function reportAddresses(err) {
  const match = /^Runtime error \d+ at \$([0-9A-F]{16})\r\n {2}\$\1 line \d+ of run\.cpp\r\n((?: {2}\$[0-9A-F]{16}\r\n)*)\r\n$/.exec(err);
  assert.ok(match, `not a report: ${JSON.stringify(err)}`);
  const callers = match[2].split("\r\n").filter((line) => line !== "").map((line) => line.slice(3));
  return [match[1], ...callers].map((hex) => Number.parseInt(hex, 16));
}

// The name of the function whose frame stood at `offset` in a captured stack.
function functionAt(stacks, offset) {
  for (const stack of stacks) {
    for (const [, index, at] of stack.matchAll(/wasm-function\[(\d+)\]:0x([0-9a-f]+)/g)) {
      if (Number.parseInt(at, 16) === offset) return names.get(Number(index));
    }
  }
  return undefined;
}

test("imports only the calls its platform names", () => {
  const imports = WebAssembly.Module.imports(module).map(({ module: from, name }) => `${from}.${name}`);
  assert.deepEqual(imports.sort(), [
    "quorbel.return_addresses",
    ...["fd_close", "fd_fdstat_get", "fd_read", "fd_seek", "fd_write", "poll_oneoff", "proc_exit"]
      .map((name) => `wasi_snapshot_preview1.${name}`),
  ]);
  const exported = WebAssembly.Module.exports(module).map(({ name }) => name);
  for (const name of ["_start", "memory", "quorbel_asyncify_data", "quorbel_asyncify_data_size",
    "asyncify_start_unwind", "asyncify_stop_unwind", "asyncify_start_rewind",
    "asyncify_stop_rewind", "asyncify_get_state"]) {
    assert.ok(exported.includes(name), name);
  }
});

test("right answers run to the score and status 0", async () => {
  const { out, err, status } = await run({ input: [rightAnswers] });
  assert.ok(out.endsWith("your score: \r\n30 out of 30 : %100\r\n"), out);
  assert.equal(err, "");
  assert.equal(status, 0);
});

test("the report names the quiz's statement and the start-up code as its one caller", async () => {
  const cases = [
    { writeErrors: [ERRNO.IO], status: 101 },
    { readErrors: [ERRNO.BADF], status: 6 },
  ];
  const failing = [];
  for (const { status: expected, ...failure } of cases) {
    const { err, status, stacks } = await run(failure);
    assert.equal(status, expected);
    const [at, ...callers] = reportAddresses(err);
    assert.equal(callers.length, 1);
    assert.match(functionAt(stacks, at), /^quorbel::quiz::Quiz\\28/);
    assert.equal(functionAt(stacks, callers[0]), "__original_main");
    failing.push(at);
  }
  assert.notEqual(failing[0], failing[1]);
});

test("where the stack trace gives no offsets, the report names the functions' bodies", async () => {
  // JavaScriptCore's form of a wasm frame: "N@<?>:wasm-function[N]".
  const given = [];
  const v8 = [];
  const readStack = () => {
    const stack = new Error().stack;
    v8.push(stack);
    given.push(stack.replace(/^ *at .*wasm-function\[(\d+)\]:0x[0-9a-f]+.*$/gm, "$1@<?>:wasm-function[$1]"));
    return given.at(-1);
  };
  const bodies = functionBodyOffsets(moduleBytes);
  const bodyOf = (name) => bodies[[...names].find(([, symbol]) => symbol.startsWith(name))[0]];
  for (const failure of [{ writeErrors: [ERRNO.IO] }, { readErrors: [ERRNO.BADF] }]) {
    const { err } = await run({ ...failure, readStack });
    assert.match(given[0], /^\d+@<\?>:wasm-function\[\d+\]$/m);
    assert.doesNotMatch(given[0], /:0x/);
    assert.deepEqual(reportAddresses(err), [bodyOf("quorbel::quiz::Quiz\\28"), bodyOf("__original_main")]);
  }
  // Each offset V8 gives lies in the body of the function it names, after its start.
  const frames = v8.flatMap((stack) => [...stack.matchAll(/wasm-function\[(\d+)\]:0x([0-9a-f]+)/g)]);
  assert.ok(frames.length > 0);
  for (const [, index, at] of frames) {
    const offset = Number.parseInt(at, 16);
    const next = bodies.find((body) => body > bodies[index]) ?? moduleBytes.length;
    assert.ok(bodies[index] < offset && offset < next, `function ${index} at ${offset}`);
  }
});

test("any failed write is 101", async () => {
  for (const errno of [ERRNO.BADF, ERRNO.IO, ERRNO.NOSPC, ERRNO.PIPE, ERRNO.NOTCAPABLE]) {
    const { out, err, status } = await run({ input: [rightAnswers], writeErrors: [errno] });
    assert.equal(status, 101, `errno ${errno}`);
    assert.equal(out, "");
    assert.match(err, /^Runtime error 101 at \$/);
  }
});

test("a write that takes nothing is a failed one; a short one goes on", async () => {
  assert.equal((await run({ input: [rightAnswers], writeLimit: 0 })).status, 101);
  const { out, status } = await run({ input: [rightAnswers], writeLimit: 3 });
  assert.equal(status, 0);
  assert.equal(out, (await run({ input: [rightAnswers] })).out);
});

test("read errors map through POSIX's table", async () => {
  const cases = [
    [ERRNO.ACCES, 5], [ERRNO.BADF, 6], [ERRNO.FBIG, 101], [ERRNO.INVAL, 87], [ERRNO.IO, 161],
    [ERRNO.ISDIR, 1], [ERRNO.NOMEM, 8], [ERRNO.NXIO, 152], [ERRNO.PERM, 5], [ERRNO.SPIPE, 162],
    [ERRNO.NOTCAPABLE, 1],
  ];
  for (const [errno, expected] of cases) {
    const { err, status } = await run({ readErrors: [errno] });
    assert.equal(status, expected, `errno ${errno}`);
    assert.match(err, new RegExp(`^Runtime error ${expected} at \\$`));
  }
  // A broken pipe ends the input, as a read of nothing does.
  assert.deepEqual((await run({ readErrors: [ERRNO.PIPE] })).out, (await run()).out);
});

test("a read that would block waits on poll_oneoff; an interrupted one is made again", async () => {
  const { out, status, polls } = await run({ input: [rightAnswers], readErrors: [ERRNO.AGAIN, ERRNO.INTR] });
  assert.equal(status, 0);
  assert.equal(out, (await run({ input: [rightAnswers] })).out);
  assert.deepEqual(polls, [{ tag: FD_READ, fd: 0 }]);
});

test("an interrupted poll_oneoff is made again, for a read and for a write", async () => {
  const plain = await run({ input: [rightAnswers] });
  for (const blocked of [{ readErrors: [ERRNO.AGAIN] }, { writeErrors: [ERRNO.AGAIN] }]) {
    const waited = await run({ input: [rightAnswers], pollErrors: [ERRNO.INTR, ERRNO.INTR], ...blocked });
    assert.equal(waited.status, 0, JSON.stringify(blocked));
    assert.equal(waited.err, "");
    assert.equal(waited.out, plain.out);
    assert.equal(waited.polls.length, 3);
  }
  // Any other failure of the wait fails the call.
  const failed = await run({ input: [rightAnswers], readErrors: [ERRNO.AGAIN], pollErrors: [ERRNO.NOMEM] });
  assert.equal(failed.status, 8);
});

// The write path is not instrumented by Asyncify, so a write that waits must do so
// without unwinding, between reads that do unwind.
test("a write that would block waits on poll_oneoff for fd_write; bytes and report unchanged", async () => {
  const input = ["B\n", rightAnswers];
  const plain = await run({ input, unwind: true });
  const waited = await run({ input, unwind: true, writeErrors: [0, ERRNO.AGAIN, 0, ERRNO.AGAIN] });
  assert.equal(waited.status, 0);
  assert.equal(waited.out, plain.out);
  assert.deepEqual(waited.polls, [{ tag: FD_WRITE, fd: 1 }, { tag: FD_WRITE, fd: 1 }]);
  const lines = Array(12).fill(0);
  const failed = await run({ input, unwind: true, writeErrors: [...lines, ERRNO.IO] });
  const failedAfterWaiting = await run({ input, unwind: true, writeErrors: [ERRNO.AGAIN, ...lines, ERRNO.IO] });
  assert.equal(failed.status, 101);
  assert.equal(failedAfterWaiting.status, 101);
  assert.equal(failedAfterWaiting.out, failed.out);
  assert.equal(failedAfterWaiting.err, failed.err);
});

test("a read of nothing ends the input for good, but on a console", async () => {
  const input = ["B\n", "B\n", "B\n", "", rightAnswers];
  const terminal = await run({ input, console: true });
  assert.ok(terminal.out.endsWith("27 out of 30 : %90\r\n"), terminal.out);
  assert.equal(terminal.status, 0);
  for (const stdinStat of [
    { filetype: REGULAR_FILE, rights: RIGHTS_ALL },
    // A character device that seeks, as /dev/null does, is no console.
    { filetype: CHARACTER_DEVICE, rights: RIGHTS_ALL },
    { filetype: CHARACTER_DEVICE, rights: RIGHTS_ALL & ~RIGHTS_FD_SEEK },
    { filetype: CHARACTER_DEVICE, rights: RIGHTS_ALL & ~RIGHTS_FD_TELL },
    // Nor is a pipe, which cannot seek either.
    { filetype: SOCKET_STREAM, rights: RIGHTS_ALL & ~(RIGHTS_FD_SEEK | RIGHTS_FD_TELL) },
  ]) {
    const ended = await run({ input, stdinStat });
    assert.ok(ended.out.endsWith("try again\r\nyour score: \r\n0 out of 30 : %0\r\n"), ended.out);
    assert.equal(ended.status, 0);
  }
});

test("every read may unwind through Asyncify and rewind, in the data area it exports", async (t) => {
  const input = ["B\nC\n", "D", "\n", "A\r", "\n", rightAnswers.slice(2)];
  const synchronous = await run({ input });
  const unwound = await run({ input, unwind: true });
  assert.equal(unwound.out, synchronous.out);
  assert.equal(unwound.status, 0);
  assert.ok(unwound.unwindBytes > 0);
  assert.ok(unwound.unwindBytes <= 1024, `${unwound.unwindBytes} bytes`);
  t.diagnostic(`one unwind from fd_read takes ${unwound.unwindBytes} bytes`);
  // A report after rewinding still names the quiz's statement.
  const failed = await run({ input: ["B\n"], unwind: true, writeErrors: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ERRNO.IO] });
  assert.equal(failed.status, 101);
  assert.equal(reportAddresses(failed.err).length, 2);
});
