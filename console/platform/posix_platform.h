#ifndef QUORBEL_CONSOLE_PLATFORM_POSIX_PLATFORM_H_
#define QUORBEL_CONSOLE_PLATFORM_POSIX_PLATFORM_H_

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "console/platform/descriptor_platform.h"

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

// The POSIX system calls. A terminal that hangs up gives end of input, also to
// the read it cuts short.
class PosixPlatform final : public DescriptorPlatform {
 public:
  // Ignores SIGPIPE and SIGXFSZ, so that a write to a pipe without a reader,
  // or past the file-size limit, fails instead of killing the process. Over the
  // real calls, its writes call the C library's write from the writer's frame.
  explicit PosixPlatform(SystemCalls& calls = RealSystemCalls());

  // Makes its first call itself: each frame between a read and the line reader
  // costs a misprediction on the way back from the system call.
  bool Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) override;
  bool IsConsole(Handle handle) override;
  // Not a terminal, or a terminal that has hung up.
  bool InputEndIsFinal(Handle handle) override;
  [[noreturn]] void Exit(int status) override;

 private:
  int ReadCall(int fd, char* buffer, std::uint32_t size, std::uint32_t* count) override;
  int WriteCall(int fd, const char* data, std::uint32_t size, std::uint32_t* count) override;
  // EIO on a terminal that has hung up.
  bool ReadErrorEndsInput(int fd, int error) override;
  int Wait(int fd, Ready ready) override;
  // Whether poll reports that the other side of `fd` has hung up.
  bool PollsHangUp(int fd);
  // Whether `fd` is a terminal that has hung up.
  bool HungUp(int fd);

  SystemCalls& calls_;
};

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_PLATFORM_POSIX_PLATFORM_H_
