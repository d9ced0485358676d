// GoogleTest's own hook for a port, put before its include directory in Windows cross builds:
// the win32 thread model of MinGW's GCC before 13 has no std::mutex or std::condition_variable,
// on which GoogleTest's Notification is built, so it is built here on an atomic flag instead.
#ifndef QUORBEL_TESTING_GTEST_WIN32_GTEST_INTERNAL_CUSTOM_GTEST_PORT_H_
#define QUORBEL_TESTING_GTEST_WIN32_GTEST_INTERNAL_CUSTOM_GTEST_PORT_H_

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

// Lets threads that GoogleTest starts wait until it tells them to go; the program's tests start
// no thread, so the wait never spins in them.
class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { notified_.store(true, std::memory_order_release); }
  void WaitForNotification() {
    while (!notified_.load(std::memory_order_acquire)) {
    }
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace testing::internal

#endif  // QUORBEL_TESTING_GTEST_WIN32_GTEST_INTERNAL_CUSTOM_GTEST_PORT_H_
