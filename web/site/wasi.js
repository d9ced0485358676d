// The WASI preview 1 calls the quiz's module imports, over a terminal: standard input from a
// line discipline, standard output and error to write(). Every call answers as WASI says:
// numbers are unsigned, a descriptor not open is BADF, memory outside the module's is FAULT,
// and a call that fails has no effect.
import { ERRNO, Exit, FILETYPE, RIGHTS } from './wasi-abi.js';

const IOVEC_SIZE = 8;
const FDSTAT_SIZE = 24;
const SIZE_SIZE = 4;
// The most a read or write may move: its count is a size, which the caller takes as signed.
const SSIZE_MAX = 0x7fffffff;
// Standard input, output and error are a terminal: a character device that cannot seek.
const STREAM_RIGHTS = [RIGHTS.FD_READ, RIGHTS.FD_WRITE, RIGHTS.FD_WRITE];

// The module "wasi_snapshot_preview1" of an instance run by asyncify.js's host.
// input: a LineDiscipline for fd 0, where a read waits; write(fd, bytes) puts out the bytes of
// fd 1 or 2 and returns a WASI errno, 0 when all were written.
export function wasiImports(host, { input, write }) {
  const open = new Set([0, 1, 2]);
  const view = () => new DataView(host.memory().buffer);
  const inside = (address, length) => address + length <= host.memory().buffer.byteLength;
  const bytes = (address, length) => new Uint8Array(host.memory().buffer, address, length);

  // BADF for a descriptor not open or without `right`, as POSIX and node:wasi answer.
  function refusal(fd, right) {
    return open.has(fd) && (STREAM_RIGHTS[fd] & right) !== 0n ? ERRNO.SUCCESS : ERRNO.BADF;
  }

  // The buffers of `count` iovecs at `address`, their total length in `size`; null when the
  // list or a buffer lies outside the memory.
  function iovecs(address, count) {
    if (!inside(address, count * IOVEC_SIZE)) return null;
    const memory = view();
    const buffers = [];
    buffers.size = 0;
    for (let i = 0; i < count; i++) {
      const at = memory.getUint32(address + IOVEC_SIZE * i, true);
      const length = memory.getUint32(address + IOVEC_SIZE * i + 4, true);
      if (!inside(at, length)) return null;
      buffers.push({ at, length });
      buffers.size += length;
    }
    return buffers;
  }

  // For a read or write on fd of the iovecs at `iovs` that stores its count at `countPointer`:
  // its errno, and its buffers with their total length in `size` when that is SUCCESS.
  function transfer(fd, right, iovs, count, countPointer) {
    const refused = refusal(fd, right);
    if (refused !== ERRNO.SUCCESS) return { errno: refused };
    const buffers = iovecs(iovs, count);
    if (buffers === null || !inside(countPointer, SIZE_SIZE)) return { errno: ERRNO.FAULT };
    return { errno: buffers.size > SSIZE_MAX ? ERRNO.INVAL : ERRNO.SUCCESS, buffers };
  }

  return {
    fd_read(fd, iovs, iovsLength, readPointer) {
      readPointer >>>= 0;
      const { errno, buffers } = transfer(fd >>> 0, RIGHTS.FD_READ, iovs >>> 0, iovsLength >>> 0, readPointer);
      if (errno !== ERRNO.SUCCESS) return errno;
      // A read of no bytes takes nothing, not even an end of input.
      if (buffers.size > 0) {
        if (!input.hasInput()) return host.wait(input.wait());
        if (host.turnDue()) return host.wait(host.nextTurn());
      }
      const line = buffers.size > 0 ? input.read(buffers.size) : new Uint8Array(0);
      let done = 0;
      for (const { at, length } of buffers) {
        const part = line.subarray(done, done + length);
        bytes(at, part.length).set(part);
        done += part.length;
      }
      view().setUint32(readPointer, done, true);
      return ERRNO.SUCCESS;
    },
    fd_write(fd, iovs, iovsLength, writtenPointer) {
      writtenPointer >>>= 0;
      const { errno, buffers } = transfer(fd >>> 0, RIGHTS.FD_WRITE, iovs >>> 0, iovsLength >>> 0, writtenPointer);
      if (errno !== ERRNO.SUCCESS) return errno;
      // At most the memory's size in one call, a short write past it, as no module can have
      // more to write at once: vectors that repeat one buffer could add up to 2 GiB.
      const out = new Uint8Array(Math.min(buffers.size, host.memory().buffer.byteLength));
      let done = 0;
      for (const { at, length } of buffers) {
        const part = Math.min(length, out.length - done);
        out.set(bytes(at, part), done);
        done += part;
        if (done === out.length) break;
      }
      const failed = write(fd, out);
      if (failed === ERRNO.SUCCESS) view().setUint32(writtenPointer, out.length, true);
      return failed;
    },
    fd_fdstat_get(fd, statPointer) {
      [fd, statPointer] = [fd >>> 0, statPointer >>> 0];
      if (!open.has(fd)) return ERRNO.BADF;
      if (!inside(statPointer, FDSTAT_SIZE)) return ERRNO.FAULT;
      const stat = view();
      stat.setUint8(statPointer, FILETYPE.CHARACTER_DEVICE);
      stat.setUint16(statPointer + 2, 0, true);
      stat.setBigUint64(statPointer + 8, STREAM_RIGHTS[fd], true);
      stat.setBigUint64(statPointer + 16, 0n, true);
      return ERRNO.SUCCESS;
    },
    // The module waits here only after a read or write gave AGAIN, which these never give.
    poll_oneoff() {
      return ERRNO.NOSYS;
    },
    fd_seek(fd) {
      return open.has(fd >>> 0) ? ERRNO.SPIPE : ERRNO.BADF;
    },
    fd_close(fd) {
      return open.delete(fd >>> 0) ? ERRNO.SUCCESS : ERRNO.BADF;
    },
    proc_exit(code) {
      throw new Exit(code);
    },
  };
}
