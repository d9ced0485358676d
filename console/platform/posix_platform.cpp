#include "console/platform/posix_platform.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "console/platform/errno_table.h"

namespace quorbel::console {
namespace {

class PosixSystemCalls final : public SystemCalls {
 public:
  ssize_t Read(int fd, void* buffer, std::size_t size) override { return ::read(fd, buffer, size); }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    return ::write(fd, data, size);
  }
  int Poll(pollfd* fds, nfds_t count, int timeout) override { return ::poll(fds, count, timeout); }
};

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

SystemCalls& RealSystemCalls() {
  static PosixSystemCalls calls;
  return calls;
}

Platform& SystemPlatform() {
  static PosixPlatform platform;
  return platform;
}

PosixPlatform::PosixPlatform(SystemCalls& calls)
    : Platform(&calls == &RealSystemCalls() ? &::write : nullptr), calls_(calls) {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

Handle PosixPlatform::StdHandle(StdStream stream) {
  switch (stream) {
    case StdStream::kInput:
      return STDIN_FILENO;
    case StdStream::kOutput:
      return STDOUT_FILENO;
    case StdStream::kError:
      break;
  }
  return STDERR_FILENO;
}

bool PosixPlatform::Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) {
  const int fd = static_cast<int>(handle);
  for (;;) {
    const ssize_t n = calls_.Read(fd, buffer, size);
    if (n >= 0) {
      *count = static_cast<std::uint32_t>(n);
      return true;
    }
    const int error = errno;
    if (error == EIO && HungUp(fd)) {
      *count = 0;
      return true;
    }
    if (!Recover(fd, error, POLLIN)) return false;
  }
}

bool PosixPlatform::WriteImpl(Handle handle, const char* data, std::uint32_t size,
                              std::uint32_t* written) {
  const ssize_t n = size == 0 ? 0 : calls_.Write(static_cast<int>(handle), data, size);
  if (n == static_cast<ssize_t>(size)) {
    *written = size;
    return true;
  }
  return ContinueWrite(handle, data, size, n, written);
}

// Out of the way, as Recover is: short and failed writes are rare.
[[gnu::cold]] bool PosixPlatform::ContinueWrite(Handle handle, const char* data, std::uint32_t size,
                                                SystemResult n, std::uint32_t* written) {
  const int fd = static_cast<int>(handle);
  *written = 0;
  for (;;) {
    if (n > 0) {
      *written += static_cast<std::uint32_t>(n);
      if (*written == size) return true;
    } else if (n == 0) {
      return true;  // A device that takes nothing: a short write.
    } else if (!Recover(fd, errno, POLLOUT)) {
      return false;
    }
    n = calls_.Write(fd, data + *written, size - *written);
  }
}

// Out of the way: the loops above stay short without it.
[[gnu::cold]] bool PosixPlatform::Recover(int fd, int error, short events) {
  if (error == EINTR) return true;
  if (!WouldBlock(error)) return Fail(error);
  return Wait(fd, events);
}

bool PosixPlatform::Wait(int fd, short events) {
  pollfd ready{fd, events, 0};
  while (calls_.Poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) return Fail(errno);
  }
  return true;
}

bool PosixPlatform::PollsHangUp(int fd) {
  pollfd hangup{fd, POLLIN, 0};
  int ready;
  do {
    ready = calls_.Poll(&hangup, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (hangup.revents & POLLHUP) != 0;
}

// A terminal that hangs up fails the read in progress with EIO; from then on
// isatty fails on it with EIO, and in the moment before, it polls POLLHUP.
bool PosixPlatform::HungUp(int fd) { return ::isatty(fd) == 1 ? PollsHangUp(fd) : errno == EIO; }

bool PosixPlatform::Fail(int error) {
  last_error_ = ErrnoErrorNumber(error);
  return false;
}

bool PosixPlatform::IsConsole(Handle handle) { return ::isatty(static_cast<int>(handle)) == 1; }

bool PosixPlatform::InputEndIsFinal(Handle handle) {
  const int fd = static_cast<int>(handle);
  return ::isatty(fd) != 1 || PollsHangUp(fd);
}

// The console and the system share one code page here, so the channel never
// asks for a conversion; text is left as it is.
bool PosixPlatform::Reencode(std::uint32_t from, std::uint32_t to, std::string& /*text*/) {
  return from == to;
}

void PosixPlatform::Exit(int status) { ::_exit(status); }

}  // namespace quorbel::console
