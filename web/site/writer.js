// Everything the terminal shows, in order: the program's output, the echo and erasures. The
// terminal holds at most HIGH_WATER characters not yet drawn, so that a long paste never
// overflows it and the page keeps answering while the echo catches up.
const HIGH_WATER = 1 << 20;
const CHUNK = 1 << 18;

export class TerminalWriter {
  constructor(terminal) {
    this.terminal = terminal;
    this.queue = []; // Text, bytes, or a number of characters to erase.
    this.head = 0; // The first of them not yet given to the terminal.
    this.pending = 0; // Given and not yet drawn.
  }

  // Shows text, a string or UTF-8 bytes.
  write(data) {
    if (data.length > 0) this.enqueue(data);
  }

  // Takes the last `count` characters shown off the screen, however they wrapped and
  // however wide they are; not above the top of the screen.
  erase(count) {
    if (count > 0) this.enqueue(count);
  }

  enqueue(item) {
    this.queue.push(item);
    this.pump();
  }

  pump() {
    while (this.head < this.queue.length) {
      const item = this.queue[this.head];
      if (typeof item === 'number') {
        if (this.pending > 0) return; // Worked out from the screen once all before it is on it.
        this.take();
        this.send(this.erasure(item));
      } else {
        if (this.pending >= HIGH_WATER) return;
        if (item.length > CHUNK) {
          this.queue[this.head] = item.slice(CHUNK);
          this.send(item.slice(0, CHUNK));
        } else {
          this.take();
          this.send(item);
        }
      }
    }
  }

  take() {
    this.queue[this.head++] = null;
    if (this.head === this.queue.length) {
      this.queue = [];
      this.head = 0;
    }
  }

  send(data) {
    this.pending += data.length;
    this.terminal.write(data, () => {
      this.pending -= data.length;
      this.pump();
    });
  }

  // The cursor's move back over `count` characters and the erasure of all from there on.
  erasure(count) {
    const buffer = this.terminal.buffer.active;
    const cols = this.terminal.cols;
    const top = buffer.baseY;
    let y = top + buffer.cursorY;
    let x = Math.min(buffer.cursorX, cols);
    for (let i = 0; i < count; i++) {
      if (x === 0) {
        if (y === top || !buffer.getLine(y)?.isWrapped) break;
        y--;
        x = cols;
        // The cell a wide character left empty when it went on to the next row.
        const last = buffer.getLine(y)?.getCell(cols - 1);
        if (last && last.getChars() === '' && last.getWidth() === 1) x--;
      }
      x--;
      // The second half of a wide character: its first half is one cell further back.
      if (x > 0 && buffer.getLine(y)?.getCell(x)?.getWidth() === 0) x--;
    }
    // Erased with ECH, not ED, on the row the cursor stays on: ED at its start would also
    // mark it as no longer wrapped, and the next erasure could not go back over the wrap.
    const row = y - top + 1;
    const below = row < this.terminal.rows ? `\x1b[${row + 1};1H\x1b[J` : '';
    return `\x1b[${row};${x + 1}H\x1b[${cols - x}X${below}\x1b[${row};${x + 1}H`;
  }
}
