/*
 * Carries out the program's platform calls through Win32: standard handles, reads and writes,
 * console queries, re-encoding of typed input and process exit. A Handle is cast back to a HANDLE
 * for each system call. A failed read or write keeps its error number in last_error_, which later
 * successes leave alone, so it tells something only right after a false return. Re-encoding goes
 * through a UTF-16 buffer that the object owns, reuses from call to call and frees at the end.
 */
#include "console/platform/windows_platform.h"

#include <windows.h>

#include <cstdlib>
#include <limits>

#include "console/platform/windows_code_pages.h"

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

WindowsPlatform::~WindowsPlatform() { std::free(wide_); }

Handle WindowsPlatform::StdHandle(StdStream stream) {
  return reinterpret_cast<Handle>(::GetStdHandle(StdId(stream)));
}

bool WindowsPlatform::Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) {
  DWORD n = 0;
  const BOOL ok = ::ReadFile(Native(handle), buffer, size, &n, nullptr);
  // Fetched at once, since a later Win32 call on this thread may overwrite the system's value.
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
  // GetConsoleMode fails on files and pipes, and that failure is the answer; the mode itself is
  // not used.
  return ::GetConsoleMode(Native(handle), &mode) != 0;
}

bool WindowsPlatform::ShortWriteIsComplete(Handle handle) {
  // In code page 65001 a two-byte letter may be counted as 1, so a count below the size need not
  // mean lost output.
  return IsConsole(handle) && CountsCharacters(::GetConsoleOutputCP());
}

bool WindowsPlatform::InputNeedsReencoding() { return ::GetConsoleCP() != ::GetACP(); }

Reencoded WindowsPlatform::ReencodeInput(const char* text, std::size_t size, char* out,
                                         std::size_t capacity, std::size_t* length) {
  return Reencode(::GetConsoleCP(), ::GetACP(), text, size, out, capacity, length);
}

Reencoded WindowsPlatform::Reencode(std::uint32_t from, std::uint32_t to, const char* text,
                                    std::size_t size, char* out, std::size_t capacity,
                                    std::size_t* length) {
  constexpr auto kMost = static_cast<std::size_t>(std::numeric_limits<int>::max());
  // The Win32 calls take int lengths and reject a length of 0.
  if (size == 0 || size > kMost) return Reencoded::kAsTyped;
  // A null buffer of size 0 only measures. The length is explicit, so no terminating zero is
  // counted.
  const int wide_length = ::MultiByteToWideChar(from, 0, text, static_cast<int>(size), nullptr, 0);
  if (wide_length == 0) return Reencoded::kAsTyped;
  const auto wide_size = static_cast<std::size_t>(wide_length);
  if (wide_size > wide_capacity_) {
    void* grown = std::realloc(wide_, wide_size * sizeof(wchar_t));
    // The old block is still valid and still in wide_, so the next call and the destructor can use
    // it.
    if (grown == nullptr) return Reencoded::kNoMemory;
    wide_ = static_cast<wchar_t*>(grown);
    wide_capacity_ = wide_size;
  }
  ::MultiByteToWideChar(from, 0, text, static_cast<int>(size), wide_, wide_length);
  const int result_length =
      ::WideCharToMultiByte(to, 0, wide_, wide_length, nullptr, 0, nullptr, nullptr);
  if (result_length == 0) return Reencoded::kAsTyped;
  *length = static_cast<std::size_t>(result_length);
  // A result that does not fit leaves `out` untouched but still returns kDone: with 12 bytes
  // needed and a capacity of 10, the caller learns it from *length being 12.
  if (*length <= capacity) {
    ::WideCharToMultiByte(to, 0, wide_, wide_length, out, result_length, nullptr, nullptr);
  }
  return Reencoded::kDone;
}

void WindowsPlatform::Exit(int status) { ::ExitProcess(static_cast<UINT>(status)); }

}  // namespace quorbel::console
