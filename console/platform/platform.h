#ifndef QUORBEL_CONSOLE_PLATFORM_PLATFORM_H_
#define QUORBEL_CONSOLE_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace quorbel::console {

// An operating-system handle: a file descriptor on POSIX, a HANDLE on Windows.
using Handle = std::intptr_t;

// The three standard streams, whose handles StdHandle gives.
enum class StdStream { kInput, kOutput, kError };

// Error numbers are Windows error codes on every platform. These are the ones
// the program names, as winerror.h does: ERROR_INVALID_HANDLE is
// kErrorInvalidHandle.
inline constexpr std::uint32_t kErrorInvalidFunction = 1;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorWriteProtect = 19;
inline constexpr std::uint32_t kErrorNotReady = 21;
inline constexpr std::uint32_t kErrorWriteFault = 29;
inline constexpr std::uint32_t kErrorReadFault = 30;
inline constexpr std::uint32_t kErrorGenFailure = 31;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorBrokenPipe = 109;
inline constexpr std::uint32_t kErrorDiskFull = 112;
inline constexpr std::uint32_t kErrorDirNotEmpty = 145;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kErrorFilenameExcedRange = 206;

// What re-encoding an input line came to.
enum class Reencoded {
  kDone,      // The line is re-encoded.
  kAsTyped,   // It cannot be: it stays as it was typed.
  kNoMemory,  // Memory ran out on the way.
};

// The operating-system calls the console channel needs, abstract so they can be
// faked in tests. Implementations: PosixPlatform, WindowsPlatform, WasiPlatform
// (for WebAssembly) and, in tests, FakePlatform.
class Platform {
 public:
  virtual ~Platform() = default;

  // The handle of `stream`, not checked.
  virtual Handle StdHandle(StdStream stream) = 0;

  // One read of at most `size` bytes. Blocks until bytes, end of input or an
  // error; `*count` is 0 at end of input. False on failure: see LastError().
  virtual bool Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) = 0;

  // Writes `size` bytes; `*written` is how many were taken. False on failure.
  // Inline, so that over a system write the call is made from the caller's frame.
  bool Write(Handle handle, const char* data, std::uint32_t size, std::uint32_t* written) {
    if (system_write_ == nullptr || size == 0) return WriteImpl(handle, data, size, written);
    const SystemResult n = system_write_(static_cast<int>(handle), data, size);
    if (n != static_cast<SystemResult>(size)) return ContinueWrite(handle, data, size, n, written);
    *written = size;
    return true;
  }

  // Whether a write to `handle` that took fewer bytes than it was given is
  // complete all the same, as on a console that counts characters, not bytes.
  virtual bool ShortWriteIsComplete(Handle handle) = 0;

  // The error number of the latest failed Read. The channel asks nothing else:
  // every failed write is 101, whatever its error.
  virtual std::uint32_t LastError() = 0;

  // Whether `handle` is a console (a terminal).
  virtual bool IsConsole(Handle handle) = 0;

  // Whether the end of input that a Read just gave on `handle` holds for good:
  // true unless `handle` is a terminal (a console) that is still there, where
  // the end was one Ctrl+D (Ctrl+Z) and the person may type on.
  virtual bool InputEndIsFinal(Handle handle) = 0;

  // Whether input lines must be re-encoded for the program: when the console
  // types in another code page than the system's. Asked once.
  virtual bool InputNeedsReencoding() = 0;

  // Re-encodes the `size` bytes of an input line at `text` into `out`, which
  // holds `capacity` bytes. On kDone `*length` is the result's length; when it
  // exceeds `capacity`, nothing was written and a call with that room is needed.
  virtual Reencoded ReencodeInput(const char* text, std::size_t size, char* out,
                                  std::size_t capacity, std::size_t* length) = 0;

  // Ends the process with `status`.
  [[noreturn]] virtual void Exit(int status) = 0;

 protected:
  // A POSIX-style write(2) on a file descriptor: the bytes taken, or -1 with errno set.
  using SystemResult = std::make_signed_t<std::size_t>;
  using SystemWrite = SystemResult (*)(int fd, const void* data, std::size_t size);

  Platform() = default;
  // For a platform whose handles are file descriptors written by `system_write`
  // (the C library's write): Write calls it itself, and ContinueWrite for the rest.
  explicit Platform(SystemWrite system_write) : system_write_(system_write) {}

 private:
  // Write's work on a platform without a system write, and for a write of nothing.
  virtual bool WriteImpl(Handle handle, const char* data, std::uint32_t size,
                         std::uint32_t* written) = 0;
  // Continues a write whose first system call returned `n`, not all `size`
  // bytes: -1 with errno set, or a short count. Only a system write calls it.
  virtual bool ContinueWrite(Handle /*handle*/, const char* /*data*/, std::uint32_t /*size*/,
                             SystemResult /*n*/, std::uint32_t* written) {
    *written = 0;
    return false;
  }

  const SystemWrite system_write_ = nullptr;
};

// The platform of the system the program was built for.
Platform& SystemPlatform();

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_PLATFORM_PLATFORM_H_
