// The page: the quiz's module behind a terminal that fills the window, how the program ended
// under it, and a button that starts a fresh run. While a run is in progress, leaving the
// page asks first; after its end the score stays until Start again is chosen.
import { Terminal } from './xterm/xterm.js';
import { FitAddon } from './xterm/addon-fit.js';
import { LineDiscipline } from './line-discipline.js';
import { run } from './wasi.js';
import { returnAddressImports } from './return-addresses.js';
import { attachKeyboard } from './keyboard.js';
import { TerminalWriter } from './writer.js';
import { Transcript } from './transcript.js';
import { attachKeyRow, attachTextSize, attachTouchScroll } from './controls.js';

// Set only by the browser tests, before the page loads: write(fd, bytes) sees every write
// and returns a WASI errno to make it fail; read(bytes) sees what each read gives; the page
// sets terminal, for the tests to measure.
const testHooks = globalThis.quorbelTest;

const container = document.getElementById('terminal');
const end = document.getElementById('end');
const outcome = document.getElementById('outcome');
const status = document.getElementById('status');
const again = document.getElementById('again');
const transcript = new Transcript(document.getElementById('transcript'));

// The terminal sizes and colours itself with <style> elements, which the page's policy does
// not apply; their text is applied instead as style sheets of the document's own.
function adoptStyles(root) {
  const sheets = new Map(); // Each <style> element's sheet and the text it was given.
  new MutationObserver(() => {
    for (const element of root.querySelectorAll('style')) {
      if (!sheets.has(element)) {
        sheets.set(element, { sheet: new CSSStyleSheet(), text: null });
        document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheets.get(element).sheet];
      }
      const adopted = sheets.get(element);
      if (adopted.text !== element.textContent) {
        adopted.text = element.textContent;
        adopted.sheet.replaceSync(adopted.text);
      }
    }
  }).observe(root, { subtree: true, childList: true, characterData: true });
}

adoptStyles(container);
// Screen readers read the transcript, not the terminal's rows; the cursor blinks unless the
// person asked for less motion.
const stillCursor = matchMedia('(prefers-reduced-motion: reduce)');
const terminal = new Terminal({ cursorBlink: !stillCursor.matches, scrollback: 5000 });
stillCursor.addEventListener('change', () => {
  terminal.options.cursorBlink = !stillCursor.matches;
});
const fit = new FitAddon();
terminal.loadAddon(fit);
terminal.open(container);
const writer = new TerminalWriter(terminal);
if (testHooks) testHooks.terminal = terminal;
attachTextSize(document.getElementById('smaller'), document.getElementById('larger'), terminal, () => fit.fit());
new ResizeObserver(() => fit.fit()).observe(container);
terminal.focus();

// The line discipline of the run in progress takes what is typed; between runs nothing does.
let input = null;
const sink = {
  input(text) {
    terminal.scrollToBottom();
    input?.input(text);
  },
  paste(text) {
    terminal.scrollToBottom();
    input?.paste(text);
  },
};
attachKeyboard(container, terminal.textarea, sink, () => terminal.hasSelection());
attachKeyRow(document.getElementById('keys'), sink);
attachTouchScroll(container, terminal);
window.addEventListener('beforeunload', (event) => {
  if (input !== null) event.preventDefault();
});
again.addEventListener('keydown', (event) => {
  if (event.repeat) event.preventDefault();
});

const module = fetch('quorbel.wasm')
  .then((response) => {
    if (!response.ok) throw new Error(`quorbel.wasm: ${response.status} ${response.statusText}`);
    return response.arrayBuffer();
  })
  .then((bytes) => WebAssembly.compile(bytes));

// Standard output and standard error both go to the terminal, as text, and to the
// transcript.
function write(fd, bytes) {
  const errno = testHooks?.write?.(fd, bytes) ?? 0;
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
  if (testHooks?.read) {
    const read = input.read.bind(input);
    input.read = (capacity) => {
      const bytes = read(capacity);
      testHooks.read(bytes);
      return bytes;
    };
  }
  try {
    const moreImports = (memory) => ({ quorbel: returnAddressImports(memory) });
    const code = await run(await module, { input, write, moreImports });
    outcome.textContent = code === 0 ? 'The quiz has ended.' : 'The quiz stopped on an error.';
    status.textContent = `exit status ${code}`;
  } catch (error) {
    outcome.textContent = 'The quiz could not run.';
    status.textContent = `stopped: ${error.message}`;
  }
  input = null;
  // Focus stays where it was, so that a stray key cannot start a new run: Tab reaches the
  // button.
  end.hidden = false;
}

again.addEventListener('click', start);
start();
