// The answer field and the keys around it: every way of typing (keys, insertText, a
// composition, Android's keyCode 229, paste, drop) reaches the line exactly once. Tab moves
// focus as on any page; Ctrl/Cmd+V pastes, Ctrl/Cmd+C copies; the scroll-back keys scroll.

// Ctrl+key as a terminal's keyboard sends it: the line discipline's editing keys.
const CONTROL_KEYS = { d: '\x04', h: '\x7f', j: '\r', m: '\r', u: '\x15' };

// The scroll-back keys, by key and the modifier they need: how far, and which way.
function scrollKey(event) {
  if (event.altKey || event.metaKey) return null;
  const plain = !event.ctrlKey;
  const keys = {
    PageUp: plain && ['page', -1],
    PageDown: plain && ['page', 1],
    ArrowUp: plain && event.shiftKey && ['line', -1],
    ArrowDown: plain && event.shiftKey && ['line', 1],
    Home: event.ctrlKey && ['end', -1],
    End: event.ctrlKey && ['end', 1],
  };
  return keys[event.key] || null;
}

// Whether a key pressed elsewhere on the page is meant for the answer: text or an editing key,
// with no modifier that makes it a shortcut.
const forAnswer = (event) =>
  !event.ctrlKey && !event.metaKey && !event.altKey && ([...event.key].length === 1 || ['Enter', 'Backspace'].includes(event.key));

// view: the ConsoleView whose field is typed into; sink.input(text) takes typed text and keys
// as a terminal sends them, sink.paste(text) pasted or dropped text; sink.running() tells
// whether a run is in progress.
export function attachKeyboard(view, sink) {
  const { root, field } = view;
  const document = field.ownerDocument;
  let composing = false;

  // Text that landed in the field without a cancelable beforeinput, taken out of it.
  const take = (fallback = '') => {
    const before = view.fieldText();
    const now = field.value;
    const text = now.startsWith(before) ? now.slice(before.length) : fallback;
    view.syncField();
    if (text !== '') sink.input(text);
  };

  field.addEventListener('keydown', (event) => {
    if (event.isComposing || composing || event.keyCode === 229) return;
    const { key } = event;
    const control = event.ctrlKey && !event.altKey && !event.metaKey;
    const command = (event.ctrlKey || event.metaKey) && !event.altKey;
    const scroll = scrollKey(event);
    if (scroll) {
      event.preventDefault();
      view.scroll(...scroll);
    } else if (key === 'Enter') {
      event.preventDefault();
      // A held Enter is no answer: only its first press counts.
      if (!event.repeat) sink.input('\r');
    } else if (key === 'Backspace') {
      event.preventDefault();
      sink.input('\x7f');
    } else if (control && CONTROL_KEYS[key.toLowerCase()] !== undefined) {
      event.preventDefault();
      sink.input(CONTROL_KEYS[key.toLowerCase()]);
    } else if (command && key.toLowerCase() === 'c' && document.getSelection().isCollapsed) {
      event.preventDefault(); // Not an interrupt: the console's Ctrl+C is not the page's.
    } else if (['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End'].includes(key)) {
      event.preventDefault(); // The caret stays at the end of the line, as at a console.
    }
    // Anything else does what it does on a web page: a printable key comes back as its
    // beforeinput, Tab moves focus, Ctrl+V pastes.
  });

  field.addEventListener('beforeinput', (event) => {
    if (composing || event.isComposing) return;
    const type = event.inputType;
    if (type === 'insertCompositionText') return; // Android's path: its compositionend takes it.
    event.preventDefault();
    if (type === 'insertText' || type === 'insertReplacementText') {
      sink.input(event.data ?? event.dataTransfer?.getData('text/plain') ?? '');
    } else if (type === 'insertLineBreak' || type === 'insertParagraph') {
      sink.input('\r');
    } else if (type === 'deleteContentBackward') {
      sink.input('\x7f');
    } else if (type.startsWith('insertFrom')) {
      sink.paste(event.dataTransfer?.getData('text/plain') ?? event.data ?? '');
    }
  });
  field.addEventListener('input', () => {
    if (!composing) take();
  });
  field.addEventListener('compositionstart', () => {
    composing = true;
  });
  field.addEventListener('compositionupdate', (event) => view.compose(event.data ?? ''));
  field.addEventListener('compositionend', (event) => {
    composing = false;
    view.compose('');
    take(event.data ?? '');
  });

  // Paste and drop anywhere on the console, or on the page while nothing else has focus.
  const onConsole = (event) => event.target === document.body || root.contains(event.target);
  document.addEventListener('paste', (event) => {
    if (!onConsole(event)) return;
    event.preventDefault();
    sink.paste(event.clipboardData?.getData('text/plain') ?? '');
  });
  root.addEventListener('dragover', (event) => {
    if (event.dataTransfer?.types.includes('text/plain')) event.preventDefault();
  });
  root.addEventListener('drop', (event) => {
    event.preventDefault();
    sink.paste(event.dataTransfer?.getData('text/plain') ?? '');
    view.focus();
  });

  // A click on the console gives the answer focus; a drag that selected text keeps it.
  root.addEventListener('click', () => {
    if (document.getSelection().isCollapsed && document.activeElement !== field) view.focus();
  });
  // A key pressed while the page itself has focus (after a selection, a click on the log)
  // goes to the answer; the scroll-back keys scroll the console from there too.
  document.addEventListener('keydown', (event) => {
    if (event.target === field || !onConsole(event) || !sink.running()) return;
    const scroll = scrollKey(event);
    if (scroll) {
      event.preventDefault();
      view.scroll(...scroll);
    } else if (forAnswer(event)) {
      view.focus();
      if (event.key === 'Enter' || event.key === 'Backspace') {
        event.preventDefault();
        if (!event.repeat) sink.input(event.key === 'Enter' ? '\r' : '\x7f');
      }
    }
  });
}
