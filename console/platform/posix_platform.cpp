/*
 * Makes the console's reads, writes and waits out of POSIX system calls. Read and Write each wrap
 * one call in a lambda that gives 0 or an errno value, and the shared loops ReadRetried and
 * WriteAll make it again as needed, with Wait before the next try when a call would block. Only
 * the read path is given last_error_, so a failed write leaves the number of the latest failed
 * read in place.
 */
#include "console/platform/posix_platform.h"

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include "console/platform/errno_table.h"

namespace quorbel::console {

Platform& SystemPlatform() {
  static PosixPlatform platform;
  return platform;
}

PosixPlatform::PosixPlatform() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

bool PosixPlatform::Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) {
  const int fd = static_cast<int>(handle);
  const auto read = [&] {
    const ssize_t n = ::read(fd, buffer, size);
    if (n < 0) return errno;
    *count = static_cast<std::uint32_t>(n);
    return 0;
  };
  return ReadRetried(
      read, [fd] { return Wait(fd, Ready::kToRead); },
      [fd](int error) { return ReadErrorEndsInput(fd, error); }, count, &last_error_);
}

bool PosixPlatform::Write(Handle handle, const char* data, std::uint32_t size,
                          std::uint32_t* written) {
  const int fd = static_cast<int>(handle);
  const auto write = [fd](const char* bytes, std::uint32_t length, std::uint32_t* taken) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0) return errno;
    *taken = static_cast<std::uint32_t>(n);
    return 0;
  };
  return WriteAll(data, size, written, write, [fd] { return Wait(fd, Ready::kToWrite); });
}

bool PosixPlatform::ReadErrorEndsInput(int fd, int error) { return error == EIO && HungUp(fd); }

int PosixPlatform::Wait(int fd, Ready ready) {
  const short events = ready == Ready::kToRead ? POLLIN : POLLOUT;
  pollfd event{fd, events, 0};
  while (::poll(&event, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  // Also 0 when poll reports only POLLERR or POLLHUP: the read or write tried next then meets the
  // end or the error itself.
  return 0;
}

bool PosixPlatform::PollsHangUp(int fd) {
  pollfd hangup{fd, POLLIN, 0};
  int ready;
  do {
    // A timeout of 0 asks for the state as it is now, so a live terminal with nothing typed gives
    // 0 at once and counts as not hung up.
    ready = ::poll(&hangup, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (hangup.revents & POLLHUP) != 0;
}

// A terminal that hangs up fails the read in progress with EIO; from then on
// isatty fails on it with EIO, and in the moment before, it polls POLLHUP.
bool PosixPlatform::HungUp(int fd) { return ::isatty(fd) == 1 ? PollsHangUp(fd) : errno == EIO; }

bool PosixPlatform::IsConsole(Handle handle) { return ::isatty(static_cast<int>(handle)) == 1; }

bool PosixPlatform::InputEndIsFinal(Handle handle) {
  const int fd = static_cast<int>(handle);
  return ::isatty(fd) != 1 || PollsHangUp(fd);
}

void PosixPlatform::Exit(int status) { ::_exit(status); }

}  // namespace quorbel::console
