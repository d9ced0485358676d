#include "console/platform/posix_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "testing/flaky_calls.h"

namespace quorbel::console {
namespace {

using testing::FlakyCalls;

class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void CloseRead() { Close(fds_[0]); }
  void CloseWrite() { Close(fds_[1]); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2];
};

std::string ReadOnce(PosixPlatform& platform, int fd) {
  char buffer[256];
  std::uint32_t count = 0;
  EXPECT_TRUE(platform.Read(fd, buffer, sizeof buffer, &count));
  return std::string(buffer, count);
}

TEST(PosixPlatform, RetriesInterruptedAndWouldBlockReadsUntilTheyDeliver) {
  for (const int error : {EINTR, EAGAIN, EWOULDBLOCK}) {
    Pipe pipe;
    ASSERT_EQ(::write(pipe.write_end(), "A\n", 2), 2);
    FlakyCalls calls;
    calls.error = error;
    calls.failing_reads = 3;
    PosixPlatform platform(calls);
    EXPECT_EQ(ReadOnce(platform, pipe.read_end()), "A\n");
    EXPECT_EQ(calls.reads, 4);
    EXPECT_EQ(calls.polls, error == EINTR ? 0 : 3) << "waits instead of spinning";
  }
}

TEST(PosixPlatform, RetriesWritesAndContinuesShortOnes) {
  for (const int error : {EINTR, EAGAIN}) {
    Pipe pipe;
    FlakyCalls calls;
    calls.error = error;
    calls.failing_writes = 2;
    calls.max_write = 3;
    PosixPlatform platform(calls);
    std::uint32_t written = 0;
    EXPECT_TRUE(platform.Write(pipe.write_end(), "abcdefgh", 8, &written));
    EXPECT_EQ(written, 8u);
    EXPECT_EQ(calls.writes, 2 + 3);
    pipe.CloseWrite();
    EXPECT_EQ(ReadOnce(platform, pipe.read_end()), "abcdefgh");
  }
}

TEST(PosixPlatform, ReadOnANonBlockingDescriptorWaitsForInput) {
  Pipe pipe;
  ASSERT_EQ(::fcntl(pipe.read_end(), F_SETFL, O_NONBLOCK), 0);
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(::write(pipe.write_end(), "late\n", 5), 5);
  });
  FlakyCalls calls;
  PosixPlatform platform(calls);
  EXPECT_EQ(ReadOnce(platform, pipe.read_end()), "late\n");
  typist.join();
  EXPECT_LE(calls.reads, 3) << "polls, not spins";
}

TEST(PosixPlatform, EndOfInputIsAReadOfNothing) {
  Pipe pipe;
  pipe.CloseWrite();
  PosixPlatform platform;
  EXPECT_EQ(ReadOnce(platform, pipe.read_end()), "");
}

// A pseudo-terminal, whose other side the test can close: it then hangs up.
class Terminal {
 public:
  Terminal() { EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  ~Terminal() {
    HangUp();
    ::close(slave_);
  }
  int slave() const { return slave_; }
  void HangUp() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

TEST(PosixPlatform, EndOfInputIsFinalButOnALiveTerminal) {
  PosixPlatform platform;
  Terminal terminal;
  EXPECT_FALSE(platform.InputEndIsFinal(terminal.slave())) << "a Ctrl+D typed";
  terminal.HangUp();
  EXPECT_TRUE(platform.InputEndIsFinal(terminal.slave())) << "hung up";
  Pipe pipe;
  pipe.CloseWrite();
  EXPECT_TRUE(platform.InputEndIsFinal(pipe.read_end()));
  const int null = ::open("/dev/null", O_RDONLY);
  EXPECT_TRUE(platform.InputEndIsFinal(null));
  ::close(null);
}

TEST(PosixPlatform, TerminalThatHangsUpGivesEndOfInputEvenToTheReadItCuts) {
  for (const bool cut : {false, true}) {
    Terminal terminal;
    terminal.HangUp();
    FlakyCalls calls;  // The read in progress when the terminal hangs up fails with EIO.
    calls.error = EIO;
    calls.failing_reads = cut;
    PosixPlatform platform(calls);
    EXPECT_EQ(ReadOnce(platform, terminal.slave()), "") << cut;
  }
  Terminal live;
  FlakyCalls calls;
  calls.error = EIO;
  calls.failing_reads = 1;
  PosixPlatform platform(calls);
  char buffer[4];
  std::uint32_t count = 0;
  EXPECT_FALSE(platform.Read(live.slave(), buffer, sizeof buffer, &count));
  EXPECT_EQ(platform.LastError(), 30u) << "EIO on a terminal still there is an I/O error";
}

TEST(PosixPlatform, WriteToAPipeWithoutReaderFailsAsBrokenPipe) {
  Pipe pipe;
  pipe.CloseRead();
  PosixPlatform platform;
  std::uint32_t written = 0;
  EXPECT_FALSE(platform.Write(pipe.write_end(), "x", 1, &written));
  EXPECT_EQ(platform.LastError(), kErrorBrokenPipe);
}

TEST(PosixPlatform, FailuresCarryWindowsErrorNumbers) {
  struct Case {
    int error;
    std::uint32_t on_read;
    std::uint32_t on_write;
  };
  const Case cases[] = {{EBADF, 6, 6},      {EPIPE, 109, 109}, {ENOSPC, 112, 112},
                        {EDQUOT, 112, 112}, {EFBIG, 112, 112}, {EACCES, 5, 5},
                        {EPERM, 5, 5},      {EIO, 30, 29},     {EISDIR, 1, 1},
                        {EINVAL, 87, 87},   {ENXIO, 21, 21},   {ENODEV, 21, 21},
                        {ENOMEM, 8, 8},     {EFAULT, 31, 31},  {ETIMEDOUT, 31, 31}};
  for (const Case& c : cases) {
    FlakyCalls calls;
    calls.error = c.error;
    calls.failing_reads = calls.failing_writes = 1;
    PosixPlatform platform(calls);
    char buffer[4];
    std::uint32_t count = 0;
    EXPECT_FALSE(platform.Read(0, buffer, sizeof buffer, &count));
    EXPECT_EQ(platform.LastError(), c.on_read) << std::strerror(c.error);
    EXPECT_FALSE(platform.Write(1, "x", 1, &count));
    EXPECT_EQ(platform.LastError(), c.on_write) << std::strerror(c.error);
  }
}

TEST(PosixPlatform, ClosedDescriptorFailsWithInvalidHandle) {
  PosixPlatform platform;
  char buffer[4];
  std::uint32_t count = 0;
  EXPECT_FALSE(platform.Read(-1, buffer, sizeof buffer, &count));
  EXPECT_EQ(platform.LastError(), 6u);
}

}  // namespace
}  // namespace quorbel::console
