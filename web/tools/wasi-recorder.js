import { hashSource } from './single-file.js';

// Runs in a page before its own scripts, with the WASI errno EIO, for tests of a page that
// takes no hooks, such as the single file: window.quorbelWasi keeps a copy of what the module
// writes to each fd, read at its fd_write import, and fails standard output's writes with EIO
// while failStdout is set.
export function installWasiRecorder({ EIO }) {
  const chunks = { 1: [], 2: [] };
  const recorder = {
    failStdout: false,
    // What fd got, one character a byte.
    text(fd) {
      return chunks[fd].map((bytes) => String.fromCharCode(...bytes)).join('');
    },
    clear() {
      chunks[1] = [];
      chunks[2] = [];
    },
  };
  window.quorbelWasi = recorder;
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = async (source, imports) => {
    let memory = null;
    const wasi = imports?.wasi_snapshot_preview1;
    if (wasi?.fd_write) {
      const write = wasi.fd_write;
      imports = {
        ...imports,
        wasi_snapshot_preview1: {
          ...wasi,
          fd_write(fd, iovs, count, written) {
            if (fd === 1 && recorder.failStdout) return EIO;
            const view = new DataView(memory.buffer);
            for (let i = 0; i < count; i++) {
              const address = view.getUint32(iovs + 8 * i, true);
              const length = view.getUint32(iovs + 8 * i + 4, true);
              chunks[fd]?.push(new Uint8Array(memory.buffer, address, length).slice());
            }
            return write(fd, iovs, count, written);
          },
        },
      };
    }
    const result = await instantiate(source, imports);
    memory = (result.instance ?? result).exports.memory;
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
