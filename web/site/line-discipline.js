// The console's side of standard input, as a terminal in canonical mode keeps it: keys are
// echoed and gathered into a line that Backspace and Ctrl+U edit, and Enter hands the line
// over with "\n". The program itself never echoes.

const encoder = new TextEncoder();

/* eslint-disable no-control-regex */
// Escape sequences (arrows, function keys) that a typed line does not keep.
const ESCAPE_SEQUENCE = /\x1b(?:\[[0-?]*[ -/]*[@-~]|O.|[^[O])?/gu;
// C0, DEL and C1: never echoed as they are, but shown as ^X and M-^X.
const CONTROL = /[\x00-\x1f\x7f-\x9f]/u;
const CONTROLS = /[\x00-\x1f\x7f-\x9f]/gu;
const LINE_END = /\r\n?|\n/gu;
/* eslint-enable no-control-regex */
// A surrogate without its other half, which UTF-8 cannot hold: U+FFFD stands for it, on the
// screen and in what the program reads alike.
const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;
// The most echo in one call: a long paste is shown a batch at a time.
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

const wellFormed = (text) => text.replace(LONE_SURROGATE, '\ufffd');

// One user-perceived character: the browser's grapheme clusters where it has them, else a
// base with its marks, joiners, modifiers and tags, or a pair of regional indicators.
const graphemes = typeof Intl.Segmenter === 'function' ? new Intl.Segmenter('en', { granularity: 'grapheme' }) : null;
const EXTEND = String.raw`(?:[\p{M}\u200c\u{e0020}-\u{e007f}]|\p{Emoji_Modifier})*`;
const CLUSTER = new RegExp(
  String.raw`\p{Regional_Indicator}{2}|[^\p{M}]${EXTEND}(?:\u200d[^\p{M}]${EXTEND})*\u200d?|[^]`,
  'gu',
);

// The last user-perceived character of `text`, which is well formed.
export function lastCluster(text) {
  for (let size = 64; ; size *= 4) {
    const start = Math.max(0, text.length - size);
    const tail = text.slice(start);
    const last = graphemes ? graphemes.segment(tail).containing(tail.length - 1).segment : tail.match(CLUSTER).at(-1);
    // Whole unless it reaches back to a cut the window made.
    if (start === 0 || last.length < tail.length) return last;
  }
}

export class LineDiscipline {
  // echo(text) gives what joins the line as it joins it, and "\r\n" where the line is handed
  // over, once for each input() or ECHO_BATCH characters; erase(count) takes the last
  // `count` UTF-16 units of the line off it again. The line holds no lone surrogates.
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
    for (const key of wellFormed(data).replace(ESCAPE_SEQUENCE, '')) {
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
    text = wellFormed(text);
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
    if (text !== '') this.line.push(text);
    return text;
  }

  flush(echoed) {
    if (echoed !== '') this.echo(echoed);
    return '';
  }

  // Takes the last user-perceived character off the line; returns its length.
  rubOut() {
    let tail = '';
    for (let i = this.line.length - 1; i >= 0 && tail.length < 256; i--) tail = this.line[i] + tail;
    if (tail === '') return 0;
    const count = lastCluster(tail).length;
    for (let left = count; left > 0; ) {
      const piece = this.line.pop();
      if (piece.length > left) this.line.push(piece.slice(0, piece.length - left));
      left -= Math.min(left, piece.length);
    }
    return count;
  }

  // Takes the whole line; returns its length.
  kill() {
    const count = this.line.reduce((sum, piece) => sum + piece.length, 0);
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
