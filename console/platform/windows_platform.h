#ifndef QUORBEL_CONSOLE_PLATFORM_WINDOWS_PLATFORM_H_
#define QUORBEL_CONSOLE_PLATFORM_WINDOWS_PLATFORM_H_

#include <cstdint>
#include <string>

#include "console/platform/platform.h"

namespace quorbel::console {

// The Win32 console API itself: handles are HANDLEs, errors GetLastError().
class WindowsPlatform final : public Platform {
 public:
  Handle StdHandle(StdStream stream) override;
  bool Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) override;
  std::uint32_t LastError() override { return last_error_; }
  bool IsConsole(Handle handle) override;
  // Not a console: a console's end of input is a Ctrl+Z typed at it.
  bool InputEndIsFinal(Handle handle) override { return !IsConsole(handle); }
  std::uint32_t ConsoleOutputCodePage() override;
  std::uint32_t ConsoleInputCodePage() override;
  std::uint32_t AnsiCodePage() override;
  // Through UTF-16, as MultiByteToWideChar and WideCharToMultiByte go.
  bool Reencode(std::uint32_t from, std::uint32_t to, std::string& text) override;
  [[noreturn]] void Exit(int status) override;

 private:
  bool WriteImpl(Handle handle, const char* data, std::uint32_t size,
                 std::uint32_t* written) override;

  std::uint32_t last_error_ = 0;
};

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_PLATFORM_WINDOWS_PLATFORM_H_
