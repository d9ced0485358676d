// Runs the built program with its standard streams set up as users set them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "testing/command.h"
#include "testing/descriptor.h"
#include "testing/outcome.h"
#include "testing/report_matcher.h"
#include "testing/transcripts.h"

namespace quorbel {
namespace {

using namespace test::transcripts;
using test::Descriptor;
using test::IsQuizReport;
using test::IsReport;
using test::LineOf;
using test::Outcome;
using test::Pipe;

constexpr int kPipe = -1;    // The test feeds or reads the stream through a pipe.
constexpr int kClosed = -2;  // The program starts with the stream closed.
constexpr auto kDeadline = std::chrono::seconds(30);

const char* const kRunSource = QUORBEL_SOURCE_DIR "/quiz/run.cpp";

constexpr std::size_t kNever = static_cast<std::size_t>(-1);

// The program under test: the built one, or QUORBEL_PROGRAM when that is set
// (a wrapper that runs the Windows build under wine, say).
const char* Program() {
  const char* program = std::getenv("QUORBEL_PROGRAM");
  return program != nullptr && *program != '\0' ? program : QUORBEL_BINARY;
}

struct Launch {
  const char* program = Program();
  std::vector<std::string> args = {};
  std::string input = {};  // Fed through a pipe when `in` is kPipe, then closed.
  int in = kPipe;
  int out = kPipe;
  int err = kPipe;
  rlim_t address_space = RLIM_INFINITY;
  // The file-size limit, RLIMIT_FSIZE, in bytes.
  rlim_t file_size = RLIM_INFINITY;
  bool endless_line = false;       // Feed 'x' without end instead of `input`.
  bool nonblocking_input = false;  // The input pipe is set O_NONBLOCK.
  int input_delay_ms = 0;          // The input comes this late.
  // Once this many bytes of output have come, the test closes its end of the
  // output pipe, and only then feeds the input.
  std::size_t close_out_after = kNever;
};

// How long a run took.
struct Times {
  double seconds = 0;      // On the clock on the wall.
  double cpu_seconds = 0;  // On a processor, in the program and in the system.
};

// Puts `fd` on `target` in the child, or closes `target` for kClosed.
void Place(int fd, int target) {
  if (fd == kClosed) {
    ::close(target);
  } else if (::dup2(fd, target) < 0) {
    ::_exit(126);
  }
}

// A copy of `fd` clear of 0, 1 and 2, which the child is about to fill; none,
// or kClosed, for those.
Descriptor Lift(int fd) { return Descriptor(fd < 0 ? fd : ::fcntl(fd, F_DUPFD_CLOEXEC, 10)); }

// A pipe for a stream that is kPipe, else none.
Pipe PipeFor(int stream) {
  if (stream != kPipe) return {};
  Pipe pipe = Pipe::Open();
  if (!pipe.read.valid()) ADD_FAILURE() << "pipe: " << std::strerror(errno);
  return pipe;
}

// Writes the input to `fd`, then closes it.
void Feed(Descriptor fd, const Launch& launch, const std::shared_future<void>& output_closed) {
  if (launch.close_out_after != kNever) output_closed.wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(launch.input_delay_ms));
  if (launch.endless_line) {
    const std::string block(1 << 16, 'x');
    for (std::uint64_t total = 0; total < (std::uint64_t{8} << 30); total += block.size()) {
      if (::write(fd.get(), block.data(), block.size()) < 0) break;
    }
  } else {
    std::string_view rest = launch.input;
    while (!rest.empty()) {
      const ssize_t n = ::write(fd.get(), rest.data(), rest.size());
      if (n < 0 && errno == EAGAIN) {
        pollfd writable{fd.get(), POLLOUT, 0};
        ::poll(&writable, 1, -1);
        continue;
      }
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }
}

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Runs the program, feeding and collecting its streams, for at most kDeadline.
// The status is Outcome::kNoExit when the program did not exit.
Outcome RunQuorbel(const Launch& launch, Times* times = nullptr) {
  ::signal(SIGPIPE, SIG_IGN);
  Pipe in = PipeFor(launch.in);
  Pipe out = PipeFor(launch.out);
  Pipe err = PipeFor(launch.err);
  if (launch.nonblocking_input) ::fcntl(in.read.get(), F_SETFL, O_NONBLOCK);
  Descriptor child_in = Lift(launch.in == kPipe ? in.read.get() : launch.in);
  Descriptor child_out = Lift(launch.out == kPipe ? out.write.get() : launch.out);
  Descriptor child_err = Lift(launch.err == kPipe ? err.write.get() : launch.err);

  const test::Command command(launch.program, launch.args);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    Place(child_in.get(), 0);
    Place(child_out.get(), 1);
    Place(child_err.get(), 2);
    const rlimit limit{launch.address_space, launch.address_space};
    if (launch.address_space != RLIM_INFINITY) ::setrlimit(RLIMIT_AS, &limit);
    const rlimit file_size{launch.file_size, launch.file_size};
    if (launch.file_size != RLIM_INFINITY) ::setrlimit(RLIMIT_FSIZE, &file_size);
    command.Exec();
    ::_exit(127);
  }
  for (Descriptor* copy : {&child_in, &child_out, &child_err, &in.read, &out.write, &err.write}) {
    copy->Reset();
  }
  std::promise<void> output_closed;
  std::thread feeder;
  if (launch.in == kPipe) {
    feeder = std::thread(Feed, std::move(in.write), std::cref(launch),
                         output_closed.get_future().share());
  }

