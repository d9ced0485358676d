/*
 * Carries console reads, writes and waits on POSIX descriptors through a replaceable set of system
 * calls. Read makes the first call here; when that fails, the base class's loop takes over and
 * comes back through ReadErrorEndsInput, Wait and ReadCall. errno carries the cause from one step
 * to the next, so it has to be read before another call can change it.
 */
#include "console/platform/posix_platform.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

SystemCalls& RealSystemCalls() {
  static PosixSystemCalls calls;
  return calls;
}

Platform& SystemPlatform() {
  static PosixPlatform platform;
  return platform;
}

// The choice is by address: only the RealSystemCalls object gives the base ::write. With any other
// object writes go through WriteCall to `calls`, which must outlive the platform. Both signal
// settings hold for the whole process.
PosixPlatform::PosixPlatform(SystemCalls& calls)
    : DescriptorPlatform(&calls == &RealSystemCalls() ? &::write : nullptr), calls_(calls) {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

bool PosixPlatform::Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) {
  const ssize_t n = calls_.Read(static_cast<int>(handle), buffer, size);
  if (n < 0) return ContinueRead(handle, buffer, size, errno, count);
  *count = static_cast<std::uint32_t>(n);
  return true;
}

int PosixPlatform::ReadCall(int fd, char* buffer, std::uint32_t size, std::uint32_t* count) {
  const ssize_t n = calls_.Read(fd, buffer, size);
  if (n < 0) return errno;
  *count = static_cast<std::uint32_t>(n);
  return 0;
}

int PosixPlatform::WriteCall(int fd, const char* data, std::uint32_t size, std::uint32_t* count) {
  const ssize_t n = calls_.Write(fd, data, size);
  if (n < 0) return errno;
  *count = static_cast<std::uint32_t>(n);
  return 0;
}

bool PosixPlatform::ReadErrorEndsInput(int fd, int error) { return error == EIO && HungUp(fd); }

int PosixPlatform::Wait(int fd, Ready ready) {
  const short events = ready == Ready::kToRead ? POLLIN : POLLOUT;
  pollfd event{fd, events, 0};
  // There is no timeout, and revents is not looked at: a hang-up or an error ends the wait too,
  // and the repeated read or write then meets it.
  while (calls_.Poll(&event, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

bool PosixPlatform::PollsHangUp(int fd) {
  // A timeout of 0 asks without waiting. poll reports POLLHUP unasked, so POLLIN alone, as for
  // typed input, is no hang-up.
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

bool PosixPlatform::IsConsole(Handle handle) { return ::isatty(static_cast<int>(handle)) == 1; }

bool PosixPlatform::InputEndIsFinal(Handle handle) {
  const int fd = static_cast<int>(handle);
  return ::isatty(fd) != 1 || PollsHangUp(fd);
}

void PosixPlatform::Exit(int status) { ::_exit(status); }

}  // namespace quorbel::console
