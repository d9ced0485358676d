// The console as the page's own text: the program's output as lines of a log, and after them
// the line being typed with its cursor and the answer field. Lines wrap at word boundaries at
// any width; what is typed is shown exactly as it will be read, control characters as ^X.
import { visible } from './line-discipline.js';

// Scroll-back: at most KEPT_LINES lines and KEPT_UNITS UTF-16 units in all, the oldest
// dropped first. 2,000 lines are fifteen whole runs or a long flood of "try again"; beyond
// that a reflow on resize and the page's memory would grow with no use to anyone.
const KEPT_LINES = 2000;
const KEPT_UNITS = 1 << 20;
// How long after a wheel turn, a touch or a press on the scroll bar a scroll is the student's.
const USER_SCROLL_MS = 1000;
// A line longer than this shows its last SHOWN_UNITS units after an ellipsis.
const SHOWN_UNITS = 1 << 16;

// The last SHOWN_UNITS units of `text`, never starting on the second half of a pair.
function tail(text) {
  if (text.length <= SHOWN_UNITS) return text;
  const last = text.slice(-SHOWN_UNITS);
  return /^[\udc00-\udfff]/.test(last) ? last.slice(1) : last;
}

// `text`, or "…" and its tail when it is too long to lay out.
const clipped = (text) => (text.length <= SHOWN_UNITS ? text : `…${tail(text)}`);

// How much of `text` (raw, as typed) is shown, controls made visible.
function shown(text) {
  return visible(clipped(text));
}

// The pixels of one line, and of one PageUp: a screenful less one line, as terminals do.
const lineOf = (scroller) => parseFloat(getComputedStyle(scroller).lineHeight) || 16;
const pageOf = (scroller) => Math.max(scroller.clientHeight - lineOf(scroller), lineOf(scroller));

export class ConsoleView {
  // root: the scrolling console, holding log (role="log"), partial (output after the last
  // line end), typed (the echo of the line being typed), composing (an IME's text in the
  // making) and field, the answer's textarea.
  constructor({ root, log, partial, typed, composing, field }) {
    Object.assign(this, { root, log, partial, typed, composing, field });
    this.decoder = new TextDecoder();
    this.carriage = false; // Output ended on a CR whose LF may come with the next write.
    this.line = ''; // The line being typed, raw.
    this.units = 0; // UTF-16 units in the log.
    this.following = true; // Whether the view keeps to its end as lines come.
    this.frame = 0;
    // A scroll back by the student stops the following; one to the end starts it again. A
    // scroll not of the student's (the view's own, a browser's to the caret) is neither.
    this.touched = -Infinity; // When the student last used wheel, finger or scroll bar.
    const touch = () => {
      this.touched = performance.now();
    };
    for (const type of ['wheel', 'touchmove', 'pointerdown']) root.addEventListener(type, touch, { passive: true });
    root.addEventListener('scroll', () => {
      if (this.atEnd()) this.following = true;
      else if (performance.now() - this.touched < USER_SCROLL_MS) this.following = false;
    });
    new ResizeObserver(() => this.changed()).observe(root);
    field.addEventListener('focus', () => this.answerFocus(true));
    field.addEventListener('blur', () => this.answerFocus(false));
    this.answerFocus(document.activeElement === field);
  }

  // The one place that learns whether the answer field has focus: the cursor is solid while
  // it has, hollow while it has not.
  answerFocus(focused) {
    this.root.classList.toggle('answering', focused);
  }

  // Gives the answer focus, without moving the view.
  focus() {
    this.field.focus({ preventScroll: true });
  }

  // Shows bytes the program wrote: each CR LF (or lone LF) ends a line of the log; a
  // character split between writes is shown whole once its last byte comes.
  write(bytes) {
    let text = this.decoder.decode(bytes, { stream: true });
    if (text === '') return;
    if (this.carriage) text = `\r${text}`;
    this.carriage = text.endsWith('\r');
    if (this.carriage) text = text.slice(0, -1);
    const lines = text.split(/\r?\n/);
    const last = lines.pop();
    for (const line of lines) this.commit(this.partial.data + line.replace(/\r/g, ''));
    if (last !== '') this.partial.data += last.replace(/\r/g, '');
    this.changed();
  }

  // Shows what joins the line being typed; "\r\n" ends it, and it joins the log.
  echo(text) {
    if (text === '') return;
    const lines = text.split('\r\n');
    const last = lines.pop();
    for (const line of lines) {
      this.commit(this.partial.data + shown(this.line + line));
      this.line = '';
    }
    this.line += last;
    this.showLine();
  }

  // Takes the last `count` UTF-16 units off the line being typed, never more than it holds.
  erase(count) {
    if (count <= 0 || this.line === '') return;
    this.line = this.line.slice(0, Math.max(0, this.line.length - count));
    this.showLine();
  }

  // An IME's text while it is composed, shown at the cursor; '' once it is done.
  compose(text) {
    this.composing.textContent = text;
  }

  // Empties the view for a fresh run.
  clear() {
    this.log.replaceChildren();
    this.partial.data = '';
    this.line = '';
    this.units = 0;
    this.decoder = new TextDecoder();
    this.carriage = false;
    this.compose('');
    this.showLine();
    this.reveal();
  }

  // Brings the line being typed into view and keeps to it as lines come.
  reveal() {
    this.following = true;
    this.changed();
  }

  // Scrolls back or on: 'page' or 'line' by `direction` (-1 back, 1 on), or to an end.
  scroll(by, direction) {
    const root = this.root;
    if (by === 'end') root.scrollTop = direction < 0 ? 0 : root.scrollHeight;
    else root.scrollTop += direction * (by === 'page' ? pageOf(root) : lineOf(root));
    this.following = this.atEnd();
  }

  atEnd() {
    return this.root.scrollTop + this.root.clientHeight >= this.root.scrollHeight - 2;
  }

  // The text the field holds, the line typed so far: what assistive technology reads.
  fieldText() {
    return tail(this.line);
  }

  showLine() {
    this.typed.data = shown(this.line);
    this.syncField();
    this.changed();
  }

  // Puts the field back to the line typed so far, its caret at the end.
  syncField() {
    const text = this.fieldText();
    if (this.field.value !== text) this.field.value = text;
    this.field.setSelectionRange(text.length, text.length);
  }

  commit(text) {
    const item = document.createElement('div');
    item.textContent = clipped(text);
    this.log.append(item);
    this.units += item.textContent.length;
    this.partial.data = '';
    while (this.log.childElementCount > KEPT_LINES || (this.units > KEPT_UNITS && this.log.childElementCount > 1)) {
      this.units -= this.log.firstChild.textContent.length;
      this.log.firstChild.remove();
    }
  }

  // Keeps to the end at the next frame, where the view follows it.
  changed() {
    if (!this.following || this.frame !== 0) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      if (this.following) this.root.scrollTop = this.root.scrollHeight;
    });
  }
}
