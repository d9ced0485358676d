#ifndef QUORBEL_CONSOLE_PLATFORM_WASI_PLATFORM_H_
#define QUORBEL_CONSOLE_PLATFORM_WASI_PLATFORM_H_

// The platform of the WebAssembly module, build-web/quorbel.wasm, a WASI preview 1
// command; what it imports and exports and what a host must give: web/README.md.

#include <cstddef>
#include <cstdint>

#include "console/platform/descriptor_platform.h"

namespace quorbel::console {

// The WASI calls, with errno values under wasi-libc's POSIX names.
class WasiPlatform final : public DescriptorPlatform {
 public:
  bool IsConsole(Handle handle) override;
  // Not a console, or one that hung up.
  bool InputEndIsFinal(Handle handle) override;
  [[noreturn]] void Exit(int status) override;

 private:
  int ReadCall(int fd, char* buffer, std::uint32_t size, std::uint32_t* count) override;
  int WriteCall(int fd, const char* data, std::uint32_t size, std::uint32_t* count) override;
  // A console fails a read with EIO when it hangs up, the end of input, and when
  // it refuses a background job's read, a read error.
  bool ReadErrorEndsInput(int fd, int error) override;
  // poll_oneoff on one fd_read or fd_write subscription. An error on the event of
  // a console is left to the call tried again, which tells a hang-up.
  int Wait(int fd, Ready ready) override;
  // Whether `fd` is a console that hung up: poll_oneoff on its fd_write, which a
  // live one is ready for at once, gives the event an error or the hang-up flag.
  bool HungUp(int fd);
};

}  // namespace quorbel::console

extern "C" {
__attribute__((export_name("quorbel_asyncify_data"))) void* quorbel_asyncify_data();
__attribute__((export_name("quorbel_asyncify_data_size"))) std::size_t quorbel_asyncify_data_size();
}

#endif  // QUORBEL_CONSOLE_PLATFORM_WASI_PLATFORM_H_
