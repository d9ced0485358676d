#ifndef QUORBEL_CONSOLE_PLATFORM_PLATFORM_H_
#define QUORBEL_CONSOLE_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>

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

// The whole operations the console channel asks of the operating system, one
// implementation for each: PosixPlatform, WindowsPlatform, WasiPlatform (for
// WebAssembly) and, in tests, FakePlatform.
class Platform {
 public:
  // The handle of `stream`, not checked.
  virtual Handle StdHandle(StdStream stream) = 0;

  // One read of at most `size` bytes. Blocks until bytes, end of input or an
  // error; `*count` is 0 at end of input. False on failure: see LastError().
  virtual bool Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) = 0;

  // Writes `size` bytes, retrying as the platform must; `*written` is how many
  // were taken, fewer when a call took none. False on failure.
  virtual bool Write(Handle handle, const char* data, std::uint32_t size,
                     std::uint32_t* written) = 0;

  // Whether a write to `handle` that took fewer bytes than it was given is
  // complete all the same, as on a console that counts characters, not bytes.
  virtual bool ShortWriteIsComplete(Handle handle) = 0;

  // The error number of the latest failed Read. The channel asks nothing else:
  // every failed write is 101, whatever its error.
  virtual std::uint32_t LastError() = 0;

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
  Platform() = default;
  Platform(const Platform&) = default;
  Platform& operator=(const Platform&) = default;
  // Never destroyed through this interface: each platform lives as long as the process.
  ~Platform() = default;
};

// The platform of the system the program was built for.
Platform& SystemPlatform();

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_PLATFORM_PLATFORM_H_
