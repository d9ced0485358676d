#ifndef QUORBEL_CONSOLE_PLATFORM_POSIX_PLATFORM_H_
#define QUORBEL_CONSOLE_PLATFORM_POSIX_PLATFORM_H_

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "console/platform/platform.h"

namespace quorbel::console {

// The system calls PosixPlatform makes, abstract so tests can make them fail.
// Each behaves as its POSIX namesake, errno included.
class SystemCalls {
 public:
  virtual ~SystemCalls() = default;
  virtual ssize_t Read(int fd, void* buffer, std::size_t size) = 0;
  virtual ssize_t Write(int fd, const void* data, std::size_t size) = 0;
  virtual int Poll(pollfd* fds, nfds_t count, int timeout) = 0;
};

// The POSIX calls themselves.
SystemCalls& RealSystemCalls();

// Handles are file descriptors 0, 1 and 2. Reads and writes block even on
// non-blocking descriptors, retry interrupted calls, and writes continue short
// writes. errno values become the Windows error numbers the channel expects. A
// terminal that hangs up gives end of input, also to the read it cuts short.
class PosixPlatform final : public Platform {
 public:
  // Ignores SIGPIPE and SIGXFSZ, so that a write to a pipe without a reader,
  // or past the file-size limit, fails instead of killing the process. Over the
  // real calls, its writes call the C library's write from the writer's frame.
  explicit PosixPlatform(SystemCalls& calls = RealSystemCalls());

  Handle StdHandle(StdStream stream) override;
  bool Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) override;
  std::uint32_t LastError() override { return last_error_; }
  bool IsConsole(Handle handle) override;
  // Not a terminal, or a terminal that has hung up.
  bool InputEndIsFinal(Handle handle) override;
  std::uint32_t ConsoleOutputCodePage() override { return kCodePageUtf8; }
  std::uint32_t ConsoleInputCodePage() override { return kCodePageUtf8; }
  std::uint32_t AnsiCodePage() override { return kCodePageUtf8; }
  bool Reencode(std::uint32_t from, std::uint32_t to, std::string& text) override;
  [[noreturn]] void Exit(int status) override;

 private:
  bool WriteImpl(Handle handle, const char* data, std::uint32_t size,
                 std::uint32_t* written) override;
  bool ContinueWrite(Handle handle, const char* data, std::uint32_t size, SystemResult n,
                     std::uint32_t* written) override;
  // After a call on `fd` failed with `error`: true to try again, at once when it
  // was interrupted, or once `fd` is ready for `events` when it would have
  // blocked; false, with last_error_ set, otherwise.
  bool Recover(int fd, int error, short events);
  // Waits until `fd` is ready for `events`; false, with last_error_ set, on failure.
  bool Wait(int fd, short events);
  // Whether poll reports that the other side of `fd` has hung up.
  bool PollsHangUp(int fd);
  // Whether `fd` is a terminal that has hung up.
  bool HungUp(int fd);
  bool Fail(int error);

  SystemCalls& calls_;
  std::uint32_t last_error_ = 0;
};

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_PLATFORM_POSIX_PLATFORM_H_
