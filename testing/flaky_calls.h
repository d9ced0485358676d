#ifndef QUORBEL_TESTING_FLAKY_CALLS_H_
#define QUORBEL_TESTING_FLAKY_CALLS_H_

#include <poll.h>

#include <cerrno>
#include <cstddef>
#include <vector>

namespace quorbel::test {

// Faults in the C library's read, write and poll, which a program linked with
// flaky_calls.cpp makes through the one FlakyCalls alive, if any: its first
// reads and writes fail with `error`, its first polls with `poll_error`, and the
// first writes after the failing ones return 0 without writing; the read or
// write numbered `failing_call`, counted from 0 over both, fails with `error`
// too. Every other call is the C library's own.
class FlakyCalls {
 public:
  FlakyCalls();
  FlakyCalls(const FlakyCalls&) = delete;
  FlakyCalls& operator=(const FlakyCalls&) = delete;
  ~FlakyCalls();

  int error = EINTR;
  int poll_error = EINTR;
  int failing_reads = 0;
  int failing_writes = 0;
  int failing_polls = 0;
  int empty_writes = 0;
  int failing_call = -1;
  std::size_t max_write = 1 << 20;  // The most one write takes.
  int reads = 0, writes = 0, polls = 0;
  std::vector<short> poll_events;  // What each poll waited for.
};

}  // namespace quorbel::test

#endif  // QUORBEL_TESTING_FLAKY_CALLS_H_
