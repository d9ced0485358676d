#ifndef QUORBEL_CONSOLE_PLATFORM_WASI_PLATFORM_H_
#define QUORBEL_CONSOLE_PLATFORM_WASI_PLATFORM_H_

// The platform of the WebAssembly module, build-web/quorbel.wasm: a WASI preview 1
// command (exports _start and memory) that imports only these calls of
// wasi_snapshot_preview1: fd_read, fd_write, fd_fdstat_get, poll_oneoff, proc_exit,
// and fd_seek and fd_close, which the C library's exit would call on stdio streams
// with data, which the program never uses; and quorbel.return_addresses (see
// console/stack_trace_wasm.cpp).
//
// What a host must give:
// - Standard streams are descriptors 0, 1 and 2.
// - IsConsole(fd): fd_fdstat_get gives the filetype CHARACTER_DEVICE without the
//   rights fd_seek and fd_tell, as a terminal has (wasi-libc's isatty alike).
// - A read of 0 bytes ends the input: for good, unless the descriptor is a console,
//   where it is one Ctrl+D and the next read asks again.
// - A read or write failing with AGAIN waits on poll_oneoff (an fd_read or
//   fd_write subscription) and tries again; INTR tries again at once. A read may
//   block in fd_read or poll_oneoff, the two imports the module is asyncified for;
//   a write's poll_oneoff returns without unwinding, as the write path is not.
// - Any other errno of fd_read becomes the Windows error number of POSIX's table
//   (console/platform/errno_table.cpp), and NOTCAPABLE, which POSIX lacks, error 1
//   as EISDIR does; any errno of fd_write, or a write that takes nothing, is a failed
//   write (101).
// - proc_exit ends the module with the status.
// - The memory is its maximum, 128 MiB, from the start and never grows; an answer
//   line that does not fit in it stops the quiz with 203.
// - Exports quorbel_asyncify_data() -> i32, the address of a 16-byte aligned static
//   area for Asyncify's unwind data, and quorbel_asyncify_data_size() -> i32, its
//   size (64 KiB), beside Asyncify's own asyncify_* functions.

#include <wasi/api.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/platform/platform.h"

namespace quorbel::console {

class WasiPlatform final : public Platform {
 public:
  Handle StdHandle(StdStream stream) override;
  bool Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) override;
  std::uint32_t LastError() override { return last_error_; }
  bool IsConsole(Handle handle) override;
  // Not a console, or one that hung up.
  bool InputEndIsFinal(Handle handle) override {
    return !IsConsole(handle) || HungUp(static_cast<__wasi_fd_t>(handle));
  }
  std::uint32_t ConsoleOutputCodePage() override { return kCodePageUtf8; }
  std::uint32_t ConsoleInputCodePage() override { return kCodePageUtf8; }
  std::uint32_t AnsiCodePage() override { return kCodePageUtf8; }
  // The code pages agree, so the channel never asks: text is left as it is.
  bool Reencode(std::uint32_t from, std::uint32_t to, std::string& /*text*/) override {
    return from == to;
  }
  [[noreturn]] void Exit(int status) override;

 private:
  // Continues short writes until all `size` bytes are taken or one takes none.
  bool WriteByCall(Handle handle, const char* data, std::uint32_t size,
                   std::uint32_t* written) override;
  // Waits until poll_oneoff finds `fd` ready for `event`: SUCCESS, or the error of
  // the poll or of its event (a hung-up terminal's, say).
  __wasi_errno_t Await(__wasi_fd_t fd, __wasi_eventtype_t event);
  // Whether `fd` is a console that hung up: poll_oneoff, which does not wait here,
  // gives its read event the hang-up flag or an error.
  bool HungUp(__wasi_fd_t fd);
  bool Fail(int error);

  std::uint32_t last_error_ = 0;
};

}  // namespace quorbel::console

extern "C" {
__attribute__((export_name("quorbel_asyncify_data"))) void* quorbel_asyncify_data();
__attribute__((export_name("quorbel_asyncify_data_size"))) std::size_t quorbel_asyncify_data_size();
}

#endif  // QUORBEL_CONSOLE_PLATFORM_WASI_PLATFORM_H_
