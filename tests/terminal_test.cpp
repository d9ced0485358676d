// Runs the built program on a pseudo-terminal and types at it as a person would.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "testing/descriptor.h"
#include "testing/transcripts.h"

namespace quorbel {
namespace {

using namespace testing::transcripts;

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
    int master = -1;
    pid_ = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid_ == 0) {
      ::execl(QUORBEL_BINARY, "quorbel", static_cast<char*>(nullptr));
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
  testing::Descriptor master_;  // The terminal's side the test types at.
  pid_t pid_ = -1;
  int exit_status_ = -1;
  std::string screen_;
};

TEST(Terminal, ShowsEachQuestionBeforeWaitingAndEndsAtCtrlDInTheRetries) {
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
  terminal.Type("\x04");  // Ctrl+D at the start of a line: end of input.
  ASSERT_TRUE(terminal.ShowsAtEnd(Shown(ScoreLines(0, 0)))) << terminal.screen();
  EXPECT_TRUE(terminal.Running()) << "waits for Enter at the end";

  terminal.Type("\n");
  EXPECT_TRUE(terminal.ShowsAtEnd(Shown(ScoreLines(0, 0)) + "\n"));
  EXPECT_FALSE(terminal.Running());
  EXPECT_EQ(terminal.exit_status(), 0);
  EXPECT_EQ(terminal.screen(), question1 + "B\n\n\n" + Shown(kIncorrect) + "C\n" +
                                   Shown(kIncorrect) + "D\n" + Shown(kTryAgain) +
                                   Shown(ScoreLines(0, 0)) + "\n");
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

}  // namespace
}  // namespace quorbel
