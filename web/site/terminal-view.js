// The terminal that fills its container and follows its size, focused. Screen readers read
// the page's transcript rather than its rows; its cursor blinks unless less motion is asked.
import { Terminal } from './xterm/xterm.js';
import { FitAddon } from './xterm/addon-fit.js';

// The terminal sizes and colours itself with <style> elements, which the page's policy does
// not apply; their text is applied instead as style sheets of the document's own.
function adoptStyles(root) {
  const document = root.ownerDocument;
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

// An xterm.js Terminal opened in `container`, and refit(), which fits it to the container
// again after a change of its font.
export function openTerminal(container) {
  adoptStyles(container);
  const stillCursor = container.ownerDocument.defaultView.matchMedia('(prefers-reduced-motion: reduce)');
  const terminal = new Terminal({ cursorBlink: !stillCursor.matches, scrollback: 5000 });
  stillCursor.addEventListener('change', () => {
    terminal.options.cursorBlink = !stillCursor.matches;
  });
  const fit = new FitAddon();
  terminal.loadAddon(fit);
  terminal.open(container);
  fit.fit();
  new ResizeObserver(() => fit.fit()).observe(container);
  terminal.focus();
  return { terminal, refit: () => fit.fit() };
}
