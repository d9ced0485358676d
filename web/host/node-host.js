// The node host's script, which build-web/quorbel (web/host/quorbel.sh) starts node
// on: runs build-web/quorbel.wasm, a WASI preview 1 command, with this process's
// standard input, output and error, and exits with the module's status (the host
// contract: web/README.md). Reads block in node itself, so Asyncify's instrumentation
// stays idle here. Its arguments are what the launcher found before node started:
// "stdin-closed", "stdout-closed", "stderr-closed" and "sighup-ignored".
//
// It uses the global process, not node:process, whose import reads process.stdin,
// which reopens a terminal for reads that do not block.
import { closeSync, readFileSync, writeSync } from "node:fs";
import { WASI } from "node:wasi";

import { moduleImports } from "#site/return-addresses.js";
import { ERRNO } from "#site/wasi-abi.js";

const told = new Set(process.argv.slice(2));
const closed = ["stdin-closed", "stdout-closed", "stderr-closed"].flatMap((word, fd) =>
  told.has(word) ? [fd] : [],
);
// Node would end on SIGHUP, which the process was started with ignored.
if (told.has("sighup-ignored")) process.on("SIGHUP", () => {});

const wasi = new WASI({
  version: "preview1",
  args: ["quorbel"],
  env: {},
  returnOnExit: true,
  stdin: 0,
  stdout: 1,
  stderr: 2,
});
// A stream that was closed, which node reopened as /dev/null, is a bad descriptor
// to every call on it, as it would be natively. The module reads only through this
// script's own function: node 20's fd_read called straight from the module, with a
// full GC during the read, leaves a frame stale that the report's stack trace crashes on.
const calls = { ...wasi.wasiImport };
for (const call of ["fd_read", "fd_write", "fd_fdstat_get", "fd_seek", "fd_close"]) {
  const real = wasi.wasiImport[call];
  calls[call] = (fd, ...rest) => (closed.includes(fd) ? ERRNO.BADF : real(fd, ...rest));
}

let instance;
try {
  const moduleBytes = readFileSync(new URL("quorbel.wasm", import.meta.url));
  const module = new WebAssembly.Module(moduleBytes);
  instance = new WebAssembly.Instance(
    module,
    moduleImports(calls, () => instance.exports.memory, { moduleBytes }),
  );
} catch (error) {
  const why = String(error?.message ?? error).replace(/\s+/g, " ");
  if (!closed.includes(2)) writeSync(2, `quorbel: cannot start quorbel.wasm: ${why}\n`);
  process.exit(70);
}
const status = wasi.start(instance);
// Node restores each standard stream's terminal settings at exit, and aborts where
// a terminal hung up and refuses them; nothing here changed them, so none is left.
for (const fd of [0, 1, 2]) {
  try {
    closeSync(fd);
  } catch {
    // Already closed.
  }
}
process.exit(status);
