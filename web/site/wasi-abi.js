// The numbers of WASI preview 1 that the shim, the hosts and their tests share, and Exit,
// what proc_exit throws to end the module.

// Error numbers, as wasi_snapshot_preview1 returns them.
export const ERRNO = {
  SUCCESS: 0, ACCES: 2, AGAIN: 6, BADF: 8, FAULT: 21, FBIG: 22, INTR: 27, INVAL: 28, IO: 29,
  ISDIR: 31, NOMEM: 48, NOSPC: 51, NOSYS: 52, NXIO: 60, PERM: 63, PIPE: 64, SPIPE: 70,
  NOTCAPABLE: 76,
};
export const FILETYPE = { CHARACTER_DEVICE: 2, REGULAR_FILE: 4 };
export const RIGHTS = {
  FD_READ: 1n << 1n,
  FD_SEEK: 1n << 2n,
  FD_TELL: 1n << 5n,
  FD_WRITE: 1n << 6n,
  ALL: (1n << 29n) - 1n,
};

// Thrown by proc_exit. `code` is the status as WASI passes it, an unsigned 32-bit number;
// `status` the one a POSIX process ending with it has, its low 8 bits (256 ends as 0).
export class Exit {
  constructor(code) {
    this.code = code >>> 0;
    this.status = this.code & 0xff;
  }
}
