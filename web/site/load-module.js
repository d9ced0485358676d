// The quiz's module for the page, from the page itself or beside it, and the page's own text
// on what stopped the quiz (#help) put away once the module is ready, or shown on its cause.

// A refusal by a policy reads so in every engine's message: Content Security Policy, CSP or
// 'wasm-unsafe-eval'.
const REFUSED = /content.security|\bCSP\b|unsafe-eval/i;

// The module's bytes: base64 in the data block #quorbel-wasm when the page is the single
// file, else quorbel.wasm beside the page.
async function moduleBytes(document) {
  const embedded = document.getElementById('quorbel-wasm');
  if (embedded !== null) return Uint8Array.from(atob(embedded.textContent), (c) => c.charCodeAt(0));
  const response = await fetch('quorbel.wasm');
  if (!response.ok) throw new Error(`quorbel.wasm: ${response.status} ${response.statusText}`);
  return response.arrayBuffer();
}

// Shows the text on what stopped the quiz with its part on `cause` alone ("policy" or
// "module"), and `detail` where the text has room for it.
function explain(document, cause, detail) {
  const help = document.getElementById('help');
  for (const part of help.querySelectorAll('[data-for]')) {
    part.hidden = part.dataset.for !== cause && part.dataset.for !== 'known';
  }
  document.getElementById('help-detail').textContent = detail;
  help.dataset.cause = cause;
  help.hidden = false;
}

// Resolves to the compiled module; rejects, once the page has said why, when it cannot be had.
export async function loadModule(document) {
  let bytes;
  try {
    bytes = await moduleBytes(document);
  } catch (error) {
    explain(document, 'module', error.message);
    throw error;
  }
  try {
    const module = await WebAssembly.compile(bytes);
    document.getElementById('help').hidden = true;
    return module;
  } catch (error) {
    explain(document, REFUSED.test(error.message) ? 'policy' : 'module', error.message);
    throw error;
  }
}
