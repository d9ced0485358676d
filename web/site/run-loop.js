// Runs the module behind the terminal, shows how it ended, and runs it again at "Start again".
import { LineDiscipline } from './line-discipline.js';
import { runAsyncified } from './asyncify.js';
import { wasiImports } from './wasi.js';
import { moduleImports } from './return-addresses.js';

// Runs the compiled module once over the page's WASI shim and resolves to its exit status.
// input: a LineDiscipline for fd 0; write(fd, bytes) -> errno for fd 1 and 2; moduleBytes,
// the module's, for the report's addresses where the engine gives no code offsets.
export function runModule(module, { input, write, moduleBytes }) {
  return runAsyncified(module, (host) =>
    moduleImports(wasiImports(host, { input, write }), host.memory, { moduleBytes }),
  );
}

// wasm: a promise of { module, bytes }, the compiled module and its bytes; terminal: an
// xterm.js Terminal; end, status and again: the footer, its text and its button.
// write(fd, bytes) -> errno, when given, sees every write of the program first and makes
// it fail with an errno other than 0.
export function runLoop({ wasm, terminal, end, status, again, write: hook }) {
  // Standard output and standard error both go to the terminal, as text.
  function write(fd, bytes) {
    const errno = hook?.(fd, bytes) ?? 0;
    if (errno === 0) terminal.write(bytes);
    return errno;
  }

  async function start() {
    end.hidden = true;
    terminal.write('\x1bc'); // A full reset, after whatever the last run wrote.
    terminal.focus();
    const input = new LineDiscipline((text) => terminal.write(text));
    const typing = terminal.onData((data) => input.input(data));
    try {
      const { module, bytes } = await wasm;
      const code = await runModule(module, { input, write, moduleBytes: bytes });
      status.textContent = `exit status ${code}`;
    } catch (error) {
      status.textContent = `stopped: ${error.message}`;
    } finally {
      typing.dispose();
    }
    end.hidden = false;
    again.focus();
  }

  again.addEventListener('click', start);
  start();
}
