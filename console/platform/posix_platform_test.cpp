/*
 * Checks PosixPlatform against real pipes and pseudo-terminals, with FlakyCalls set to fail,
 * shorten or empty a given number of system calls and to count those made. The counts matter as
 * much as the bytes: they tell a wait in poll from a busy loop, and a call made again from one
 * given up. Most tests prepare their pipe, then set up FlakyCalls, then call Read or Write and
 * compare the data, the call counts and LastError. The Terminal class supplies the cases that a
 * pipe cannot: Ctrl+D and hang-up.
 */
#include "console/platform/posix_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "testing/descriptor.h"
#include "testing/flaky_calls.h"

namespace quorbel::console {
namespace {

using test::FlakyCalls;
using test::Pipe;

// One successful Read as a string, empty at end of input. The buffer is larger than any text used
// here, so one call can take it whole.
std::string ReadOnce(PosixPlatform& platform, int fd) {
  char buffer[256];
  std::uint32_t count = 0;
  EXPECT_TRUE(platform.Read(fd, buffer, sizeof buffer, &count));
  return std::string(buffer, count);
}

TEST(PosixPlatform, RetriesInterruptedAndWouldBlockReadsUntilTheyDeliver) {
  // POSIX lets EAGAIN and EWOULDBLOCK be one number or two, so both are tried.
  for (const int error : {EINTR, EAGAIN, EWOULDBLOCK}) {
    Pipe pipe = Pipe::Open();
    ASSERT_TRUE(pipe.read.valid());
    // Written before `calls` exists, so that this preparing write is neither failed nor counted.
    ASSERT_EQ(::write(pipe.write.get(), "A\n", 2), 2);
    FlakyCalls calls;
    calls.error = error;
    calls.failing_reads = 3;
    PosixPlatform platform;
    EXPECT_EQ(ReadOnce(platform, pipe.read.get()), "A\n");
    // Three failures, then the call that delivers.
    EXPECT_EQ(calls.reads, 4);
    EXPECT_EQ(calls.polls, error == EINTR ? 0 : 3) << "waits instead of spinning";
  }
}

// A call that would block waits in poll; a poll interrupted by a signal is
// made again, and a poll that fails otherwise fails the call.
TEST(PosixPlatform, RetriesAnInterruptedWaitUntilTheDescriptorIsReady) {
  for (const bool reading : {true, false}) {
    Pipe pipe = Pipe::Open();
    ASSERT_TRUE(pipe.read.valid());
    // Serves both rounds: the read finds its two bytes, and the write finds a pipe with plenty of
    // room, so the real poll is ready at once either way.
    ASSERT_EQ(::write(pipe.write.get(), "A\n", 2), 2);
    FlakyCalls calls;
    calls.error = EAGAIN;
    calls.failing_reads = calls.failing_writes = 1;
    calls.failing_polls = 2;
    PosixPlatform posix;
    Platform& platform = posix;
    if (reading) {
      EXPECT_EQ(ReadOnce(posix, pipe.read.get()), "A\n");
      EXPECT_EQ(calls.reads, 2);
    } else {
      std::uint32_t written = 0;
      EXPECT_TRUE(platform.Write(pipe.write.get(), "bc", 2, &written));
      EXPECT_EQ(written, 2u);
      EXPECT_EQ(calls.writes, 2);
    }
    // Two polls interrupted and a third that succeeds, all for the one call that would block. Each
    // must ask for the same event, or the wait would be for the wrong direction.
    EXPECT_EQ(calls.polls, 3) << reading;
    const short ready = reading ? POLLIN : POLLOUT;
    EXPECT_EQ(calls.poll_events, std::vector<short>(3, ready)) << reading;
  }
}

TEST(PosixPlatform, WaitWhosePollFailsFailsTheCall) {
  Pipe pipe = Pipe::Open();
  ASSERT_TRUE(pipe.read.valid());
  ASSERT_EQ(::write(pipe.write.get(), "A\n", 2), 2);
  FlakyCalls calls;
  calls.error = EAGAIN;
  calls.poll_error = ENOMEM;
  calls.failing_reads = calls.failing_writes = 1;
  // One failing poll for the read's wait and one for the write's.
  calls.failing_polls = 2;
  PosixPlatform posix;
  Platform& platform = posix;
  char buffer[4];
  std::uint32_t count = 0;
  EXPECT_FALSE(platform.Read(pipe.read.get(), buffer, sizeof buffer, &count));
  EXPECT_EQ(platform.LastError(), kErrorNotEnoughMemory);
  EXPECT_FALSE(platform.Write(pipe.write.get(), "bc", 2, &count));
  // Still the number the read left: a failed write does not set LastError.
  EXPECT_EQ(platform.LastError(), kErrorNotEnoughMemory);
  EXPECT_EQ(calls.polls, 2) << "no poll again after a failure that is no interruption";
}

// Also when the first call is short: each goes on from where the one before stopped.
TEST(PosixPlatform, RetriesWritesAndContinuesShortOnes) {
  for (const int failing : {0, 2}) {
    for (const int error : {EINTR, EAGAIN}) {
      Pipe pipe = Pipe::Open();
      ASSERT_TRUE(pipe.read.valid());
      FlakyCalls calls;
      calls.error = error;
      calls.failing_writes = failing;
      calls.max_write = 3;
      PosixPlatform platform;
      std::uint32_t written = 0;
      EXPECT_TRUE(platform.Write(pipe.write.get(), "abcdefgh", 8, &written));
      EXPECT_EQ(written, 8u);
      // At 3 bytes a call, 8 bytes go as 3, 3 and 2, so three calls succeed; with two failures
      // before them the count is 5.
      EXPECT_EQ(calls.writes, failing + 3);
      pipe.write.Reset();
      EXPECT_EQ(ReadOnce(platform, pipe.read.get()), "abcdefgh") << failing << " " << error;
    }
  }
}

// A write call that takes nothing, as a full device may, makes the write short
// at once: no second call, which could wait or spin for ever.
TEST(PosixPlatform, WriteCallThatTakesNothingIsAShortWriteOfOneCall) {
  for (const std::uint32_t size : {1u, 8u}) {
    Pipe pipe = Pipe::Open();
    ASSERT_TRUE(pipe.read.valid());
    FlakyCalls calls;
    calls.empty_writes = 1;
    PosixPlatform posix;
    Platform& platform = posix;
    // Starts at 7 so that the 0 expected below must come from Write itself.
    std::uint32_t written = 7;
    EXPECT_TRUE(platform.Write(pipe.write.get(), "abcdefgh", size, &written));
    EXPECT_EQ(written, 0u) << size;
    EXPECT_EQ(calls.writes, 1) << size;
    // With the write end closed, reading the empty pipe gives end of input; with it open, the read
    // would wait for ever.
    pipe.write.Reset();
    EXPECT_EQ(ReadOnce(posix, pipe.read.get()), "") << size;
  }
}

TEST(PosixPlatform, ReadOnANonBlockingDescriptorWaitsForInput) {
  Pipe pipe = Pipe::Open();
  ASSERT_TRUE(pipe.read.valid());
  // From here a read of the empty pipe fails with EAGAIN instead of blocking, which sends Read
  // into its wait.
  ASSERT_EQ(::fcntl(pipe.read.get(), F_SETFL, O_NONBLOCK), 0);
  std::thread typist([&] {
    // Gives the main thread time to find the pipe empty first. Should the bytes come earlier, the
    // test still passes, with fewer reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(::write(pipe.write.get(), "late\n", 5), 5);
  });
  FlakyCalls calls;
  PosixPlatform platform;
  EXPECT_EQ(ReadOnce(platform, pipe.read.get()), "late\n");
  typist.join();
  // Usually two reads, one that would block and one that delivers; the bound leaves room for one
  // more.
  EXPECT_LE(calls.reads, 3) << "polls, not spins";
}

TEST(PosixPlatform, EndOfInputIsAReadOfNothing) {
  Pipe pipe = Pipe::Open();
  ASSERT_TRUE(pipe.read.valid());
  pipe.write.Reset();
  PosixPlatform platform;
  EXPECT_EQ(ReadOnce(platform, pipe.read.get()), "");
}

// A pseudo-terminal, whose other side the test can type at, or close: it then
// hangs up.
class Terminal {
 public:
  Terminal() {
    int master = -1;
    int slave = -1;
    // EXPECT, as googletest's ASSERT macros return from the function and so cannot be used in a
    // constructor.
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    master_.Reset(master);
    slave_.Reset(slave);
  }
  int slave() const { return slave_.get(); }
  void Type(std::string_view keys) {
    ASSERT_EQ(::write(master_.get(), keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  void HangUp() { master_.Reset(); }
  // Whether input is ready to be read within a second.
  bool InputReady() const {
    pollfd readable{slave(), POLLIN, 0};
    return ::poll(&readable, 1, 1000) == 1 && (readable.revents & POLLIN) != 0;
  }

 private:
  test::Descriptor master_;  // Declared first, so that it closes last, after the slave.
  test::Descriptor slave_;
};

TEST(PosixPlatform, EndOfInputIsFinalButOnALiveTerminal) {
  PosixPlatform platform;
  Terminal terminal;
  EXPECT_FALSE(platform.InputEndIsFinal(terminal.slave())) << "a Ctrl+D typed";
  terminal.HangUp();
  EXPECT_TRUE(platform.InputEndIsFinal(terminal.slave())) << "hung up";
  Pipe pipe = Pipe::Open();
  pipe.write.Reset();
  EXPECT_TRUE(platform.InputEndIsFinal(pipe.read.get()));
  // A character device that is no terminal: isatty decides, not the kind of file.
  const test::Descriptor null = test::Descriptor::Open("/dev/null", O_RDONLY);
  EXPECT_TRUE(platform.InputEndIsFinal(null.get()));
}

// Ctrl+D ends one read; what is typed after it is input still to come, which
// the terminal reports as ready to read, and no hang-up.
TEST(PosixPlatform, CtrlDWithInputTypedAfterItIsNoHangUp) {
  PosixPlatform platform;
  Terminal terminal;
  // Two literals, because a hex escape takes every hex digit that follows: in one literal the A
  // would join the escape and Ctrl+D would be lost.
  terminal.Type(
      "\x04"
      "A\n");
  // Ctrl+D at the start of a line hands the reader zero bytes and leaves the line after it in the
  // terminal's queue.
  EXPECT_EQ(ReadOnce(platform, terminal.slave()), "");
  ASSERT_TRUE(terminal.InputReady());
  EXPECT_FALSE(platform.InputEndIsFinal(terminal.slave()));
  EXPECT_EQ(ReadOnce(platform, terminal.slave()), "A\n");
}

TEST(PosixPlatform, TerminalThatHangsUpGivesEndOfInputEvenToTheReadItCuts) {
  for (const bool cut : {false, true}) {
    Terminal terminal;
    terminal.HangUp();
    FlakyCalls calls;  // The read in progress when the terminal hangs up fails with EIO.
    calls.error = EIO;
    // Uncut, the read goes straight to the hung-up terminal. Cut, the first call fails with EIO,
    // and Read must look at the terminal to turn that failure into end of input.
    calls.failing_reads = cut ? 1 : 0;
    PosixPlatform platform;
    EXPECT_EQ(ReadOnce(platform, terminal.slave()), "") << cut;
  }
  // The same EIO with the other side still open: isatty succeeds and poll shows no POLLHUP, so the
  // error stands.
  Terminal live;
  FlakyCalls calls;
  calls.error = EIO;
  calls.failing_reads = 1;
  PosixPlatform platform;
  char buffer[4];
  std::uint32_t count = 0;
  EXPECT_FALSE(platform.Read(live.slave(), buffer, sizeof buffer, &count));
  EXPECT_EQ(platform.LastError(), 30u) << "EIO on a terminal still there is an I/O error";
}

TEST(PosixPlatform, WriteToAPipeWithoutReaderFails) {
  Pipe pipe = Pipe::Open();
  ASSERT_TRUE(pipe.read.valid());
  pipe.read.Reset();
  FlakyCalls calls;
  // Its constructor ignores SIGPIPE; without that, the write below would kill the test process
  // instead of failing with EPIPE.
  PosixPlatform platform;
  std::uint32_t written = 0;
  EXPECT_FALSE(platform.Write(pipe.write.get(), "x", 1, &written));
  EXPECT_EQ(calls.writes, 1) << "EPIPE is no call to make again";
}

TEST(PosixPlatform, OverTheRealCallsWritesNothingAndLinesWhole) {
  PosixPlatform real;
  Pipe pipe = Pipe::Open();
  ASSERT_TRUE(pipe.read.valid());
  // Starts at 7 to show that a write of no bytes succeeds and still sets the count to 0.
  std::uint32_t written = 7;
  EXPECT_TRUE(real.Write(pipe.write.get(), "", 0, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(real.Write(pipe.write.get(), "abc\r\n", 5, &written));
  EXPECT_EQ(written, 5u);
  pipe.write.Reset();
  EXPECT_EQ(ReadOnce(real, pipe.read.get()), "abc\r\n");
}

TEST(PosixPlatform, FailedReadsCarryWindowsErrorNumbers) {
  // EFAULT and ETIMEDOUT have no case of their own in ErrnoErrorNumber and stand for its default.
  // The EIO row needs descriptor 0 not to be a hung-up terminal, where EIO would be end of input.
  const std::pair<int, std::uint32_t> cases[] = {
      {EBADF, kErrorInvalidHandle},     {EPIPE, kErrorBrokenPipe},  {ENOSPC, kErrorDiskFull},
      {EDQUOT, kErrorDiskFull},         {EFBIG, kErrorDiskFull},    {EACCES, kErrorAccessDenied},
      {EPERM, kErrorAccessDenied},      {EIO, kErrorReadFault},     {EISDIR, kErrorInvalidFunction},
      {EINVAL, kErrorInvalidParameter}, {ENXIO, kErrorNotReady},    {ENODEV, kErrorNotReady},
      {ENOMEM, kErrorNotEnoughMemory},  {EFAULT, kErrorGenFailure}, {ETIMEDOUT, kErrorGenFailure}};
  for (const auto& [error, number] : cases) {
    FlakyCalls calls;
    calls.error = error;
    calls.failing_reads = calls.failing_writes = 1;
    PosixPlatform platform;
    char buffer[4];
    std::uint32_t count = 0;
    EXPECT_FALSE(platform.Read(0, buffer, sizeof buffer, &count));
    EXPECT_EQ(platform.LastError(), number) << std::strerror(error);
    EXPECT_FALSE(platform.Write(1, "x", 1, &count)) << std::strerror(error);
  }
}

TEST(PosixPlatform, ClosedDescriptorFailsWithInvalidHandle) {
  PosixPlatform platform;
  char buffer[4];
  std::uint32_t count = 0;
  // No open descriptor is negative, so the real read fails with EBADF.
  EXPECT_FALSE(platform.Read(-1, buffer, sizeof buffer, &count));
  EXPECT_EQ(platform.LastError(), kErrorInvalidHandle);
}

}  // namespace
}  // namespace quorbel::console