  Outcome outcome;
  pollfd streams[2] = {{out.read.get(), POLLIN, 0}, {err.read.get(), POLLIN, 0}};
  Descriptor* sources[2] = {&out.read, &err.read};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  const auto stop = [&](int i) {
    sources[i]->Reset();
    streams[i].fd = -1;
  };
  while ((streams[0].fd >= 0 || streams[1].fd >= 0) &&
         std::chrono::steady_clock::now() - start < kDeadline) {
    if (::poll(streams, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      const std::size_t room = i == 0 && launch.close_out_after != kNever
                                   ? launch.close_out_after - outcome.out.size()
                                   : sizeof buffer;
      const ssize_t n = ::read(streams[i].fd, buffer, std::min(room, sizeof buffer));
      if (n <= 0) {
        stop(i);
        continue;
      }
      sinks[i]->append(buffer, static_cast<std::size_t>(n));
      if (i == 0 && outcome.out.size() == launch.close_out_after) {
        stop(i);
        output_closed.set_value();
      }
    }
  }
  if (streams[0].fd >= 0 || streams[1].fd >= 0) ::kill(pid, SIGKILL);
  int wait_status = 0;
  rusage usage{};
  ::wait4(pid, &wait_status, 0, &usage);
  if (times != nullptr) {
    times->seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times->cpu_seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  }
  if (launch.close_out_after != kNever && outcome.out.size() < launch.close_out_after) {
    output_closed.set_value();
  }
  if (feeder.joinable()) feeder.join();
  if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
  return outcome;
}

// Question 1's answer is being read: what the program has written by then.
std::string UpToFirstAnswer() { return std::string(kBanner) + std::string(kQuestion[1]); }

int FirstAnswerLine() { return LineOf(kRunSource, "io.ReadLine(run.ATTEMPT1[n]);"); }
int BannerLine() { return LineOf(kRunSource, "io.WriteLine(\"Quorbel\");"); }

TEST(Program, PipedAnswersGiveTheWholeTranscript) {
  const Outcome outcome = RunQuorbel({.input = RightAnswersFrom(1)});
  EXPECT_EQ(outcome.out, AllRight());
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

TEST(Program, EndedInputRunsToTheReportAtOnce) {
  const Descriptor null = Descriptor::Open("/dev/null", O_RDONLY);
  ASSERT_TRUE(null.valid());
  Times times;
  const Outcome outcome = RunQuorbel({.in = null.get()}, &times);
  EXPECT_EQ(outcome.out, UpToFirstAnswer() + std::string(kEndOfPass) + std::string(kIncorrect) +
                             std::string(kIncorrect) + std::string(kTryAgain) + ScoreLines(0, 0));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_LT(times.seconds, 5.0);
}

TEST(Program, OutputThatCannotBeWrittenStopsAtTheFirstLineWith101) {
  Pipe no_reader = Pipe::Open();
  ASSERT_TRUE(no_reader.write.valid());
  no_reader.read.Reset();
  const Descriptor full = Descriptor::Open("/dev/full", O_WRONLY);
  ASSERT_TRUE(full.valid());
  for (const int out : {full.get(), kClosed, no_reader.write.get()}) {
    const Outcome outcome = RunQuorbel({.input = RightAnswersFrom(1), .out = out});
    EXPECT_EQ(outcome.status, 101) << out;
    EXPECT_TRUE(IsQuizReport(outcome.err, 101, "run.cpp", BannerLine())) << out;
  }
}

TEST(Program, WritePastTheFileSizeLimitStopsWith101) {
  char path[] = "/tmp/quorbel-transcript-XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  ::unlink(path);
  const Outcome outcome =
      RunQuorbel({.input = RightAnswersFrom(1), .out = file, .file_size = 1024});
  EXPECT_EQ(outcome.status, 101);
  // Byte 1024 is the second byte of question 8's question line.
  EXPECT_TRUE(IsQuizReport(outcome.err, 101, "run.cpp",
                           LineOf(kRunSource, "io.WriteLine(question.PROMPT);")));
  std::string written(2048, '\0');
  written.resize(static_cast<std::size_t>(
      std::max<ssize_t>(0, ::pread(file, written.data(), written.size(), 0))));
  EXPECT_EQ(written, AllRight().substr(0, 1024));
  ::close(file);
}

TEST(Program, InputThatCannotBeReadStopsWithItsNumber) {
  const Descriptor directory = Descriptor::Open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_TRUE(directory.valid());
  const std::pair<int, int> cases[] = {{kClosed, 6}, {directory.get(), 1}};
  for (const auto& [in, error] : cases) {
    const Outcome outcome = RunQuorbel({.in = in});
    EXPECT_EQ(outcome.out, UpToFirstAnswer()) << error;
    EXPECT_EQ(outcome.status, error);
    EXPECT_TRUE(IsQuizReport(outcome.err, error, "run.cpp", FirstAnswerLine()));
  }
}

TEST(Program, AnswerTooLongForMemoryStopsWith203) {
#ifdef QUORBEL_SANITIZE
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  if (test::kEmulated) {
    GTEST_SKIP() << "qemu-user alone needs more address space than the limit leaves";
  }
  const Outcome outcome = RunQuorbel({.address_space = rlim_t{96} << 20, .endless_line = true});
  EXPECT_EQ(outcome.out, UpToFirstAnswer());
  EXPECT_EQ(outcome.status, 203);
  EXPECT_TRUE(IsQuizReport(outcome.err, 203, "run.cpp", FirstAnswerLine()));
}

TEST(Program, ReadsNoFurtherIntoAFileThanItsAnswersNeed) {
  struct Case {
    std::string answers;
    std::string out;
  };
  const std::string long_wrong(300, 'x');
  const Case cases[] = {
      {RightAnswersFrom(1), AllRight()},
      {"B\n" + long_wrong + "\nA\n" + RightAnswersFrom(2),
       UpToFirstAnswer() + std::string(kEndOfPass) + std::string(kIncorrect) +
           std::string(kIncorrect) + RightAtOnceFrom(2) + ScoreLines(28, 93)},
  };
  for (const Case& c : cases) {
    char path[] = "/tmp/quorbel-answers-XXXXXX";
    const Descriptor file(::mkstemp(path));
    ASSERT_TRUE(file.valid());
    ::unlink(path);
    std::string contents = c.answers;
    for (int i = 0; i < 100; ++i) contents += "never read\n";
    ASSERT_EQ(::write(file.get(), contents.data(), contents.size()),
              static_cast<ssize_t>(contents.size()));
    ASSERT_EQ(::lseek(file.get(), 0, SEEK_SET), 0);
    const Outcome outcome = RunQuorbel({.in = file.get()});
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.status, 0);
    const off_t needed = static_cast<off_t>(c.answers.size());
    EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), (needed + 255) / 256 * 256);
  }
}

