// Runs the module behind the console, shows how it ended, and runs it again at "Start again".
// Leaving the page asks first while answers are still to be given: not once the score is
// shown, not after the end. After the end the score stays until Start again is chosen.
import { LineDiscipline } from './line-discipline.js';
import { runAsyncified } from './asyncify.js';
import { wasiImports } from './wasi.js';
import { moduleImports } from './return-addresses.js';

// The line the result report begins with; once it is written no answer is left to give.
const SCORE_LINE = 'your score: \r\n';
// How long a shown status region waits before its text is set.
const ANNOUNCE_MS = 100;
// The longest time between the two presses of a double click.
const DOUBLE_CLICK_MS = 500;

// Runs the compiled module once over the page's WASI shim and resolves to its exit status.
// input: a LineDiscipline for fd 0; write(fd, bytes) -> errno for fd 1 and 2; moduleBytes,
// the module's, for the report's addresses where the engine gives no code offsets.
export function runModule(module, { input, write, moduleBytes }) {
  return runAsyncified(module, (host) =>
    moduleImports(wasiImports(host, { input, write }), host.memory, { moduleBytes }),
  );
}

// load(): a promise of { module, bytes }, asked again at Start again after it failed; view:
// the ConsoleView; end, outcome, status, again: the footer. Returns the sink typing feeds:
// input(text), paste(text), running().
export function runLoop({ load, view, end, outcome, status, again }) {
  let wasm = null;
  let input = null; // The run's line discipline; between runs nothing takes what is typed.
  let answering = false; // Whether answers are still to be given.
  let tail = ''; // The end of what fd 1 got, for SCORE_LINE across writes.
  let runs = 0;

  // Standard output and standard error both go to the console.
  function write(fd, bytes) {
    view.write(bytes);
    if (fd === 1 && answering) {
      tail = (tail + String.fromCharCode(...bytes.subarray(-SCORE_LINE.length))).slice(-SCORE_LINE.length);
      if (tail === SCORE_LINE) answering = false;
    }
    return 0;
  }

  async function start() {
    runs++;
    end.hidden = true;
    view.clear();
    view.focus();
    input = new LineDiscipline(
      (text) => view.echo(text),
      (count) => view.erase(count),
    );
    answering = true;
    tail = '';
    wasm ??= load();
    try {
      const { module, bytes } = await wasm;
      const code = await runModule(module, { input, write, moduleBytes: bytes });
      finish(code === 0 ? 'The quiz has ended.' : 'The quiz stopped on an error.', `exit status ${code}`);
      // Focus stays where it was, so that a stray key cannot start a new run: Tab reaches
      // the button.
    } catch (error) {
      wasm = null;
      finish('The quiz could not start.', `stopped: ${error.message}`);
      again.focus(); // No score to keep: the one thing left to do.
    } finally {
      answering = false;
      input = null;
    }
  }

  // The footer shown first and its text set a moment later, once its status region is in
  // the accessibility tree, so that the region announces the text.
  function finish(outcomeText, statusText) {
    const run = runs;
    outcome.textContent = '';
    status.textContent = '';
    end.hidden = false;
    setTimeout(() => {
      if (run !== runs) return; // Start again came first.
      outcome.textContent = outcomeText;
      status.textContent = statusText;
    }, ANNOUNCE_MS);
  }

  // Start again hides itself: the second press of a double click lands on what was under it,
  // and must neither take focus from the answer nor select text there.
  again.addEventListener('click', (event) => {
    if (event.detail > 0) {
      const armed = performance.now();
      const guard = (press) => {
        if (performance.now() - armed < DOUBLE_CLICK_MS) press.preventDefault();
        document.removeEventListener('mousedown', guard, true);
      };
      document.addEventListener('mousedown', guard, true);
    }
    start();
  });
  window.addEventListener('beforeunload', (event) => {
    if (answering) event.preventDefault();
  });
  start();
  const typed = (take) => (text) => {
    if (input === null) return;
    view.reveal();
    take(input, text);
  };
  return {
    input: typed((line, text) => line.input(text)),
    paste: typed((line, text) => line.paste(text)),
    running: () => input !== null,
  };
}
