// Runs in a binary of its own: it replaces malloc, as glibc allows a program to.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/channel.h"
#include "testing/fake_platform.h"
#include "testing/line_io.h"
#include "testing/outcome.h"
#include "testing/report_matcher.h"

// glibc's own allocator, under its reserved names.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

// While starving, an allocation of kLimit bytes or more fails, and from then on
// every allocation fails.
std::atomic<bool> starving{false};
std::atomic<bool> exhausted{false};
constexpr std::size_t kLimit = 8192;

// Starves while it lives; memory is plentiful again before the fake's exit is caught.
struct Starving {
  Starving() { starving = true; }
  ~Starving() { starving = false; }
  Starving(const Starving&) = delete;
  Starving& operator=(const Starving&) = delete;
};

// Above the ceiling, an allocation fails, and those below it go on succeeding.
std::atomic<std::size_t> ceiling{SIZE_MAX};

// While recording, the sizes asked of malloc and realloc, the first 64 of them.
std::atomic<bool> recording{false};
std::array<std::size_t, 64> asked{};
std::atomic<std::size_t> asked_count{0};

bool Refused(std::size_t size) {
  if (recording && asked_count < asked.size()) asked[asked_count++] = size;
  if (size > ceiling) {
    errno = ENOMEM;
    return true;
  }
  if (!starving || (!exhausted && size < kLimit)) return false;
  exhausted = true;
  errno = ENOMEM;
  return true;
}

}  // namespace

// The C library's functions, replaced; its headers name their parameters otherwise.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" {
void* malloc(std::size_t size) { return Refused(size) ? nullptr : __libc_malloc(size); }
void* calloc(std::size_t count, std::size_t size) {
  return Refused(count * size) ? nullptr : __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
  return Refused(size) ? nullptr : __libc_realloc(block, size);
}
void free(void* block) { __libc_free(block); }
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)

namespace quorbel::console {
namespace {

using test::FakePlatform;
using test::IsReport;
using test::Outcome;

TEST(ChannelOutOfMemory, StoringAnAnswerStopsWith203AndTheReportNeedsNoMemory) {
  for (const bool refuse_all : {false, true}) {
    FakePlatform fake({std::string(8 * kLimit, 'x') + "\n"});
    fake.err.reserve(4096);
    fake.calls.reserve(1024);
    Channel io(fake);
    const int line = __LINE__ + 4;
    const Outcome outcome = test::OutcomeOf(fake, [&] {
      const Starving starving_now;
      exhausted = refuse_all;  // Else from the first big block on.
      test::ReadLine(io);
    });
    EXPECT_TRUE(exhausted) << "memory never ran out";
    exhausted = false;
    EXPECT_EQ(outcome.status, 203) << refuse_all;
    EXPECT_TRUE(IsReport(outcome.err, 203, "out_of_memory_test.cpp", line)) << refuse_all;
  }
}

TEST(ChannelOutOfMemory, GrowingTheLineReadIntoStopsWith203Too) {
  FakePlatform fake({"short\n" + std::string(8 * kLimit, 'x') + "\n"});
  fake.err.reserve(4096);
  fake.calls.reserve(1024);
  Channel io(fake);
  ByteString answer;
  io.ReadLine(answer);
  const int line = __LINE__ + 3;
  const Outcome outcome = test::OutcomeOf(fake, [&] {
    const Starving starving_now;
    io.ReadLine(answer);
  });
  EXPECT_TRUE(exhausted) << "memory never ran out";
  exhausted = false;
  EXPECT_EQ(outcome.status, 203);
  EXPECT_TRUE(IsReport(outcome.err, 203, "out_of_memory_test.cpp", line));
}

// A wrong answer after the third replaces the one before in its slot: with no
// memory to be had at all, it still fits where the one before was.
TEST(ChannelOutOfMemory, AnAnswerReadIntoTheOneBeforeNeedsNoMemory) {
  const std::string first(1000, 'a');
  const std::string second(1000, 'b');
  const std::string third(10, 'c');
  FakePlatform fake({first + "\n" + second + "\n" + third + "\n"});
  fake.calls.reserve(1024);
  Channel io(fake);
  ByteString answer;
  io.ReadLine(answer);
  {
    const Starving starving_now;
    exhausted = true;  // Every allocation fails from here on.
    io.ReadLine(answer);
    EXPECT_EQ(answer, second);
    io.ReadLine(answer);
    EXPECT_EQ(answer, third);
  }
  exhausted = false;
}

// Where doubling cannot be had, a line still takes what memory is left, up to
// the last byte; past that, the append fails and leaves the bytes as they were.
TEST(ByteStringOutOfMemory, GrowsByLessThanDoublingUpToWhatMemoryHolds) {
  const std::string chunk(1000, 'x');
  ByteString line;
  ceiling = 9001;
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(line.Append(chunk)) << i;
  EXPECT_TRUE(line.Append("y"));
  EXPECT_FALSE(line.Append(chunk));
  ceiling = SIZE_MAX;
  std::string expected;
  for (int i = 0; i < 9; ++i) expected += chunk;
  EXPECT_EQ(line.size(), expected.size() + 1);
  EXPECT_TRUE(line == expected + "y");
}

// Each size asked after doubling is refused adds half as much to the capacity
// as the one before, down to exactly what is needed.
TEST(ByteStringOutOfMemory, AsksForHalfAsMuchMoreEachTimeDownToWhatIsNeeded) {
  const std::string chunk(1000, 'x');
  ByteString line;
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(line.Append(chunk));
  ASSERT_EQ(line.capacity(), 8000u);
  const auto steps = [](ByteString& grown, std::string_view more) {
    asked_count = 0;
    recording = true;
    const bool appended = grown.Append(more);
    recording = false;
    EXPECT_TRUE(appended);
    return std::vector<std::size_t>(asked.begin(), asked.begin() + asked_count.load());
  };
  ceiling = 9001;
  EXPECT_EQ(steps(line, chunk), (std::vector<std::size_t>{16000, 12000, 10000, 9000}));
  EXPECT_EQ(steps(line, "y"),
            (std::vector<std::size_t>{18000, 13500, 11250, 10125, 9562, 9281, 9140, 9070, 9035,
                                      9017, 9008, 9004, 9002, 9001}));
  ceiling = SIZE_MAX;
  EXPECT_EQ(line.capacity(), 9001u);
}

}  // namespace
}  // namespace quorbel::console
