// The console's side of standard input, as a terminal in canonical mode keeps it: keys are
// echoed and gathered into a line that Backspace edits, and Enter hands the line over with
// "\n". The program itself never echoes.

const encoder = new TextEncoder();

// Escape sequences (arrows, function keys) and control keys that a line does not keep.
/* eslint-disable no-control-regex */
const ESCAPE_SEQUENCE = /\x1b(?:\[[0-?]*[ -/]*[@-~]|O.|[^[O])?/gu;
const IGNORED_CONTROL = /[\x00-\x08\x0b\x0c\x0e-\x1f]/u;
/* eslint-enable no-control-regex */
// The most echo in one call: the terminal takes each call whole before the page's next turn.
export const ECHO_BATCH = 1024;

export class LineDiscipline {
  // echo(text) shows text on the terminal, once for each input() or ECHO_BATCH characters.
  constructor(echo) {
    this.echo = echo;
    this.line = []; // The line being typed, one code point an element.
    this.ready = []; // Lines handed over, encoded when read: '' for an end.
    this.next = 0; // The first of them not yet read.
    this.waiting = null; // Resolves the promise of wait() once something is ready.
  }

  // Takes typed or pasted text as the terminal gives it: Enter as CR, Backspace as DEL
  // (or BS), Ctrl+D as EOT. A CR LF pair is one Enter.
  input(data) {
    let echoed = '';
    let previous = '';
    for (const key of data.replace(ESCAPE_SEQUENCE, '')) {
      if (key === '\r' || (key === '\n' && previous !== '\r')) {
        echoed += '\r\n';
        this.line.push('\n');
        this.handOver();
      } else if (key === '\x7f' || key === '\b') {
        if (this.line.length > 0) {
          this.line.pop();
          echoed += '\b \b';
        }
      } else if (key === '\x04') {
        // At the start of a line an end of input, a read of no bytes; within a line it
        // hands the line over as it stands, without a line end.
        this.handOver();
      } else if (key !== '\n' && !IGNORED_CONTROL.test(key)) {
        echoed += key;
        this.line.push(key);
      }
      previous = key;
      if (echoed.length >= ECHO_BATCH) {
        this.echo(echoed);
        echoed = '';
      }
    }
    if (echoed !== '') this.echo(echoed);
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
