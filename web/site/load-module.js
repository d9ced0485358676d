// The quiz's module for the page, from the page itself or beside it, and the page's own text
// on what stopped the quiz (#help) put away once the module is ready, or shown on its cause.

// The smallest module. Instantiating it asks the page's policies whether WebAssembly may run
// at all, which WebKit asks only there, not when compiling.
const EMPTY_MODULE = new Uint8Array([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00]);

// The error that refuses WebAssembly here, or null.
async function refusal() {
  try {
    await WebAssembly.instantiate(EMPTY_MODULE);
    return null;
  } catch (error) {
    return error;
  }
}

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

// Resolves to { module, bytes }, the compiled module and its bytes; rejects, once the page has
// said why, when it cannot be had or would not be allowed to run.
export async function loadModule(document) {
  const stop = (cause, error) => {
    explain(document, cause, error.message);
    throw error;
  };
  const [refused, bytes] = await Promise.allSettled([refusal(), moduleBytes(document)]);
  if (refused.value !== null) stop('policy', refused.value);
  if (bytes.status === 'rejected') stop('module', bytes.reason);
  const module = await WebAssembly.compile(bytes.value).catch((error) => stop('module', error));
  document.getElementById('help').hidden = true;
  return { module, bytes: bytes.value };
}