TEST(Program, InterruptedAndWouldBlockCallsAreRetriedWithoutATrace) {
  for (const char* error : {"EINTR", "EAGAIN"}) {
    for (const char* count : {"1", "5", "200"}) {
      const Outcome outcome = RunQuorbel(
          {.program = FLAKY_QUORBEL_BINARY, .args = {error, count}, .input = RightAnswersFrom(1)});
      EXPECT_EQ(outcome.out, AllRight()) << error << " " << count;
      EXPECT_EQ(outcome.err, "");
      EXPECT_EQ(outcome.status, 0);
    }
  }
}

TEST(Program, WriteCallThatTakesNothingStopsAtOnceWith101) {
  const Outcome outcome = RunQuorbel(
      {.program = FLAKY_QUORBEL_BINARY, .args = {"EMPTY", "1"}, .input = RightAnswersFrom(1)});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.status, 101);
  EXPECT_TRUE(IsQuizReport(outcome.err, 101, "run.cpp", BannerLine()));
}

TEST(Program, NonBlockingInputIsWaitedForWithoutSpinning) {
  Times times;
  const Outcome outcome = RunQuorbel(
      {.input = RightAnswersFrom(1), .nonblocking_input = true, .input_delay_ms = 400}, &times);
  EXPECT_EQ(outcome.out, AllRight());
  EXPECT_EQ(outcome.status, 0);
  EXPECT_GE(times.seconds, 0.4);
  EXPECT_LT(times.cpu_seconds, 0.2) << "busy while waiting for input";
}

TEST(Program, ClosedOutputAndErrorStillExitWith101) {
  const Outcome outcome =
      RunQuorbel({.input = RightAnswersFrom(1), .out = kClosed, .err = kClosed});
  EXPECT_EQ(outcome.status, 101);
}

TEST(Program, OutputCutOffPartwayStopsAtTheNextLine) {
  const Outcome outcome =
      RunQuorbel({.input = RightAnswersFrom(1), .close_out_after = UpToFirstAnswer().size()});
  EXPECT_EQ(outcome.out, UpToFirstAnswer());
  EXPECT_EQ(outcome.status, 101);
  EXPECT_TRUE(IsQuizReport(outcome.err, 101, "run.cpp",
                           LineOf(kRunSource, "if (n < QUESTIONCOUNT) ShowAndReadFirstAnswer(io, run, n);") + 1));
}

}  // namespace
}  // namespace quorbel
