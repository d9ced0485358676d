// Makes every read and write of a complete run fail in turn, in every way the
// platform can fail, and checks that the run stops at once, the one way it should.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "testing/fake_platform.h"
#include "testing/outcome.h"
#include "testing/program.h"
#include "testing/report_matcher.h"

#if defined(__linux__)
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "console/channel.h"
#include "console/platform/posix_platform.h"
#include "quiz/run.h"
#include "testing/descriptor.h"
#include "testing/flaky_calls.h"
#endif

namespace quorbel::quiz {
namespace {

using test::FakePlatform;
using test::Outcome;
using test::RunProgram;
using Fault = FakePlatform::Fault;

// The one source file every report of the running program names.
constexpr std::string_view kMainSource = "run.cpp";

// Answers that take every path: right at the first, second and third attempt,
// further attempts, empty and lower-case answers, and the final Enter.
const std::deque<std::string> kScript = {"A\n", "B\n", "D\n", "a\n", "b\n", "A\n", "x\n", "y\n",
                                         "z\n", "C\n", "C\n", "\n",  "A\n", "D\n", "B\n", "C\n",
                                         "D\n", "A\n", "C\n", "D\n", "\n",  "B\n", "\n"};

// The complete run without faults, and every call it made. Each read takes
// one answer: read number j takes kScript[j].
struct Reference {
  Outcome outcome;
  std::vector<FakePlatform::Call> calls;
};

const Reference& TheReference() {
  static const Reference reference = [] {
    FakePlatform fake(kScript);
    Outcome outcome = RunProgram(fake);
    return Reference{std::move(outcome), fake.calls};
  }();
  return reference;
}

// The program over `fake` with `fault` at call `k`, or at every call from `k` on.
Outcome RunWithFault(std::size_t k, Fault fault, bool from_here_on, FakePlatform& fake,
                     RunState& run) {
  if (from_here_on) {
    fake.failing_from = k;
    fake.failing = fault;
  } else {
    fake.faults[k] = fault;
  }
  return RunProgram(fake, run);
}

Outcome RunWithFault(std::size_t k, Fault fault, bool from_here_on, FakePlatform& fake) {
  RunState run;
  return RunWithFault(k, fault, from_here_on, fake, run);
}

// Whether every call after call `k` went to standard error.
bool OnlyReportAfter(const FakePlatform& fake, std::size_t k) {
  for (std::size_t i = k + 1; i < fake.calls.size(); ++i) {
    if (fake.calls[i].handle != FakePlatform::kErr) return false;
  }
  return true;
}

TEST(FaultSweep, ReferenceRunCompletes) {
  const Reference& reference = TheReference();
  EXPECT_EQ(reference.outcome.status, 0);
  EXPECT_EQ(reference.outcome.err, "");
  FakePlatform fake(kScript);
  RunState run;
  RunProgram(fake, run);
  EXPECT_EQ(run.SCORE1, 3 + 2 + 1 + 0 + 3 + 2 + 3 + 3 + 2 + 0);
  std::size_t reads = 0;
  for (const auto& call : reference.calls) reads += call.read ? 1 : 0;
  EXPECT_EQ(reads, kScript.size());
}

TEST(FaultSweep, EveryFailedOrShortWriteStopsWith101RightThere) {
  const auto& [reference, calls] = TheReference();
  const std::string& out = reference.out;
  for (std::size_t k = 0; k < calls.size(); ++k) {
    if (calls[k].read) continue;
    const std::size_t before = calls[k].out_before;
    struct Case {
      Fault fault;
      bool from_here_on;
      std::string out;
    };
    const Case cases[] = {
        {Fault::Error(console::kErrorWriteFault), false, out.substr(0, before)},
        {Fault::Error(console::kErrorDiskFull), false, out.substr(0, before)},
        {Fault::ShortBy(1), false, out.substr(0, before + calls[k].size - 1)},
        {Fault::Error(console::kErrorInvalidHandle), true, out.substr(0, before)},
        {Fault::Error(console::kErrorWriteFault), true, out.substr(0, before)},
    };
    for (const Case& c : cases) {
      FakePlatform fake(kScript);
      const Outcome outcome = RunWithFault(k, c.fault, c.from_here_on, fake);
      SCOPED_TRACE("write " + std::to_string(k) + " error " + std::to_string(c.fault.error) +
                   (c.from_here_on ? " from here on" : ""));
      EXPECT_EQ(outcome.status, 101);
      EXPECT_EQ(outcome.out, c.out);
      EXPECT_TRUE(OnlyReportAfter(fake, k));
      if (c.from_here_on) {
        EXPECT_EQ(outcome.err, "");
      } else {
        EXPECT_TRUE(test::IsQuizReportFrom(outcome.err, 101, kMainSource));
      }
    }
  }
}

TEST(FaultSweep, EveryFailedReadStopsWithItsNumberRightThere) {
  // Two rows of the read-error table, to show it is wired in at every read: one
  // number it maps, one it keeps (the whole table: error_report_test.cpp).
  const std::pair<std::uint32_t, int> table[] = {{console::kErrorWriteProtect, 150},
                                                 {console::kErrorInvalidHandle, 6}};
  const auto& [reference, calls] = TheReference();
  for (std::size_t k = 0; k < calls.size(); ++k) {
    if (!calls[k].read) continue;
    for (const auto& [error, status] : table) {
      for (const bool from_here_on : {false, true}) {
        FakePlatform fake(kScript);
        const Outcome outcome = RunWithFault(k, Fault::Error(error), from_here_on, fake);
        SCOPED_TRACE("read " + std::to_string(k) + " error " + std::to_string(error) +
                     (from_here_on ? " from here on" : ""));
        EXPECT_EQ(outcome.status, status);
        EXPECT_EQ(outcome.out, reference.out.substr(0, calls[k].out_before));
        EXPECT_TRUE(OnlyReportAfter(fake, k));
        if (from_here_on) {
          EXPECT_EQ(outcome.err, "");
        } else {
          EXPECT_TRUE(test::IsQuizReportFrom(outcome.err, status, kMainSource));
        }
      }
    }
  }
}

// End of input is no failure: the run goes on exactly as if the input had
// ended there (or had an end in it, since every later read asks again).
TEST(FaultSweep, EndOfInputAtEveryReadLetsTheRunGoOn) {
  const auto& calls = TheReference().calls;
  std::size_t j = 0;  // The number of the read, and of the answer it takes.
  for (std::size_t k = 0; k < calls.size(); ++k) {
    if (!calls[k].read) continue;
    std::deque<std::string> gap = kScript;
    gap.insert(gap.begin() + static_cast<std::ptrdiff_t>(j), "");
    const std::deque<std::string> cut(kScript.begin(),
                                      kScript.begin() + static_cast<std::ptrdiff_t>(j));
    struct Case {
      Fault fault;
      bool from_here_on;
      std::deque<std::string> same_as;
    };
    const Case cases[] = {
        {Fault::EndOfInput(), false, gap},
        {Fault::Error(console::kErrorBrokenPipe), false, gap},
        {Fault::EndOfInput(), true, cut},
    };
    for (const Case& c : cases) {
      FakePlatform fake(kScript);
      RunState run;
      const Outcome outcome = RunWithFault(k, c.fault, c.from_here_on, fake, run);
      FakePlatform same(c.same_as);
      RunState expected_run;
      const Outcome expected = RunProgram(same, expected_run);
      SCOPED_TRACE("read " + std::to_string(k) + (c.from_here_on ? " from here on" : ""));
      EXPECT_EQ(outcome.status, 0);
      EXPECT_EQ(outcome.err, "");
      EXPECT_EQ(outcome.out, expected.out);
      EXPECT_EQ(run.SCORE1, expected_run.SCORE1);
    }
    ++j;
  }
}

#if defined(__linux__)
// All of `fd` until its end.
std::string Drain(int fd) {
  std::string all;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    all.append(buffer, static_cast<std::size_t>(n));
  }
  return all;
}

// The program over the POSIX platform as it ships, in a child process whose
// standard streams are pipes, kScript its input at once: its read or write
// numbered `failing_call` (none when -1) fails with `error`.
Outcome RunOverPosix(int failing_call, int error) {
  test::Pipe in = test::Pipe::Open();
  test::Pipe out = test::Pipe::Open();
  test::Pipe err = test::Pipe::Open();
  std::string input;
  for (const std::string& answer : kScript) input += answer;
  EXPECT_EQ(::write(in.write.get(), input.data(), input.size()),
            static_cast<ssize_t>(input.size()));
  in.write.Reset();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::dup2(in.read.get(), 0) < 0 || ::dup2(out.write.get(), 1) < 0 ||
        ::dup2(err.write.get(), 2) < 0) {
      ::_exit(126);
    }
    test::FlakyCalls calls;
    calls.error = error;
    calls.failing_call = failing_call;
    console::PosixPlatform platform;
    console::Channel io(platform);
    static RunState run;
    Quiz(io, run);
    ::_exit(125);  // Not reached: the run ends the process.
  }
  out.write.Reset();
  err.write.Reset();
  Outcome outcome;
  outcome.out = Drain(out.read.get());
  outcome.err = Drain(err.read.get());
  int status = 0;
  ::waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// Every read and write of a complete run on the POSIX platform, made through
