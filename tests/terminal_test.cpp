// Runs the built program on a pseudo-terminal and types at it as a person would.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "testing/command.h"
#include "testing/descriptor.h"
#include "testing/transcripts.h"

namespace quorbel {
namespace {

using namespace test::transcripts;

// The program under test: the built one, or QUORBEL_PROGRAM when that is set
// (the node host of the WebAssembly build, say).
const char* Program() {
  const char* program = std::getenv("QUORBEL_PROGRAM");
  return program != nullptr && *program != '\0' ? program : QUORBEL_BINARY;
}

// What a terminal shows for `text`: its lines, without carriage returns.
std::string Shown(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    if (c != '\r') shown += c;
  }
  return shown;
}

class Terminal {
 public:
  Terminal() {
    winsize size{40, 120, 0, 0};
    const test::Command command(Program());
    int master = -1;
    pid_ = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid_ == 0) {
      command.Exec();
      ::_exit(127);
    }
    master_.Reset(master);
  }
  ~Terminal() {
    if (pid_ > 0 && Running()) ::kill(pid_, SIGKILL), ::waitpid(pid_, nullptr, 0);
  }

  // Reads the screen until it ends with `text`; false if that takes too long.
  bool ShowsAtEnd(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::string_view(screen_).ends_with(text)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd readable{master_.get(), POLLIN, 0};
      if (::poll(&readable, 1, 100) <= 0) continue;
      char buffer[1024];
      const ssize_t n = ::read(master_.get(), buffer, sizeof buffer);
      if (n <= 0) return false;
      screen_ += Shown({buffer, static_cast<std::size_t>(n)});
    }
    return true;
  }

  void Type(std::string_view keys) {
    ASSERT_EQ(::write(master_.get(), keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Whether the program is still running after a moment's grace.
  bool Running() {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int status;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
    }
    return pid_ > 0;
  }

  int exit_status() const { return exit_status_; }
  const std::string& screen() const { return screen_; }

 private:
  test::Descriptor master_;  // The terminal's side the test types at.
  pid_t pid_ = -1;
  int exit_status_ = -1;
  std::string screen_;
};

TEST(Terminal, ShowsEachQuestionBeforeWaitingAndAsksAgainAfterCtrlDInTheRetries) {
  Terminal terminal;
  const std::string question1 = Shown(std::string(kBanner) + std::string(kQuestion[1]));
  ASSERT_TRUE(terminal.ShowsAtEnd(question1)) << terminal.screen();
  EXPECT_TRUE(terminal.Running()) << "waits for the first answer";

  terminal.Type("B\n");
  ASSERT_TRUE(terminal.ShowsAtEnd("B\n\n\n" + Shown(kIncorrect))) << terminal.screen();
  terminal.Type("C\n");
  ASSERT_TRUE(terminal.ShowsAtEnd("C\n" + Shown(kIncorrect))) << terminal.screen();
  terminal.Type("D\n");
  ASSERT_TRUE(terminal.ShowsAtEnd("D\n" + Shown(kTryAgain))) << terminal.screen();
  terminal.Type("\x04");  // Ctrl+D at the start of a line: an empty answer.
  ASSERT_TRUE(terminal.ShowsAtEnd("D\n" + Shown(kTryAgain) + Shown(kTryAgain)))
      << terminal.screen();
  EXPECT_TRUE(terminal.Running()) << "waits for the next answer";

  terminal.Type("A\n");
  ASSERT_TRUE(terminal.ShowsAtEnd("A\n" + Shown(kQuestion[2]))) << terminal.screen();
  EXPECT_TRUE(terminal.Running());
  EXPECT_EQ(terminal.screen(), question1 + "B\n\n\n" + Shown(kIncorrect) + "C\n" +
                                   Shown(kIncorrect) + "D\n" + Shown(kTryAgain) + Shown(kTryAgain) +
                                   "A\n" + Shown(kQuestion[2]));
}

TEST(Terminal, CtrlDBeforeTheThirdAttemptIsOnlyAnEmptyAnswer) {
  Terminal terminal;
  ASSERT_TRUE(terminal.ShowsAtEnd(Shown(kQuestion[1])));
  terminal.Type("\x04");
  ASSERT_TRUE(terminal.ShowsAtEnd("\n\n" + Shown(kIncorrect))) << terminal.screen();
  EXPECT_TRUE(terminal.Running()) << "asks again: input on a terminal goes on after Ctrl+D";
  terminal.Type("A\n");
  ASSERT_TRUE(terminal.ShowsAtEnd("A\n" + Shown(kQuestion[2]))) << terminal.screen();
}

// What a run on a terminal that hangs up came to.
struct HungUp {
  std::string out;
  std::string err;
  int status = -1;
  double seconds = 0;  // From the hang-up to the end of the program.
};

// Reads `fd` until it ends, or until what came ends with `until`; at most 1 MiB
// and 10 seconds, so that a program that loops fails the test instead of hanging it.
std::string ReadUntil(int fd, std::string_view until = {}) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string text;
  char buffer[1024];
  while ((until.empty() || !std::string_view(text).ends_with(until)) && text.size() < (1 << 20)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Whose terminal hangs up: the program's controlling terminal, with SIGHUP
// ignored as under nohup, or a terminal it only reads, in a session of its own.
enum class Owner { kControlling, kNotControlling };

// Runs the program with output to pipes on a terminal that hangs up before the
// start, or once the program has written `wait_for` after `typed` was typed.
HungUp RunAndHangUp(Owner owner, bool before_start, std::string_view typed = {},
                    std::string_view wait_for = {}) {
  test::Pipe out = test::Pipe::Open();
  test::Pipe err = test::Pipe::Open();
  test::Pipe ready = test::Pipe::Open();
  test::Pipe go = test::Pipe::Open();
  for (const test::Pipe* pipe : {&out, &err, &ready, &go}) EXPECT_TRUE(pipe->read.valid());
  const test::Command command(Program());
  int master_fd = -1;
  int terminal_fd = -1;
  pid_t pid = -1;
  if (owner == Owner::kControlling) {
    pid = ::forkpty(&master_fd, nullptr, nullptr, nullptr);
  } else {
    EXPECT_EQ(::openpty(&master_fd, &terminal_fd, nullptr, nullptr, nullptr), 0);
    pid = ::fork();
  }
  if (pid == 0) {
    // The pipes close on exec; only the two the program writes to stay.
    if (owner == Owner::kControlling) {
      ::signal(SIGHUP, SIG_IGN);
    } else {
      ::setsid();
      ::dup2(terminal_fd, 0);
      ::close(terminal_fd);
      ::close(master_fd);
    }
    ::dup2(out.write.get(), 1);
    ::dup2(err.write.get(), 2);
    go.write.Reset();
    char byte = 0;
    if (::write(ready.write.get(), &byte, 1) != 1 || ::read(go.read.get(), &byte, 1) != 0) {
      ::_exit(126);
    }
    command.Exec();
    ::_exit(127);
  }
  if (terminal_fd >= 0) ::close(terminal_fd);
  test::Descriptor master(master_fd);
  for (test::Descriptor* end : {&out.write, &err.write, &ready.write, &go.read}) end->Reset();
  char byte = 0;
  EXPECT_EQ(::read(ready.read.get(), &byte, 1), 1) << "the terminal is set up";
  HungUp result;
  if (before_start) master.Reset();
  auto hang_up = std::chrono::steady_clock::now();
  go.write.Reset();
  if (!before_start) {
    EXPECT_EQ(::write(master.get(), typed.data(), typed.size()),
              static_cast<ssize_t>(typed.size()));
    result.out = ReadUntil(out.read.get(), wait_for);
    hang_up = std::chrono::steady_clock::now();
    master.Reset();
  }
  result.out += ReadUntil(out.read.get());
  result.err = ReadUntil(err.read.get());
  int status = 0;
  for (int wait = 0; ::waitpid(pid, &status, WNOHANG) != pid; ++wait) {
    if (wait == 500) ::kill(pid, SIGKILL);  // Still running after 5 seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - hang_up).count();
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

// A hang-up at every point of a run ends the input at once and for good: the
// score follows, and the status is 0.
void ExpectEveryHangUpEndsTheInput(Owner owner) {
  const std::string retries = std::string(kEndOfPass) + std::string(kIncorrect) +
                              std::string(kIncorrect) + std::string(kTryAgain);
  const std::string whole =
      std::string(kBanner) + std::string(kQuestion[1]) + retries + ScoreLines(0, 0);
  struct Case {
    const char* when;
    bool before_start;
    std::string typed;
    std::string wait_for;
    std::string out;
  };
  const Case cases[] = {
      {"before the start", true, "", "", whole},
      {"at the first answer", false, "", std::string(kQuestion[1]), whole},
      {"in the further attempts", false, "B\nB\nB\n", retries, whole},
      {"at the final wait", false, RightAnswersFrom(1).substr(0, 20), ScoreLines(30, 100),
       AllRight()},
  };
  for (const Case& c : cases) {
    const HungUp result = RunAndHangUp(owner, c.before_start, c.typed, c.wait_for);
    EXPECT_EQ(result.out, c.out) << c.when;
    EXPECT_EQ(result.err, "") << c.when;
    EXPECT_EQ(result.status, 0) << c.when;
    EXPECT_LT(result.seconds, 1.0) << c.when;
  }
}

TEST(Terminal, HangUpIsTheEndOfInputForGood) { ExpectEveryHangUpEndsTheInput(Owner::kControlling); }

TEST(Terminal, HangUpOfATerminalThatOnlyGivesInputIsTheEndOfInputToo) {
  ExpectEveryHangUpEndsTheInput(Owner::kNotControlling);
}

}  // namespace
}  // namespace quorbel
