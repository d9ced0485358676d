#ifndef QUORBEL_TESTING_FLAKY_CALLS_H_
#define QUORBEL_TESTING_FLAKY_CALLS_H_

#include <cerrno>

#include "console/platform/posix_platform.h"

namespace quorbel::test {

// The real system calls, but the first reads and writes fail with `error`, the
// first polls with `poll_error`, and the first writes after the failing ones
// return 0 without writing.
class FlakyCalls final : public console::SystemCalls {
 public:
  int error = EINTR;
  int poll_error = EINTR;
  int failing_reads = 0;
  int failing_writes = 0;
  int failing_polls = 0;
  int empty_writes = 0;
  std::size_t max_write = 1 << 20;  // The most one write takes.
  int reads = 0, writes = 0, polls = 0;

  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    ++reads;
    if (failing_reads > 0) return --failing_reads, Fail(error);
    return console::RealSystemCalls().Read(fd, buffer, size);
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    ++writes;
    if (failing_writes > 0) return --failing_writes, Fail(error);
    if (empty_writes > 0) return --empty_writes, 0;
    return console::RealSystemCalls().Write(fd, data, size < max_write ? size : max_write);
  }
  int Poll(pollfd* fds, nfds_t count, int timeout) override {
    ++polls;
    if (failing_polls > 0) return --failing_polls, static_cast<int>(Fail(poll_error));
    return console::RealSystemCalls().Poll(fds, count, timeout);
  }

 private:
  static ssize_t Fail(int what) {
    errno = what;
    return -1;
  }
};

}  // namespace quorbel::test

#endif  // QUORBEL_TESTING_FLAKY_CALLS_H_
