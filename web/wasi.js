// Runs the quiz's WebAssembly module, a WASI preview1 command, in the page: the WASI calls it
// imports, over a terminal, and Asyncify's unwind and rewind, so that a read waits for the
// person's Enter without blocking the page.

const ESUCCESS = 0;
const EBADF = 8;
const ENOSYS = 52;
const ESPIPE = 70;
const FILETYPE_CHARACTER_DEVICE = 2;
const RIGHTS_FD_READ = 1n << 1n;
const RIGHTS_FD_WRITE = 1n << 6n;
const ASYNCIFY_REWINDING = 2;
// How long the module runs on typed-ahead input before the page gets a turn.
const SLICE_MS = 16;

class Exit {
  constructor(status) {
    this.status = status;
  }
}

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

// Runs the compiled module once and resolves to its exit status.
// input: a LineDiscipline for fd 0; write(fd, bytes) puts out the bytes of fd 1 or 2 and
// returns a WASI errno, 0 when all were written; moreImports(memory) gives the imports
// beyond WASI, with a getter of the instance's memory.
export async function run(module, { input, write, moreImports }) {
  let instance = null;
  let suspended = null; // While unwinding: the promise to wait on before rewinding.
  let sliceEnd = performance.now() + SLICE_MS;
  const memory = () => instance.exports.memory;
  const view = () => new DataView(memory().buffer);
  const bytes = (address, length) => new Uint8Array(memory().buffer, address, length);
  const total = (buffers) => buffers.reduce((sum, buffer) => sum + buffer.length, 0);
  const iovecs = (address, count) =>
    Array.from({ length: count }, (_, i) => ({
      address: view().getUint32(address + 8 * i, true),
      length: view().getUint32(address + 8 * i + 4, true),
    }));

  // Unwinds the module's stack into its Asyncify area; run() rewinds it once promise settles.
  function suspend(promise) {
    const exports = instance.exports;
    const data = exports.quorbel_asyncify_data();
    const header = new Uint32Array(memory().buffer, data, 2);
    header[0] = data + 8;
    header[1] = data + exports.quorbel_asyncify_data_size();
    exports.asyncify_start_unwind(data);
    suspended = promise;
  }

  const wasi = {
    fd_read(fd, iovs, iovsLength, readPointer) {
      if (instance.exports.asyncify_get_state() === ASYNCIFY_REWINDING) {
        instance.exports.asyncify_stop_rewind();
      }
      if (fd !== 0) return EBADF;
      if (!input.hasInput() || performance.now() > sliceEnd) {
        suspend(input.hasInput() ? nextTask() : input.wait());
        return ESUCCESS;
      }
      const buffers = iovecs(iovs, iovsLength);
      const line = input.read(total(buffers));
      let done = 0;
      for (const buffer of buffers) {
        const part = line.subarray(done, done + buffer.length);
        bytes(buffer.address, part.length).set(part);
        done += part.length;
      }
      view().setUint32(readPointer, done, true);
      return ESUCCESS;
    },
    fd_write(fd, iovs, iovsLength, writtenPointer) {
      if (fd !== 1 && fd !== 2) return EBADF;
      const buffers = iovecs(iovs, iovsLength);
      const out = new Uint8Array(total(buffers));
      let done = 0;
      for (const buffer of buffers) {
        out.set(bytes(buffer.address, buffer.length), done);
        done += buffer.length;
      }
      const errno = write(fd, out);
      if (errno === ESUCCESS) view().setUint32(writtenPointer, out.length, true);
      return errno;
    },
    // Standard input, output and error are a terminal: a character device that cannot seek.
    fd_fdstat_get(fd, statPointer) {
      if (fd > 2) return EBADF;
      const stat = view();
      stat.setUint8(statPointer, FILETYPE_CHARACTER_DEVICE);
      stat.setUint16(statPointer + 2, 0, true);
      stat.setBigUint64(statPointer + 8, fd === 0 ? RIGHTS_FD_READ : RIGHTS_FD_WRITE, true);
      stat.setBigUint64(statPointer + 16, 0n, true);
      return ESUCCESS;
    },
    // The module waits here only after a read or write gave AGAIN, which these never give.
    poll_oneoff() {
      return ENOSYS;
    },
    fd_seek() {
      return ESPIPE;
    },
    fd_close() {
      return ESUCCESS;
    },
    proc_exit(status) {
      throw new Exit(status);
    },
  };

  instance = await WebAssembly.instantiate(module, {
    wasi_snapshot_preview1: wasi,
    ...moreImports(memory),
  });
  for (;;) {
    let status = 0;
    try {
      instance.exports._start();
    } catch (error) {
      if (!(error instanceof Exit)) throw error;
      status = error.status;
    }
    if (suspended === null) return status;
    instance.exports.asyncify_stop_unwind();
    await suspended;
    suspended = null;
    sliceEnd = performance.now() + SLICE_MS;
    instance.exports.asyncify_start_rewind(instance.exports.quorbel_asyncify_data());
  }
}
