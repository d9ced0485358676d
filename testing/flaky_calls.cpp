// Stands in for the C library's read, write and poll in the program it is
// linked into, so that the platform's own calls meet the faults of a FlakyCalls.
#include "testing/flaky_calls.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace quorbel::test {
namespace {

FlakyCalls* active = nullptr;

// The C library's own `name`, the next definition after this one.
template <typename Function>
Function* Next(const char* name) {
  void* found = ::dlsym(RTLD_NEXT, name);
  if (found == nullptr) std::abort();
  return reinterpret_cast<Function*>(found);
}

ssize_t Fail(int what) {
  errno = what;
  return -1;
}

}  // namespace

FlakyCalls::FlakyCalls() {
  if (active != nullptr) std::abort();  // One at a time.
  active = this;
}

FlakyCalls::~FlakyCalls() { active = nullptr; }

}  // namespace quorbel::test

using quorbel::test::active;
using quorbel::test::Fail;
using quorbel::test::Next;

// The C library's headers name their parameters otherwise.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" {

ssize_t read(int fd, void* buffer, size_t size) {
  static auto* const real = Next<ssize_t(int, void*, size_t)>("read");
  if (active != nullptr) {
    if (active->reads++ + active->writes == active->failing_call) return Fail(active->error);
    if (active->failing_reads > 0) return --active->failing_reads, Fail(active->error);
  }
  return real(fd, buffer, size);
}

ssize_t write(int fd, const void* data, size_t size) {
  static auto* const real = Next<ssize_t(int, const void*, size_t)>("write");
  if (active != nullptr) {
    if (active->reads + active->writes++ == active->failing_call) return Fail(active->error);
    if (active->failing_writes > 0) return --active->failing_writes, Fail(active->error);
    if (active->empty_writes > 0) return --active->empty_writes, 0;
    size = std::min(size, active->max_write);
  }
  return real(fd, data, size);
}

int poll(pollfd* fds, nfds_t count, int timeout) {
  static auto* const real = Next<int(pollfd*, nfds_t, int)>("poll");
  if (active != nullptr) {
    ++active->polls;
    active->poll_events.push_back(count > 0 ? fds[0].events : short{0});
    if (active->failing_polls > 0) {
      return --active->failing_polls, static_cast<int>(Fail(active->poll_error));
    }
    // At most 2 s, so that a wait for what never comes fails the test instead of hanging it.
    if (timeout < 0 || timeout > 2000) timeout = 2000;
  }
  return real(fds, count, timeout);
}

}  // extern "C"
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
