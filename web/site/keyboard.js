// The terminal's text field, handled here and not by the terminal: every way of typing
// (keys, insertText, a composition, Android's keyCode 229, paste, drop) reaches the line
// exactly once. Tab moves focus as on any page; Ctrl/Cmd+V pastes, Ctrl/Cmd+C copies.

// The field's events handled here. The terminal's own handlers never see the key and input
// events; they see a composition's, only to show the text being composed at the cursor.
const FIELD_EVENTS = ['keydown', 'keypress', 'keyup', 'input', 'compositionstart', 'compositionend'];
const SHOWN_TO_TERMINAL = new Set(['compositionstart', 'compositionend']);
// Ctrl+key as a terminal's keyboard sends it: the line discipline's editing keys.
const CONTROL_KEYS = { d: '\x04', h: '\x7f', j: '\r', m: '\r', u: '\x15' };

// field: the terminal's textarea, inside root; sink.input(text) takes typed text and keys
// as a terminal sends them, sink.paste(text) pasted text; hasSelection() tells whether
// the terminal has text selected, for Ctrl+C.
export function attachKeyboard(root, field, sink, hasSelection) {
  field.setAttribute('autocapitalize', 'characters');
  field.setAttribute('autocorrect', 'off');
  field.setAttribute('autocomplete', 'off');
  field.setAttribute('spellcheck', 'false');
  field.setAttribute('enterkeyhint', 'enter');
  field.setAttribute('aria-label', 'Your answer');
  let composing = false;

  // Text that landed in the field without a cancelable beforeinput, taken out of it.
  const take = () => {
    const text = field.value;
    field.value = '';
    if (text !== '') sink.input(text);
  };

  const handlers = {
    keydown(event) {
      if (event.isComposing || composing || event.keyCode === 229) return;
      const { key } = event;
      const control = event.ctrlKey && !event.altKey && !event.metaKey;
      const command = (event.ctrlKey || event.metaKey) && !event.altKey;
      if (key === 'Enter') {
        event.preventDefault();
        // A held Enter is no answer: only its first press counts.
        if (!event.repeat) sink.input('\r');
      } else if (key === 'Backspace') {
        event.preventDefault();
        sink.input('\x7f');
      } else if (control && CONTROL_KEYS[key.toLowerCase()] !== undefined) {
        event.preventDefault();
        sink.input(CONTROL_KEYS[key.toLowerCase()]);
      } else if (command && key.toLowerCase() === 'c' && !hasSelection()) {
        event.preventDefault(); // Not an interrupt: the console's Ctrl+C is not the page's.
      }
      // Anything else does what it does on a web page: a printable key comes back as its
      // beforeinput, Tab moves focus, Ctrl+V pastes, Ctrl+C copies the selection.
    },
    input() {
      if (!composing) take();
    },
    compositionstart() {
      composing = true;
    },
    compositionend() {
      composing = false;
      take();
    },
  };

  for (const type of FIELD_EVENTS) {
    root.addEventListener(
      type,
      (event) => {
        if (event.target !== field) return;
        if (!SHOWN_TO_TERMINAL.has(type)) event.stopPropagation();
        handlers[type]?.(event);
      },
      true,
    );
  }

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

  root.addEventListener(
    'paste',
    (event) => {
      event.stopPropagation();
      event.preventDefault();
      sink.paste(event.clipboardData?.getData('text/plain') ?? '');
    },
    true,
  );
  root.addEventListener('dragover', (event) => {
    if (event.dataTransfer?.types.includes('text/plain')) event.preventDefault();
  });
  root.addEventListener(
    'drop',
    (event) => {
      event.stopPropagation();
      event.preventDefault();
      sink.paste(event.dataTransfer?.getData('text/plain') ?? '');
      field.focus();
    },
    true,
  );
}
