// The quiz's module for the page, from the page itself or beside it, and the page's own text
// (#help) while it loads: how much has come, then put away once the module is ready, or the
// cause where it cannot be had.

// The smallest module. Instantiating it asks the page's policies whether WebAssembly may run
// at all, which WebKit asks only there, not when compiling.
const EMPTY_MODULE = new Uint8Array([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00]);

// How long the module's fetch may go without a byte before it is given up as stalled.
const STALL_MS = 6000;

// The error that refuses WebAssembly here, or null.
async function refusal() {
  try {
    await WebAssembly.instantiate(EMPTY_MODULE);
    return null;
  } catch (error) {
    return error;
  }
}

// A failed load: `part` names the part of #help that explains it.
class LoadError extends Error {
  constructor(part, message) {
    super(message);
    this.part = part;
  }
}

const kilobytes = (bytes) => Math.round(bytes / 1000);

// quorbel.wasm's bytes from beside the page, telling `progress(text)` how much has come. A
// server's refusal is a 'server' error, a failed or stalled connection a 'network' or
// 'stalled' one.
async function fetchModule(progress) {
  const abort = new AbortController();
  let stalled = false;
  let timer;
  const wait = () => {
    clearTimeout(timer);
    timer = setTimeout(() => {
      stalled = true;
      abort.abort();
    }, STALL_MS);
  };
  const failed = (error) => {
    if (stalled) return new LoadError('stalled', 'quorbel.wasm: nothing arrived');
    return new LoadError('network', `quorbel.wasm: ${error.message}`);
  };
  wait();
  try {
    let response;
    try {
      response = await fetch('quorbel.wasm', { signal: abort.signal });
    } catch (error) {
      throw failed(error);
    }
    const status = `quorbel.wasm: ${response.status} ${response.statusText}`;
    if (response.status >= 500) throw new LoadError('network', status);
    if (!response.ok) throw new LoadError('server', status);
    const size = Number(response.headers.get('Content-Length')) || 0;
    const parts = [];
    let arrived = 0;
    const reader = response.body.getReader();
    for (;;) {
      let chunk;
      try {
        chunk = await reader.read();
      } catch (error) {
        throw failed(error);
      }
      if (chunk.done) break;
      wait();
      parts.push(chunk.value);
      arrived += chunk.value.length;
      progress(size > 0 ? `: ${kilobytes(arrived)} of ${kilobytes(size)} kB` : `: ${kilobytes(arrived)} kB`);
    }
    const bytes = new Uint8Array(arrived);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    // A server that answers for a file it lacks with a page of its own sends no module.
    if (!EMPTY_MODULE.slice(0, 4).every((byte, i) => bytes[i] === byte)) {
      const type = response.headers.get('Content-Type') ?? 'no type';
      throw new LoadError('server', `quorbel.wasm: sent as ${type.split(';')[0]}, not the program`);
    }
    return bytes;
  } finally {
    clearTimeout(timer);
  }
}

// The module's bytes: base64 in the data block #quorbel-wasm when the page is the single
// file, else quorbel.wasm beside the page.
async function moduleBytes(document, progress) {
  const embedded = document.getElementById('quorbel-wasm');
  if (embedded === null) return fetchModule(progress);
  return Uint8Array.from(atob(embedded.textContent), (c) => c.charCodeAt(0));
}

// Shows #help with its part on `cause` alone, and `detail` where that part has room for it;
// the page's controls, which do nothing without the module, are put away.
function explain(document, cause, detail) {
  const help = document.getElementById('help');
  for (const part of help.querySelectorAll('[data-for]')) {
    part.hidden = ![cause, 'known', 'browsers'].includes(part.dataset.for);
  }
  for (const span of help.querySelectorAll('[data-detail]')) span.textContent = ` (${detail})`;
  help.dataset.cause = cause;
  help.hidden = false;
  for (const id of ['controls', 'keys']) document.getElementById(id).hidden = true;
}

// Shows #help saying that the quiz is loading, and nothing else.
function showLoading(document) {
  const help = document.getElementById('help');
  for (const part of help.querySelectorAll('[data-for]')) part.hidden = part.dataset.for !== 'loading';
  document.getElementById('help-progress').textContent = '';
  delete help.dataset.cause;
  help.hidden = false;
  for (const id of ['controls', 'keys']) document.getElementById(id).hidden = false;
}

// Resolves to { module, bytes }, the compiled module and its bytes; rejects, once the page has
// said why, when it cannot be had or would not be allowed to run.
export async function loadModule(document) {
  showLoading(document);
  const progress = (text) => {
    document.getElementById('help-progress').textContent = text;
  };
  const [refused, bytes] = await Promise.allSettled([refusal(), moduleBytes(document, progress)]);
  try {
    if (refused.value !== null) throw new LoadError('policy', refused.value.message);
    if (bytes.status === 'rejected') throw bytes.reason;
    const module = await WebAssembly.compile(bytes.value).catch((error) => {
      throw new LoadError('server', `quorbel.wasm: ${error.message}`);
    });
    document.getElementById('help').hidden = true;
    return { module, bytes: bytes.value };
  } catch (error) {
    explain(document, error instanceof LoadError ? error.part : 'server', error.message);
    throw error;
  }
}
