// The page: the quiz's module behind a terminal that fills the window, how the program ended
// under it, and a button that starts a fresh run; the text size above it and, for touch
// screens, a key row under it. Importing it does nothing.
import { moduleLoader } from './load-module.js';
import { openTerminal } from './terminal-view.js';
import { runLoop } from './run-loop.js';
import { attachKeyboard } from './keyboard.js';
import { TerminalWriter } from './writer.js';
import { Transcript } from './transcript.js';
import { attachKeyRow, attachTextSize, attachTouchScroll } from './controls.js';
import { attachFocusNotice } from './focus-notice.js';

// Starts the page in `document` (#terminal, #transcript, #end, #outcome, #status, #again,
// #keys, #smaller, #larger, #help) and returns its terminal. hooks: as runLoop's, for tests.
export function mount(document, hooks = {}) {
  const element = (id) => document.getElementById(id);
  const wasm = moduleLoader(document);
  const container = element('terminal');
  const { terminal, refit } = openTerminal(container);
  attachTextSize(element('smaller'), element('larger'), terminal, refit);
  const [end, outcome, status, again] = ['end', 'outcome', 'status', 'again'].map(element);
  const writer = new TerminalWriter(terminal);
  const transcript = new Transcript(element('transcript'));
  const sink = runLoop({ wasm, terminal, writer, transcript, end, outcome, status, again, hooks });
  attachKeyboard(container, terminal.textarea, sink, () => terminal.hasSelection());
  attachKeyRow(element('keys'), sink);
  attachTouchScroll(container, terminal);
  attachFocusNotice(document);
  return terminal;
}