// the C library: interrupted or blocked once, the run is as if it had not
// been; failing, it stops right there, a read with its number, a write with 101.
TEST(FaultSweep, EveryCallOfARunOverThePosixPlatformRecoversOrStopsRightThere) {
  const Outcome reference = RunOverPosix(-1, 0);
  ASSERT_EQ(reference.status, 0);
  ASSERT_EQ(reference.err, "");
  int call = 0;
  for (;; ++call) {
    ASSERT_LT(call, 200) << "a run of so many calls";
    SCOPED_TRACE("call " + std::to_string(call));
    for (const int error : {EINTR, EAGAIN}) {
      const Outcome outcome = RunOverPosix(call, error);
      EXPECT_EQ(outcome.status, 0) << error;
      EXPECT_EQ(outcome.out, reference.out) << error;
      EXPECT_EQ(outcome.err, "") << error;
    }
    const Outcome failed = RunOverPosix(call, EIO);
    if (failed.status == 0) break;  // No call of that number: the run is over.
    const int status = failed.status == 161 ? 161 : 101;  // A read's EIO, or a write's.
    EXPECT_EQ(failed.status, status);
    EXPECT_EQ(failed.out, reference.out.substr(0, failed.out.size()));
    EXPECT_TRUE(test::IsQuizReportFrom(failed.err, status, kMainSource));
  }
  EXPECT_GT(call, 20) << "the calls of a whole run";
}
#endif

}  // namespace
}  // namespace quorbel::quiz
