// The page: the quiz's module behind a terminal that fills the window, the exit status under
// it when the program ends, and a button that starts a fresh run. Importing it does nothing.
import { loadModule } from './load-module.js';
import { openTerminal } from './terminal-view.js';
import { runLoop } from './run-loop.js';

// Starts the page in `document`, whose elements #terminal, #end, #status, #again and #help
// it uses.
// hooks.write(fd, bytes) -> errno, for tests: sees every write and makes it fail with an errno.
export function mount(document, hooks = {}) {
  const element = (id) => document.getElementById(id);
  const wasm = loadModule(document);
  const terminal = openTerminal(element('terminal'));
  const [end, status, again] = ['end', 'status', 'again'].map(element);
  runLoop({ wasm, terminal, end, status, again, write: hooks.write });
}
