// The page: the quiz's module behind a terminal that fills the window, the exit status under
// it when the program ends, and a button that starts a fresh run.
import { Terminal } from './xterm/xterm.js';
import { FitAddon } from './xterm/addon-fit.js';
import { LineDiscipline } from './line-discipline.js';
import { run } from './wasi.js';
import { returnAddressImports } from './return-addresses.js';

// Set only by the browser tests, before the page loads: write(fd, bytes) sees every write
// and returns a WASI errno to make it fail.
const testHooks = globalThis.quorbelTest;

const container = document.getElementById('terminal');
const end = document.getElementById('end');
const status = document.getElementById('status');
const again = document.getElementById('again');
const help = document.getElementById('help');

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
const terminal = new Terminal({ screenReaderMode: true, cursorBlink: true, scrollback: 5000 });
const fit = new FitAddon();
terminal.loadAddon(fit);
terminal.open(container);
fit.fit();
new ResizeObserver(() => fit.fit()).observe(container);
terminal.focus();

// The module's bytes: in the page itself, base64 in a data block, when it is the single file;
// else quorbel.wasm beside it.
async function moduleBytes() {
  const embedded = document.getElementById('quorbel-wasm');
  if (embedded !== null) return Uint8Array.from(atob(embedded.textContent), (c) => c.charCodeAt(0));
  const response = await fetch('quorbel.wasm');
  if (!response.ok) throw new Error(`quorbel.wasm: ${response.status} ${response.statusText}`);
  return response.arrayBuffer();
}

// Shows the page's text on what stopped the quiz, its part on `cause` alone.
function explain(cause, detail) {
  for (const part of help.querySelectorAll('[data-for]')) {
    part.hidden = part.dataset.for !== cause && part.dataset.for !== 'known';
  }
  document.getElementById('help-detail').textContent = detail;
  help.dataset.cause = cause;
  help.hidden = false;
}

// A refusal by a policy reads so in every engine's message: Content Security Policy, CSP or
// 'wasm-unsafe-eval'.
const REFUSED = /content.security|\bCSP\b|unsafe-eval/i;
// The compiled module, or a rejection that has explained what stopped it.
const module = moduleBytes().then(
  (bytes) =>
    WebAssembly.compile(bytes).catch((error) => {
      explain(REFUSED.test(error.message) ? 'policy' : 'module', error.message);
      throw error;
    }),
  (error) => {
    explain('module', error.message);
    throw error;
  },
);

// Standard output and standard error both go to the terminal, as text.
function write(fd, bytes) {
  const errno = testHooks?.write?.(fd, bytes) ?? 0;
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
    const moreImports = (memory) => ({ quorbel: returnAddressImports(memory) });
    const compiled = await module;
    help.hidden = true;
    const code = await run(compiled, { input, write, moreImports });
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
