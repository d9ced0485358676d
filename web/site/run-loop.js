// Runs the module behind the terminal, shows how it ended, and runs it again at "Start again".
// While a run is in progress, leaving the page asks first; after its end the score stays
// until Start again is chosen, which no stray key does.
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

// wasm() -> a promise of { module, bytes }, asked at each start; writer, transcript: where
// output goes; end, outcome, status, again: the footer. hooks.write(fd, bytes) -> errno sees
// each write (non-zero fails it), hooks.read(bytes) each read. Returns the sink typing feeds:
// input(text), paste(text).
export function runLoop({ wasm, terminal, writer, transcript, end, outcome, status, again, hooks = {} }) {
  let input = null; // The run's line discipline; between runs nothing takes what is typed.

  // Standard output and standard error both go to the terminal, as text, and to the
  // transcript.
  function write(fd, bytes) {
    const errno = hooks.write?.(fd, bytes) ?? 0;
    if (errno === 0) {
      writer.write(bytes);
      transcript.write(bytes);
    }
    return errno;
  }

  async function start() {
    end.hidden = true;
    writer.write('\x1bc'); // A full reset, after whatever the last run wrote.
    transcript.clear();
    terminal.focus();
    input = new LineDiscipline(
      (text) => writer.write(text),
      (count) => writer.erase(count),
    );
    if (hooks.read) {
      const read = input.read.bind(input);
      input.read = (capacity) => {
        const bytes = read(capacity);
        hooks.read(bytes);
        return bytes;
      };
    }
    try {
      const { module, bytes } = await wasm();
      const code = await runModule(module, { input, write, moduleBytes: bytes });
      outcome.textContent = code === 0 ? 'The quiz has ended.' : 'The quiz stopped on an error.';
      status.textContent = `exit status ${code}`;
      end.hidden = false;
      // Focus stays where it was, so that a stray key cannot start a new run: Tab reaches
      // the button.
    } catch (error) {
      outcome.textContent = 'The quiz could not start.';
      status.textContent = `stopped: ${error.message}`;
      end.hidden = false;
      again.focus(); // No score to keep: the one thing left to do.
    }
    input = null;
  }

  again.addEventListener('click', start);
  window.addEventListener('beforeunload', (event) => {
    if (input !== null) event.preventDefault();
  });
  start();
  return {
    input(text) {
      terminal.scrollToBottom();
      input?.input(text);
    },
    paste(text) {
      terminal.scrollToBottom();
      input?.paste(text);
    },
  };
}
