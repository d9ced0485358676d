#ifndef QUORBEL_CONSOLE_PLATFORM_WASI_PLATFORM_H_
#define QUORBEL_CONSOLE_PLATFORM_WASI_PLATFORM_H_

// The platform of the WebAssembly module, build-web/quorbel.wasm, a WASI preview 1
// command; what it imports and exports and what a host must give: web/README.md.

#include <cstddef>
#include <cstdint>

#include "console/platform/descriptor_io.h"
#include "console/platform/platform.h"

namespace quorbel::console {

// The WASI calls fd_read, fd_write, poll_oneoff and fd_fdstat_get on descriptors
// 0, 1 and 2, retried and waited on as POSIX's are, with errno values under
// wasi-libc's POSIX names. The console's code page is UTF-8.
class WasiPlatform final : public Platform {
 public:
  Handle StdHandle(StdStream stream) override { return DescriptorOf(stream); }
  bool Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) override;
  bool Write(Handle handle, const char* data, std::uint32_t size, std::uint32_t* written) override;
  // A UTF-8 console may count the characters it wrote, not the bytes.
  bool ShortWriteIsComplete(Handle handle) override { return IsConsole(handle); }
  std::uint32_t LastError() override { return last_error_; }
  // Not a console, or one that hung up.
  bool InputEndIsFinal(Handle handle) override;
  bool InputNeedsReencoding() override { return false; }
  // Never asked, as InputNeedsReencoding is false.
  Reencoded ReencodeInput(const char* /*text*/, std::size_t /*size*/, char* /*out*/,
                          std::size_t /*capacity*/, std::size_t* /*length*/) override {
    return Reencoded::kAsTyped;
  }
  [[noreturn]] void Exit(int status) override;

  // Whether `handle` is a console: a character device that cannot seek or tell.
  static bool IsConsole(Handle handle);

 private:
  // Whether a read on `fd` that failed with `error` is an end of input instead: a
  // console fails a read with EIO when it hangs up, the end of input, and when it
  // refuses a background job's read, a read error.
  static bool ReadErrorEndsInput(int fd, int error);
  // poll_oneoff on one fd_read or fd_write subscription. An error on the event of
  // a console is left to the call tried again, which tells a hang-up.
  static int Wait(int fd, Ready ready);
  // Whether `fd` is a console that hung up: poll_oneoff on its fd_write, which a
  // live one is ready for at once, gives the event an error or the hang-up flag.
  static bool HungUp(int fd);

  std::uint32_t last_error_ = 0;
};

}  // namespace quorbel::console

extern "C" {
__attribute__((export_name("quorbel_asyncify_data"))) void* quorbel_asyncify_data();
__attribute__((export_name("quorbel_asyncify_data_size"))) std::size_t quorbel_asyncify_data_size();
}

#endif  // QUORBEL_CONSOLE_PLATFORM_WASI_PLATFORM_H_
