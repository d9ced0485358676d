#include "console/platform/windows_platform.h"

#include <windows.h>

#include <limits>

namespace quorbel::console {

// The error numbers the program names are the system's own.
static_assert(kErrorInvalidFunction == ERROR_INVALID_FUNCTION);
static_assert(kErrorAccessDenied == ERROR_ACCESS_DENIED);
static_assert(kErrorInvalidHandle == ERROR_INVALID_HANDLE);
static_assert(kErrorNotEnoughMemory == ERROR_NOT_ENOUGH_MEMORY);
static_assert(kErrorWriteProtect == ERROR_WRITE_PROTECT);
static_assert(kErrorNotReady == ERROR_NOT_READY);
static_assert(kErrorWriteFault == ERROR_WRITE_FAULT);
static_assert(kErrorReadFault == ERROR_READ_FAULT);
static_assert(kErrorGenFailure == ERROR_GEN_FAILURE);
static_assert(kErrorSharingViolation == ERROR_SHARING_VIOLATION);
static_assert(kErrorInvalidParameter == ERROR_INVALID_PARAMETER);
static_assert(kErrorBrokenPipe == ERROR_BROKEN_PIPE);
static_assert(kErrorDiskFull == ERROR_DISK_FULL);
static_assert(kErrorDirNotEmpty == ERROR_DIR_NOT_EMPTY);
static_assert(kErrorAlreadyExists == ERROR_ALREADY_EXISTS);
static_assert(kErrorFilenameExcedRange == ERROR_FILENAME_EXCED_RANGE);

namespace {

HANDLE Native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// What GetStdHandle calls `stream`: -10, -11 or -12.
DWORD StdId(StdStream stream) {
  switch (stream) {
    case StdStream::kInput:
      return STD_INPUT_HANDLE;
    case StdStream::kOutput:
      return STD_OUTPUT_HANDLE;
    case StdStream::kError:
      break;
  }
  return STD_ERROR_HANDLE;
}

}  // namespace

Platform& SystemPlatform() {
  static WindowsPlatform platform;
  return platform;
}

Handle WindowsPlatform::StdHandle(StdStream stream) {
  return reinterpret_cast<Handle>(::GetStdHandle(StdId(stream)));
}

bool WindowsPlatform::Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) {
  DWORD n = 0;
  const BOOL ok = ::ReadFile(Native(handle), buffer, size, &n, nullptr);
  if (!ok) last_error_ = ::GetLastError();
  *count = ok ? n : 0;
  return ok;
}

bool WindowsPlatform::WriteImpl(Handle handle, const char* data, std::uint32_t size,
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
