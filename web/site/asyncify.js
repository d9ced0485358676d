// Runs the quiz's module, asyncified at its blocking imports, so that an import may wait on a
// promise without blocking the page: the stack is unwound into the module's Asyncify area and
// rewound once the promise settles. The only code that knows the module's Asyncify exports.
import { Exit } from './wasi-abi.js';

// The imports the module is asyncified for (web/CMakeLists.txt's asyncify-imports).
const BLOCKING = ['fd_read', 'poll_oneoff'];
const REWINDING = 2;
// How long the module runs on before the page gets a turn.
const SLICE_MS = 16;

// Resolves in a task of its own, after what the page had queued: input, rendering.
function nextTask() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

// Runs the compiled module once and resolves to its exit status, that of Exit. makeImports(host)
// gives the import object; within a blocking import, host.wait(promise) unwinds, and the
// import is made again with the same arguments once the promise settles.
export async function runAsyncified(module, makeImports) {
  let instance = null;
  let suspended = null; // While unwinding: the promise to wait on before rewinding.
  let sliceEnd = performance.now() + SLICE_MS;
  const exports = () => instance.exports;
  const host = {
    memory: () => exports().memory,
    get instance() {
      return instance;
    },
    wait(promise) {
      const data = exports().quorbel_asyncify_data();
      const header = new Uint32Array(exports().memory.buffer, data, 2);
      header[0] = data + 8;
      header[1] = data + exports().quorbel_asyncify_data_size();
      exports().asyncify_start_unwind(data);
      suspended = promise;
      return 0;
    },
    // Whether the module has had its slice and should wait(host.nextTurn()).
    turnDue: () => performance.now() > sliceEnd,
    nextTurn: nextTask,
  };
  const imports = makeImports(host);
  const wasi = { ...imports.wasi_snapshot_preview1 };
  for (const name of BLOCKING) {
    const call = wasi[name];
    wasi[name] = (...args) => {
      if (exports().asyncify_get_state() === REWINDING) exports().asyncify_stop_rewind();
      return call(...args);
    };
  }
  instance = await WebAssembly.instantiate(module, { ...imports, wasi_snapshot_preview1: wasi });
  for (;;) {
    let status = 0;
    try {
      exports()._start();
    } catch (error) {
      if (!(error instanceof Exit)) throw error;
      status = error.status;
    }
    if (suspended === null) return status;
    exports().asyncify_stop_unwind();
    await suspended;
    suspended = null;
    sliceEnd = performance.now() + SLICE_MS;
    exports().asyncify_start_rewind(exports().quorbel_asyncify_data());
  }
}
