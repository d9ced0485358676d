// Runs in a binary of its own: it replaces the global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "console/channel.h"
#include "console/fake_platform.h"
#include "console/report_matcher.h"

namespace {

// While starving, an allocation of kLimit bytes or more fails, and from then on
// every allocation fails.
std::atomic<bool> starving{false};
std::atomic<bool> exhausted{false};
constexpr std::size_t kLimit = 8192;

}  // namespace

void* operator new(std::size_t size) {
  if (starving && (exhausted || size >= kLimit)) {
    exhausted = true;
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace quorbel::console {
namespace {

TEST(ChannelOutOfMemory, StoringAnAnswerStopsWith203AndTheReportNeedsNoMemory) {
  FakePlatform fake({std::string(8 * kLimit, 'x') + "\n"});
  fake.err.reserve(4096);
  fake.calls.reserve(1024);
  Channel io(fake);
  int status = -1;
  starving = true;
  const int line = __LINE__ + 2;
  try {
    io.ReadLine();
  } catch (const FakePlatform::Exited& exited) {
    status = exited.status;
  }
  starving = false;
  EXPECT_TRUE(exhausted) << "memory never ran out";
  exhausted = false;
  EXPECT_EQ(status, 203);
  EXPECT_TRUE(IsReport(fake.err, 203, "out_of_memory_test.cpp", line));
}

}  // namespace
}  // namespace quorbel::console
