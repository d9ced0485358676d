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
  // Not a console.
  bool InputEndIsFinal(Handle handle) override { return !IsConsole(handle); }
  [[noreturn]] void Exit(int status) override;

 private:
  int ReadCall(int fd, char* buffer, std::uint32_t size, std::uint32_t* count) override;
  int WriteCall(int fd, const char* data, std::uint32_t size, std::uint32_t* count) override;
  bool ReadErrorEndsInput(int /*fd*/, int /*error*/) override { return false; }
  // poll_oneoff on one fd_read or fd_write subscription.
  int Wait(int fd, Ready ready) override;
};

}  // namespace quorbel::console

extern "C" {
__attribute__((export_name("quorbel_asyncify_data"))) void* quorbel_asyncify_data();
__attribute__((export_name("quorbel_asyncify_data_size"))) std::size_t quorbel_asyncify_data_size();
}

#endif  // QUORBEL_CONSOLE_PLATFORM_WASI_PLATFORM_H_
