// The page: the quiz's module behind a console that fills the window, how the program ended
// under it, and a button that starts a fresh run; the text size above it and, for touch
// screens, a key row under it. Importing it does nothing.
import { loadModule } from './load-module.js';
import { ConsoleView } from './console-view.js';
import { runLoop } from './run-loop.js';
import { attachKeyboard } from './keyboard.js';
import { attachKeyRow, attachTextSize } from './controls.js';
import { attachFocusNotice } from './focus-notice.js';

// Starts the page in `document`: #console with #log, #partial, #typed, #composing and
// #answer; #end with #outcome, #status and #again; #keys, #smaller, #larger and #help.
export function mount(document) {
  const element = (id) => document.getElementById(id);
  const view = new ConsoleView({
    root: element('console'),
    log: element('log'),
    partial: element('partial').appendChild(document.createTextNode('')),
    typed: element('typed').appendChild(document.createTextNode('')),
    composing: element('composing'),
    field: element('answer'),
  });
  attachTextSize(element('smaller'), element('larger'), element('console'));
  const [end, outcome, status, again] = ['end', 'outcome', 'status', 'again'].map(element);
  const sink = runLoop({ load: () => loadModule(document), view, end, outcome, status, again });
  attachKeyboard(view, sink);
  attachKeyRow(element('keys'), sink);
  attachFocusNotice(document);
}
