import { hashSource } from './single-file.js';

// Runs in a page before its own scripts, with the WASI errno EIO; the page itself is left as
// it ships. window.quorbelWasi keeps a copy of what the module writes to fd 1 and 2 and of
// what it reads from fd 0, taken at its fd_write and fd_read imports; fails standard output's
// writes with EIO while failStdout is set, without the page seeing them; and collects the
// page's policy violations.
export function installWasiRecorder({ EIO }) {
  const chunks = { 0: [], 1: [], 2: [] };
  let order = []; // [fd, bytes] of every write and read, as they came.
  const keep = (fd, parts) => {
    for (const bytes of parts) {
      chunks[fd].push(bytes);
      order.push([fd, bytes]);
    }
  };
  const asText = (list) => {
    let text = '';
    for (const bytes of list) {
      for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
    }
    return text;
  };
  const recorder = {
    failStdout: false,
    violations: [],
    reads: 0, // Reads of fd 0 that returned, an end of input among them.
    // How many bytes fd got.
    count(fd) {
      return chunks[fd].reduce((sum, bytes) => sum + bytes.length, 0);
    },
    // What fd got, one character a byte.
    text(fd) {
      return asText(chunks[fd]);
    },
    // What was written and read, in order, as UTF-8 text: a console's record of the run.
    transcript() {
      const decoder = new TextDecoder();
      return order.map(([, bytes]) => decoder.decode(bytes, { stream: true })).join('') + decoder.decode();
    },
    clear() {
      for (const fd of [0, 1, 2]) chunks[fd] = [];
      order = [];
      recorder.reads = 0;
    },
  };
  window.quorbelWasi = recorder;
  document.addEventListener('securitypolicyviolation', (event) => {
    recorder.violations.push(`${event.effectiveDirective} ${event.blockedURI}`);
  });
  const UNWINDING = 1; // The module's Asyncify state while a read waits: nothing was read yet.
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = async (source, imports) => {
    let exports = null;
    const wasi = imports?.wasi_snapshot_preview1;
    // The bytes of `count` iovecs at `iovs`, `total` of them in all.
    const gather = (iovs, count, total) => {
      const view = new DataView(exports.memory.buffer);
      const parts = [];
      for (let i = 0; i < count && total > 0; i++) {
        const address = view.getUint32(iovs + 8 * i, true);
        const length = Math.min(view.getUint32(iovs + 8 * i + 4, true), total);
        parts.push(new Uint8Array(exports.memory.buffer, address, length).slice());
        total -= length;
      }
      return parts;
    };
    if (wasi?.fd_write) {
      const { fd_write: write, fd_read: read } = wasi;
      imports = {
        ...imports,
        wasi_snapshot_preview1: {
          ...wasi,
          fd_write(fd, iovs, count, written) {
            if (fd === 1 && recorder.failStdout) return EIO;
            const errno = write(fd, iovs, count, written);
            if (errno === 0 && fd in chunks) keep(fd, gather(iovs, count, new DataView(exports.memory.buffer).getUint32(written, true)));
            return errno;
          },
          fd_read(fd, iovs, count, done) {
            const errno = read(fd, iovs, count, done);
            if (errno === 0 && fd === 0 && exports.asyncify_get_state?.() !== UNWINDING) {
              recorder.reads++;
              keep(0, gather(iovs, count, new DataView(exports.memory.buffer).getUint32(done, true)));
            }
            return errno;
          },
        },
      };
    }
    const result = await instantiate(source, imports);
    exports = (result.instance ?? result).exports;
    return result;
  };
}

// `html`, a page with a Content-Security-Policy, with installWasiRecorder run first by an
// inline script that the policy allows by its hash: for engines whose driver runs no script
// before a page's own from a file.
export function withWasiRecorder(html, { EIO }) {
  const script = `(${installWasiRecorder})(${JSON.stringify({ EIO })});`;
  const withPolicy = html.replace(/(<meta http-equiv="Content-Security-Policy"\s+content="[^"]*script-src )/, `$1${hashSource(script)} `);
  if (withPolicy === html) throw new Error('the page has no script-src to allow the recorder');
  return withPolicy.replace(/(<meta http-equiv="Content-Security-Policy"[^>]*>)/, `$1\n<script>${script}</script>`);
}
