// quorbel.return_addresses, the module's one import beside WASI's, for both hosts, read off
// the engine's stack trace; what it gives: web/README.md's host contract.

const WASM_FRAME = /wasm-function\[(\d+)\](?::0x([0-9a-f]+))?/i;
// Frames of the host's own above the module's, room for a shim or two.
const HOST_FRAMES = 16;

// Reads an unsigned LEB128 number of `bytes` at `at`: [value, the offset after it].
function leb(bytes, at) {
  let value = 0;
  let scale = 1;
  for (;;) {
    if (at >= bytes.length) throw new RangeError("the module ends inside a number");
    const byte = bytes[at++];
    value += (byte & 0x7f) * scale;
    if (byte < 0x80) return [value, at];
    scale *= 128;
  }
}

// Skips what follows an import's kind, by kind: a function's type, a table, a memory, a
// global, a tag.
function skipImport(bytes, at, kind) {
  const limits = (from) => {
    const flags = bytes[from];
    const [, afterMin] = leb(bytes, from + 1);
    return flags & 1 ? leb(bytes, afterMin)[1] : afterMin;
  };
  switch (kind) {
    case 0:
      return leb(bytes, at)[1];
    case 1:
      return limits(at + 1);
    case 2:
      return limits(at);
    case 3:
      return at + 2;
    case 4:
      return leb(bytes, at + 1)[1];
    default:
      throw new RangeError(`an import of unknown kind ${kind}`);
  }
}

// The offset in `bytes`, a WebAssembly module, of each function's body (its locals'
// count), by function index: imported functions, which have no body, come first, as
// undefined.
export function functionBodyOffsets(bytes) {
  bytes = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const offsets = [];
  let imported = 0;
  let at = 8; // After the magic number and the version.
  while (at < bytes.length) {
    const id = bytes[at];
    const [size, start] = leb(bytes, at + 1);
    at = start + size;
    if (id === 2) {
      let [count, p] = leb(bytes, start);
      for (; count > 0; count--) {
        const [moduleLength, afterModule] = leb(bytes, p);
        const [nameLength, afterName] = leb(bytes, afterModule + moduleLength);
        const kind = bytes[afterName + nameLength];
        if (kind === 0) imported++;
        p = skipImport(bytes, afterName + nameLength + 1, kind);
      }
    } else if (id === 10) {
      let [count, p] = leb(bytes, start);
      while (offsets.length < imported) offsets.push(undefined);
      for (; count > 0; count--) {
        const [bodySize, body] = leb(bytes, p);
        offsets.push(body);
        p = body + bodySize;
      }
    }
  }
  return offsets;
}

// The code offsets of the wasm frames in `stack`, innermost first, at most `limit`. A
// frame without an offset takes its function's body offset from `bodyOffsets()`, once
// needed; none is given for it when that has none.
export function wasmFrameOffsets(stack, limit, bodyOffsets = () => []) {
  const offsets = [];
  for (const line of stack.split("\n")) {
    if (offsets.length === limit) break;
    const frame = WASM_FRAME.exec(line);
    if (frame === null) continue;
    const offset = frame[2] !== undefined ? Number.parseInt(frame[2], 16) : bodyOffsets()[Number(frame[1])];
    if (offset !== undefined) offsets.push(offset);
  }
  return offsets;
}

// The imports of module "quorbel"; `getMemory` gives the module's memory and `moduleBytes`
// are the module's, read only for frames without offsets. `readStack` gives the engine's
// stack trace at the call.
export function returnAddressImports(getMemory, moduleBytes, readStack = () => new Error().stack) {
  let bodies = null;
  const bodyOffsets = () => (bodies ??= moduleBytes === undefined ? [] : functionBodyOffsets(moduleBytes));
  return {
    // 0, and nothing written, for a buffer not all inside the memory.
    return_addresses(buffer, capacity) {
      buffer >>>= 0;
      capacity = Math.max(0, capacity);
      if (buffer + 4 * capacity > getMemory().buffer.byteLength) return 0;
      const { stackTraceLimit } = Error;
      Error.stackTraceLimit = capacity + HOST_FRAMES;
      const stack = readStack() ?? "";
      Error.stackTraceLimit = stackTraceLimit;
      const offsets = wasmFrameOffsets(stack, capacity, bodyOffsets);
      const memory = new DataView(getMemory().buffer);
      offsets.forEach((offset, i) => memory.setUint32(buffer + 4 * i, offset, true));
      return offsets.length;
    },
  };
}

// The import object of every host: `wasi` as wasi_snapshot_preview1, and module "quorbel",
// with the module's bytes and the stack trace's reader as returnAddressImports takes them.
export function moduleImports(wasi, getMemory, { moduleBytes, readStack } = {}) {
  return { wasi_snapshot_preview1: wasi, quorbel: returnAddressImports(getMemory, moduleBytes, readStack) };
}
