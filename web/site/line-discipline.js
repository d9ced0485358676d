// The console's side of standard input, as a terminal in canonical mode keeps it: keys are
// echoed and gathered into a line that Backspace and Ctrl+U edit, and Enter hands the line
// over with "\n". The program itself never echoes.

const encoder = new TextEncoder();

/* eslint-disable no-control-regex */
// Escape sequences (arrows, function keys) that a typed line does not keep.
const ESCAPE_SEQUENCE = /\x1b(?:\[[0-?]*[ -/]*[@-~]|O.|[^[O])?/gu;
// C0, DEL and C1: never echoed as they are, so that nothing typed drives the terminal.
const CONTROL = /[\x00-\x1f\x7f-\x9f]/u;
const CONTROLS = /[\x00-\x1f\x7f-\x9f]/gu;
const C1 = /[\x80-\x9f]/gu;
const LINE_END = /\r\n?|\n/gu;
/* eslint-enable no-control-regex */
// Without the u flag, as that would see each pair as the one code point it is.
const SURROGATE_PAIR = /[\ud800-\udbff][\udc00-\udfff]/g;
// The most echo in one call: the terminal takes each call whole before the page's next turn.
export const ECHO_BATCH = 1024;

// A control character as an echo shows it, ^[ for ESC, ^? for DEL, M-^[ for CSI (U+009B),
// as `stty echoctl` and `cat -v` do; other text as it is.
export function visible(text) {
  return text.replace(CONTROLS, (control) => {
    const code = control.charCodeAt(0);
    if (code === 0x7f) return '^?';
    return code < 0x20 ? `^${String.fromCharCode(code + 0x40)}` : `M-^${String.fromCharCode(code - 0x40)}`;
  });
}

// How many characters visible(text) shows.
function echoLength(text) {
  const pairs = text.match(SURROGATE_PAIR)?.length ?? 0;
  const controls = text.match(CONTROLS)?.length ?? 0;
  const c1 = text.match(C1)?.length ?? 0;
  return text.length - pairs + controls + 2 * c1;
}

export class LineDiscipline {
  // echo(text) shows text on the terminal, once for each input() or ECHO_BATCH characters;
  // erase(count) takes the last `count` characters shown off the screen.
  constructor(echo, erase) {
    this.echo = echo;
    this.erase = erase;
    this.line = []; // The line being typed, in pieces of text.
    this.ready = []; // Lines handed over, encoded when read: '' for an end.
    this.next = 0; // The first of them not yet read.
    this.waiting = null; // Resolves the promise of wait() once something is ready.
  }

  // Takes typed text and keys as a terminal's keyboard gives them: Enter as CR, Backspace as
  // DEL (or BS), Ctrl+D as EOT, Ctrl+U as NAK. A CR LF pair is one Enter. Escape sequences
  // and other control characters, Tab among them, add nothing.
  input(data) {
    let echoed = '';
    let previous = '';
    for (const key of data.replace(ESCAPE_SEQUENCE, '')) {
      if (key === '\r' || (key === '\n' && previous !== '\r')) {
        echoed += '\r\n';
        this.line.push('\n');
        this.handOver();
      } else if (key === '\x7f' || key === '\b' || key === '\x15') {
        echoed = this.flush(echoed);
        this.erase(key === '\x15' ? this.kill() : this.rubOut());
      } else if (key === '\x04') {
        // At the start of a line an end of input, a read of no bytes; within a line it
        // hands the line over as it stands, without a line end.
        this.handOver();
      } else if (!CONTROL.test(key)) {
        echoed += key;
        this.line.push(key);
      }
      previous = key;
      if (echoed.length >= ECHO_BATCH) echoed = this.flush(echoed);
    }
    this.flush(echoed);
  }

  // Takes pasted or dropped text as it is: only a line end (CR, LF or CR LF) means
  // anything; every other character, control characters too, goes into the line, echoed
  // visibly.
  paste(text) {
    let echoed = '';
    let start = 0;
    for (const end of text.matchAll(LINE_END)) {
      echoed = this.flush(echoed + this.keep(text.slice(start, end.index)) + '\r\n');
      this.line.push('\n');
      this.handOver();
      start = end.index + end[0].length;
    }
    this.flush(echoed + this.keep(text.slice(start)));
  }

  // Adds text to the line and returns its echo.
  keep(text) {
    if (text === '') return '';
    this.line.push(text);
    return visible(text);
  }

  flush(echoed) {
    if (echoed !== '') this.echo(echoed);
    return '';
  }

  // Takes the last character off the line; returns how many characters its echo was.
  rubOut() {
    while (this.line.length > 0 && this.line[this.line.length - 1] === '') this.line.pop();
    if (this.line.length === 0) return 0;
    const piece = this.line[this.line.length - 1];
    const cut = piece.length > 1 && /[\udc00-\udfff]/.test(piece.at(-1)) ? 2 : 1;
    this.line[this.line.length - 1] = piece.slice(0, -cut);
    return echoLength(piece.slice(-cut));
  }

  // Takes the whole line; returns how many characters its echo was.
  kill() {
    const count = this.line.reduce((sum, piece) => sum + echoLength(piece), 0);
    this.line = [];
    return count;
  }

  handOver() {
    this.ready.push(this.line.join(''));
    this.line = [];
    if (this.waiting) {
      this.waiting();
      this.waiting = null;
    }
  }

  // Whether read() has something to give, bytes or an end of input.
  hasInput() {
    return this.next < this.ready.length;
  }

  // Resolves once read() has something to give.
  wait() {
    if (this.hasInput()) return Promise.resolve();
    return new Promise((resolve) => {
      this.waiting = resolve;
    });
  }

  // As a read at a terminal: at most `capacity` bytes of one line, the rest kept for the next
  // read; no bytes for an end of input. Only when hasInput().
  read(capacity) {
    const ready = this.ready;
    if (typeof ready[this.next] === 'string') ready[this.next] = encoder.encode(ready[this.next]);
    const line = ready[this.next];
    if (line.length > capacity) {
      ready[this.next] = line.subarray(capacity);
      return line.subarray(0, capacity);
    }
    ready[this.next++] = null;
    if (this.next === ready.length) {
      this.ready = [];
      this.next = 0;
    }
    return line;
  }
}
