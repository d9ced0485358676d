#ifndef QUORBEL_CONSOLE_PLATFORM_WINDOWS_PLATFORM_H_
#define QUORBEL_CONSOLE_PLATFORM_WINDOWS_PLATFORM_H_

#include <cstddef>
#include <cstdint>

#include "console/platform/platform.h"

namespace quorbel::console {

// The Win32 console API itself: handles are HANDLEs, errors GetLastError().
class WindowsPlatform final : public Platform {
 public:
  WindowsPlatform() = default;
  WindowsPlatform(const WindowsPlatform&) = delete;
  WindowsPlatform& operator=(const WindowsPlatform&) = delete;
  ~WindowsPlatform();

  Handle StdHandle(StdStream stream) override;
  bool Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) override;
  std::uint32_t LastError() override { return last_error_; }
  bool Write(Handle handle, const char* data, std::uint32_t size, std::uint32_t* written) override;
  // Not a console: a console's end of input is a Ctrl+Z typed at it.
  bool InputEndIsFinal(Handle handle) override { return !IsConsole(handle); }
  // On a console whose output code page counts characters.
  bool ShortWriteIsComplete(Handle handle) override;
  // The console's input code page is not the system's ANSI one: on a Western
  // Windows an OEM one (437, 850) against 1252.
  bool InputNeedsReencoding() override;
  // From the console's input code page to the ANSI one.
  Reencoded ReencodeInput(const char* text, std::size_t size, char* out, std::size_t capacity,
                          std::size_t* length) override;
  // ReencodeInput from code page `from` to code page `to`, through UTF-16 as
  // MultiByteToWideChar and WideCharToMultiByte go.
  Reencoded Reencode(std::uint32_t from, std::uint32_t to, const char* text, std::size_t size,
                     char* out, std::size_t capacity, std::size_t* length);
  [[noreturn]] void Exit(int status) override;

  // Whether `handle` is a console.
  static bool IsConsole(Handle handle);

 private:
  std::uint32_t last_error_ = 0;
  // The UTF-16 form of the latest line re-encoded, grown as needed.
  wchar_t* wide_ = nullptr;
  std::size_t wide_capacity_ = 0;
};

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_PLATFORM_WINDOWS_PLATFORM_H_
