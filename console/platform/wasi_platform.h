#ifndef QUORBEL_CONSOLE_PLATFORM_WASI_PLATFORM_H_
#define QUORBEL_CONSOLE_PLATFORM_WASI_PLATFORM_H_

// The platform of the WebAssembly module, build-web/quorbel.wasm, a WASI preview 1
// command; what it imports and exports and what a host must give: web/README.md.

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
  // Not a console.
  bool InputEndIsFinal(Handle handle) override { return !IsConsole(handle); }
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
  // After a call on `fd` failed with `error`: true to try again, at once when it
  // was interrupted, or once poll_oneoff finds `fd` ready for `event` when it
  // would have blocked; false, with last_error_ set, otherwise.
  bool Recover(int fd, std::uint16_t error, std::uint8_t event);
  bool Fail(int error);

  std::uint32_t last_error_ = 0;
};

}  // namespace quorbel::console

extern "C" {
__attribute__((export_name("quorbel_asyncify_data"))) void* quorbel_asyncify_data();
__attribute__((export_name("quorbel_asyncify_data_size"))) std::size_t quorbel_asyncify_data_size();
}

#endif  // QUORBEL_CONSOLE_PLATFORM_WASI_PLATFORM_H_
