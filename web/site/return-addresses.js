// quorbel.return_addresses, the module's one import beside WASI's, for both hosts, read off
// the engine's stack trace; what it gives: web/README.md's host contract.

const WASM_FRAME = /wasm-function\[\d+\]:0x([0-9a-f]+)/i;
// Frames of the host's own above the module's, room for a shim or two.
const HOST_FRAMES = 16;

// The code offsets of the wasm frames in `stack`, innermost first, at most `limit`.
export function wasmFrameOffsets(stack, limit) {
  const offsets = [];
  for (const line of stack.split("\n")) {
    if (offsets.length === limit) break;
    const frame = WASM_FRAME.exec(line);
    if (frame !== null) offsets.push(Number.parseInt(frame[1], 16));
  }
  return offsets;
}

// The imports of module "quorbel"; `getMemory` gives the module's memory.
export function returnAddressImports(getMemory) {
  return {
    return_addresses(buffer, capacity) {
      const { stackTraceLimit } = Error;
      Error.stackTraceLimit = capacity + HOST_FRAMES;
      const { stack = "" } = new Error();
      Error.stackTraceLimit = stackTraceLimit;
      const offsets = wasmFrameOffsets(stack, Math.max(0, capacity));
      const memory = new DataView(getMemory().buffer);
      offsets.forEach((offset, i) => memory.setUint32(buffer + 4 * i, offset, true));
      return offsets.length;
    },
  };
}

// The import object of every host: `wasi` as wasi_snapshot_preview1, and module "quorbel".
export function moduleImports(wasi, getMemory) {
  return { wasi_snapshot_preview1: wasi, quorbel: returnAddressImports(getMemory) };
}
