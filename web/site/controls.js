// The page's controls beside the terminal: the key row for touch screens, the text size,
// and scrolling back by dragging on a touch screen.

// What each key of the key row sends, as the keyboard's keys would.
const KEY_ROW = { A: 'A', B: 'B', C: 'C', D: 'D', Backspace: '\x7f', Enter: '\r' };

// row: buttons with data-key of KEY_ROW's; sink.input(text) as the keyboard's. A held key
// types once.
export function attachKeyRow(row, sink) {
  for (const button of row.querySelectorAll('button[data-key]')) {
    button.addEventListener('click', () => sink.input(KEY_ROW[button.dataset.key]));
  }
  row.addEventListener('keydown', (event) => {
    if (event.repeat) event.preventDefault();
  });
}

// The terminal's font size: the browser's text size, times a factor of the page's own that
// the buttons smaller and larger step through.
const FACTORS = [0.75, 0.875, 1, 1.25, 1.5, 2, 2.5];
export function attachTextSize(smaller, larger, terminal, refit) {
  let step = FACTORS.indexOf(1);
  const apply = () => {
    const browserSize = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
    terminal.options.fontSize = Math.round(browserSize * (15 / 16) * FACTORS[step]);
    smaller.disabled = step === 0;
    larger.disabled = step === FACTORS.length - 1;
    refit();
  };
  smaller.addEventListener('click', () => {
    step = Math.max(0, step - 1);
    apply();
  });
  larger.addEventListener('click', () => {
    step = Math.min(FACTORS.length - 1, step + 1);
    apply();
  });
  apply();
}

// A one-finger drag on the terminal scrolls its lines, as a drag on a page scrolls it.
export function attachTouchScroll(element, terminal) {
  let lastY = null;
  let moved = 0; // Pixels dragged and not yet scrolled.
  element.addEventListener(
    'touchstart',
    (event) => {
      lastY = event.touches.length === 1 ? event.touches[0].clientY : null;
      moved = 0;
    },
    { passive: true },
  );
  element.addEventListener(
    'touchmove',
    (event) => {
      if (lastY === null || event.touches.length !== 1) return;
      event.preventDefault();
      const y = event.touches[0].clientY;
      moved += lastY - y;
      lastY = y;
      const rowHeight = element.querySelector('.xterm-screen').clientHeight / terminal.rows;
      const lines = Math.trunc(moved / rowHeight);
      if (lines !== 0) {
        terminal.scrollLines(lines);
        moved -= lines * rowHeight;
      }
    },
    { passive: false },
  );
  element.addEventListener('touchend', () => {
    lastY = null;
  });
}
