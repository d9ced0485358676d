// The node host's script, which build-web/quorbel (web/host/quorbel.sh) starts node
// on: runs build-web/quorbel.wasm, a WASI preview 1 command, with this process's
// standard input, output and error, and exits with the module's status (the host
// contract: web/README.md). Reads block in node itself, so Asyncify's instrumentation
// stays idle here. Its arguments are what the launcher found before node started:
// "stdin-closed", "stdout-closed", "stderr-closed", "ignored=HEX", the mask of the
// signals it was started with ignored, and "stderr-on-3": standard error is descriptor
// 3, while node's own 2 goes nowhere.
//
// It uses the global process, not node:process, whose import reads process.stdin,
// which reopens a terminal for reads that do not block.
import { closeSync, fstatSync, openSync, readFileSync, writeSync } from "node:fs";
import inspector from "node:inspector";
import { constants } from "node:os";
import { WASI } from "node:wasi";

import { moduleImports } from "#site/return-addresses.js";
import { ERRNO } from "#site/wasi-abi.js";

const told = new Set(process.argv.slice(2));
const errorFd = told.has("stderr-on-3") ? 3 : 2;
const ignoredMask = BigInt(`0x${[...told].find((word) => word.startsWith("ignored="))?.slice(8) || 0}`);
const ignored = (signal) => ((ignoredMask >> BigInt(constants.signals[signal] - 1)) & 1n) === 1n;

// SIGUSR1 as natively: it ends the process, or stays ignored, and never starts the
// inspector. Node's own handler, which would, gives way to a listener, and removing
// that listener leaves the default.
const keep = () => {};
process.on("SIGUSR1", keep);
if (!ignored("SIGUSR1")) process.off("SIGUSR1", keep);
// An inspector started by a SIGUSR1 before the handler gave way is closed, and the
// signal then takes effect; checked again at each read and write, as node starts it
// on the signal's next interrupt of the script or the module.
function refuseInspector() {
  if (inspector.url() === undefined) return;
  inspector.close();
  if (!ignored("SIGUSR1")) process.kill(process.pid, "SIGUSR1");
}
refuseInspector();

// Every other signal the process was started with ignored stays so, as far as node
// lets a listener take it. Not these: SIGUSR1 above; SIGTTIN and SIGTTOU, where a
// listener would make a background read or write stop and start again for ever (see
// below); the faults that node handles natively; those node ignores, or that do nothing.
const notTaken = new Set([
  ...["SIGUSR1", "SIGTTIN", "SIGTTOU", "SIGKILL", "SIGSTOP"],
  ...["SIGSEGV", "SIGBUS", "SIGILL", "SIGFPE", "SIGTRAP", "SIGABRT", "SIGIOT"],
  ...["SIGPIPE", "SIGXFSZ", "SIGCHLD", "SIGCONT", "SIGWINCH", "SIGURG"],
]);
for (const signal of Object.keys(constants.signals)) {
  if (notTaken.has(signal) || !ignored(signal)) continue;
  try {
    process.on(signal, keep);
  } catch {
    // One node refuses to listen to keeps its default.
  }
}

// With SIGTTIN ignored, a read of the controlling terminal by a background job fails
// with EIO. A listener would make that read stop and start again for ever, so the
// read is not made: it fails here as it would, and SIGTTIN keeps its default.
const ttinIgnored = ignored("SIGTTIN");
const DEV_TTY = (5 << 8) | 0; // /dev/tty, the controlling terminal under another name.
function backgroundRead(fd) {
  try {
    const stat = readFileSync("/proc/self/stat", "latin1");
    const [, , pgrp, , tty, foreground] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const { rdev } = fstatSync(fd);
    return tty !== "0" && (rdev === Number(tty) || rdev === DEV_TTY) && pgrp !== foreground;
  } catch {
    return false;
  }
}

// Each standard stream node's WASI cannot start with, and the errno it refused it with:
// such a stream is /dev/null to node, and every call on it answers that errno, as a
// call on it would natively. A closed one is a bad descriptor.
const streams = [0, 1, errorFd];
const refusals = new Map();
for (const [fd, word] of ["stdin-closed", "stdout-closed", "stderr-closed"].entries())
  if (told.has(word)) refusals.set(fd, ERRNO.BADF);
const wasiOptions = (stdio) => ({
  version: "preview1",
  args: ["quorbel"],
  env: {},
  returnOnExit: true,
  stdin: stdio[0],
  stdout: stdio[1],
  stderr: stdio[2],
});
function startWasi() {
  try {
    return new WASI(wasiOptions(streams));
  } catch {
    const empty = openSync("/dev/null", "r+");
    const stdio = streams.map((fd, i) => {
      try {
        new WASI(wasiOptions(streams.map((other, j) => (j === i ? other : empty))));
        return fd;
      } catch (error) {
        refusals.set(i, Number.isInteger(error?.errno) ? error.errno : ERRNO.INVAL);
        return empty;
      }
    });
    return new WASI(wasiOptions(stdio));
  }
}

// Writes the host's own one line on standard error, unless it is closed.
function complain(line) {
  if (!refusals.has(2)) writeSync(errorFd, `quorbel: ${line}\n`);
}

let instance;
let wasi;
try {
  wasi = startWasi();
} catch (error) {
  complain(`cannot start WASI: ${String(error?.message ?? error).replace(/\s+/g, " ")}`);
  process.exit(70);
}
// The module reads only through this script's own function: node 20's fd_read called
// straight from the module, with a full GC during the read, leaves a frame stale that
// the report's stack trace crashes on.
const calls = { ...wasi.wasiImport };
for (const call of ["fd_read", "fd_write", "fd_fdstat_get", "fd_seek", "fd_close"]) {
  const real = wasi.wasiImport[call];
  calls[call] = (fd, ...rest) => {
    refuseInspector();
    if (refusals.has(fd)) return refusals.get(fd);
    if (call === "fd_read" && fd === 0 && ttinIgnored && backgroundRead(0)) return ERRNO.IO;
    return real(fd, ...rest);
  };
}

try {
  const moduleBytes = readFileSync(new URL("quorbel.wasm", import.meta.url));
  const module = new WebAssembly.Module(moduleBytes);
  instance = new WebAssembly.Instance(
    module,
    moduleImports(calls, () => instance.exports.memory, { moduleBytes }),
  );
} catch (error) {
  complain(`cannot start quorbel.wasm: ${String(error?.message ?? error).replace(/\s+/g, " ")}`);
  process.exit(70);
}
const status = wasi.start(instance);
refuseInspector();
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
