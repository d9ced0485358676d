// The program's output as lines of text for screen readers: a log that holds each line
// the moment it is written and announces it, where the terminal only draws it.
const KEPT_LINES = 500;

export class Transcript {
  constructor(element) {
    this.element = element;
    this.decoder = new TextDecoder();
    this.partial = ''; // Written after the last line end.
  }

  // Takes bytes the program wrote; each whole line becomes an item of the log.
  write(bytes) {
    const lines = (this.partial + this.decoder.decode(bytes, { stream: true })).split('\r\n');
    this.partial = lines.pop();
    for (const line of lines) {
      const item = document.createElement('div');
      item.textContent = line === '' ? '\u00a0' : line;
      this.element.append(item);
    }
    while (this.element.childElementCount > KEPT_LINES) this.element.firstElementChild.remove();
  }

  clear() {
    this.element.replaceChildren();
    this.partial = '';
    this.decoder = new TextDecoder();
  }
}
