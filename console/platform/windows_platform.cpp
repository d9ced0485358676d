#include "console/platform/windows_platform.h"

#include <windows.h>

#include <limits>

namespace quorbel::console {
namespace {

HANDLE Native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

Platform& SystemPlatform() {
  static WindowsPlatform platform;
  return platform;
}

Handle WindowsPlatform::StdHandle(int which) {
  return reinterpret_cast<Handle>(::GetStdHandle(static_cast<DWORD>(which)));
}

bool WindowsPlatform::Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) {
  DWORD n = 0;
  const BOOL ok = ::ReadFile(Native(handle), buffer, size, &n, nullptr);
  if (!ok) last_error_ = ::GetLastError();
  *count = ok ? n : 0;
  return ok;
}

bool WindowsPlatform::Write(Handle handle, const char* data, std::uint32_t size,
                            std::uint32_t* written) {
  DWORD n = 0;
  const BOOL ok = ::WriteFile(Native(handle), data, size, &n, nullptr);
  if (!ok) last_error_ = ::GetLastError();
  *written = ok ? n : 0;
  return ok;
}

bool WindowsPlatform::IsConsole(Handle handle) {
  DWORD mode;
  return ::GetConsoleMode(Native(handle), &mode) != 0;
}

std::uint32_t WindowsPlatform::ConsoleOutputCodePage() { return ::GetConsoleOutputCP(); }
std::uint32_t WindowsPlatform::ConsoleInputCodePage() { return ::GetConsoleCP(); }
std::uint32_t WindowsPlatform::AnsiCodePage() { return ::GetACP(); }

bool WindowsPlatform::Reencode(std::uint32_t from, std::uint32_t to, std::string& text) {
  if (text.empty()) return true;
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  const int length = static_cast<int>(text.size());
  const int wide_length = ::MultiByteToWideChar(from, 0, text.data(), length, nullptr, 0);
  if (wide_length == 0) return false;
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  ::MultiByteToWideChar(from, 0, text.data(), length, wide.data(), wide_length);
  const int result_length =
      ::WideCharToMultiByte(to, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  if (result_length == 0) return false;
  std::string result(static_cast<std::size_t>(result_length), '\0');
  ::WideCharToMultiByte(to, 0, wide.data(), wide_length, result.data(), result_length, nullptr,
                        nullptr);
  text = std::move(result);
  return true;
}

void WindowsPlatform::Exit(int status) { ::ExitProcess(static_cast<UINT>(status)); }

}  // namespace quorbel::console
