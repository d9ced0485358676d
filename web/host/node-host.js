#!/usr/bin/env -S -u NODE_EXTRA_CA_CERTS node --no-warnings
// The node host, build-web/quorbel: runs build-web/quorbel.wasm, a WASI preview 1
// command, with this process's standard input, output and error, and exits with
// the module's status (the host contract: web/README.md). Reads block in node itself,
// so Asyncify's instrumentation stays idle here. Node reopens a closed standard
// stream as /dev/null, so a closed stream is not seen as one. It makes no TLS
// connection, so node starts without NODE_EXTRA_CA_CERTS: reading a bundle of
// certificates would take most of its start-up.
import { readFile } from "node:fs/promises";
import process from "node:process";
import { WASI } from "node:wasi";

import { moduleImports } from "#site/return-addresses.js";

const wasi = new WASI({
  version: "preview1",
  args: ["quorbel"],
  env: {},
  returnOnExit: true,
  stdin: 0,
  stdout: 1,
  stderr: 2,
});
const moduleBytes = await readFile(new URL("quorbel.wasm", import.meta.url));
const module = await WebAssembly.compile(moduleBytes);
const instance = await WebAssembly.instantiate(
  module,
  moduleImports(wasi.wasiImport, () => instance.exports.memory, { moduleBytes }),
);
process.exit(wasi.start(instance));
