// The page's controls beside the console: the key row for touch screens and the text size.
// A tap or click on either leaves focus where it was, so that the keyboard goes on feeding
// the answer; reached by Tab and pressed by a key, they keep focus as any button does.

// What each key of the key row sends, as the keyboard's keys would.
const KEY_ROW = { A: 'A', B: 'B', C: 'C', D: 'D', Backspace: '\x7f', Enter: '\r' };

// A pointer's press on `button` does not take focus from where it is.
function keepFocus(button) {
  button.addEventListener('pointerdown', (event) => event.preventDefault());
  button.addEventListener('mousedown', (event) => event.preventDefault());
}

// row: buttons with data-key of KEY_ROW's; sink.input(text) as the keyboard's. A held key
// types once.
export function attachKeyRow(row, sink) {
  for (const button of row.querySelectorAll('button[data-key]')) {
    keepFocus(button);
    button.addEventListener('click', () => sink.input(KEY_ROW[button.dataset.key]));
  }
  row.addEventListener('keydown', (event) => {
    if (event.repeat) event.preventDefault();
  });
}

// The console's text size: the browser's own, times a factor that smaller and larger step
// through, set as --text-scale on `target`. At either end of the steps its button is
// disabled, and focus, if it had it, goes to the other.
const FACTORS = [0.75, 0.875, 1, 1.25, 1.5, 2, 2.5];
export function attachTextSize(smaller, larger, target) {
  let step = FACTORS.indexOf(1);
  const apply = (by) => {
    step = Math.min(FACTORS.length - 1, Math.max(0, step + by));
    target.style.setProperty('--text-scale', String(FACTORS[step]));
    for (const [button, other, disabled] of [
      [smaller, larger, step === 0],
      [larger, smaller, step === FACTORS.length - 1],
    ]) {
      if (disabled && button.ownerDocument.activeElement === button) other.focus();
      button.disabled = disabled;
    }
  };
  for (const [button, by] of [
    [smaller, -1],
    [larger, 1],
  ]) {
    keepFocus(button);
    button.addEventListener('click', () => apply(by));
  }
  apply(0);
}
