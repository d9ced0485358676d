// Runs the built program with its standard streams set up as users set them.
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/command.h"
#include "testing/descriptor.h"
#include "testing/launcher.h"
#include "testing/outcome.h"
#include "testing/report_matcher.h"
#include "testing/transcripts.h"

namespace quorbel {
namespace {

using namespace test::transcripts;
using test::Descriptor;
using test::IsQuizReport;
using test::IsReport;
using test::kClosed;
using test::Launch;
using test::LineOf;
using test::Outcome;
using test::Pipe;
using test::Times;

const char* const kRunSource = QUORBEL_SOURCE_DIR "/quiz/run.cpp";

// The program under test: the built one, or QUORBEL_PROGRAM when that is set
// (a wrapper that runs the Windows build under wine, say).
const char* Program() {
  const char* program = std::getenv("QUORBEL_PROGRAM");
  return program != nullptr && *program != '\0' ? program : QUORBEL_BINARY;
}

// Whether the program under test is the node host of the WebAssembly build
// (QUORBEL_PROGRAM_HOST=node): the module's memory has a maximum of its own.
bool UnderNode() {
  const char* host = std::getenv("QUORBEL_PROGRAM_HOST");
  return host != nullptr && std::string_view(host) == "node";
}

// The launch, of the program under test unless it names another.
Outcome RunQuorbel(Launch launch, Times* times = nullptr) {
  if (launch.program == nullptr) launch.program = Program();
  return test::RunLaunched(launch, times);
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

// A runaway program must not grow the test without end: past its cap the launch
// fails the test and keeps no more.
TEST(Launcher, OutputPastItsCapFailsTheTest) {
  Launch launch;
  launch.output_cap = 100;
  Outcome outcome;
  EXPECT_NONFATAL_FAILURE(outcome = RunQuorbel(launch),
                          "wrote more than 100 bytes to standard output");
  EXPECT_LE(outcome.out.size(), 100u);
}

TEST(Program, EndedInputRunsToTheReportAtOnce) {
  // Read-write too: an open /dev/null is an ended input however it was opened.
  for (const int mode : {O_RDONLY, O_RDWR}) {
    const Descriptor null = Descriptor::Open("/dev/null", mode);
    ASSERT_TRUE(null.valid());
    Times times;
    const Outcome outcome = RunQuorbel({.in = null.get()}, &times);
    EXPECT_EQ(outcome.out, UpToFirstAnswer() + std::string(kEndOfPass) + std::string(kIncorrect) +
                               std::string(kIncorrect) + std::string(kTryAgain) + ScoreLines(0, 0))
        << mode;
    EXPECT_EQ(outcome.err, "") << mode;
    EXPECT_EQ(outcome.status, 0) << mode;
    EXPECT_LT(times.seconds, 5.0) << mode;
  }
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
  const Descriptor file(::mkstemp(path));
  ASSERT_TRUE(file.valid());
  ::unlink(path);
  const Outcome outcome =
      RunQuorbel({.input = RightAnswersFrom(1), .out = file.get(), .file_size = 1024});
  EXPECT_EQ(outcome.status, 101);
  // Byte 1024 is the second byte of question 8's question line.
  EXPECT_TRUE(IsQuizReport(outcome.err, 101, "run.cpp",
                           LineOf(kRunSource, "io.WriteLine(question.PROMPT);")));
  std::string written(2048, '\0');
  written.resize(static_cast<std::size_t>(
      std::max<ssize_t>(0, ::pread(file.get(), written.data(), written.size(), 0))));
  EXPECT_EQ(written, AllRight().substr(0, 1024));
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
  // The WebAssembly module's memory has its own maximum, which node keeps to.
  const rlim_t limit = UnderNode() ? RLIM_INFINITY : rlim_t{96} << 20;
  const Outcome outcome = RunQuorbel({.address_space = limit, .endless_line = true});
  EXPECT_EQ(outcome.out, UpToFirstAnswer());
  EXPECT_EQ(outcome.status, 203);
  EXPECT_TRUE(IsQuizReport(outcome.err, 203, "run.cpp", FirstAnswerLine()));
}

// 96 MiB is three quarters of the WebAssembly module's fixed memory: more than
// doubling the answer's storage could reach there.
TEST(Program, LongAnswerIsOneWrongAnswer) {
  for (const std::size_t size : {std::size_t{1} << 20, std::size_t{96} << 20}) {
    const Outcome outcome =
        RunQuorbel({.input = std::string(size, 'x') + "\nA\n" + RightAnswersFrom(2)});
    EXPECT_EQ(outcome.out, UpToFirstAnswer() + std::string(kEndOfPass) + std::string(kIncorrect) +
                               RightAtOnceFrom(2) + ScoreLines(29, 97))
        << size;
    EXPECT_EQ(outcome.err, "") << size;
    EXPECT_EQ(outcome.status, 0) << size;
  }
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

// The processor time of the wait alone: that of a run whose input is there at
// once is taken off, so that a host's own start-up (node's) is not counted.
TEST(Program, NonBlockingInputIsWaitedForWithoutSpinning) {
  Times at_once;
  const Outcome ready =
      RunQuorbel({.input = RightAnswersFrom(1), .nonblocking_input = true}, &at_once);
  ASSERT_EQ(ready.out, AllRight());
  Times times;
  const Outcome outcome = RunQuorbel(
      {.input = RightAnswersFrom(1), .nonblocking_input = true, .input_delay_ms = 400}, &times);
  EXPECT_EQ(outcome.out, AllRight());
  EXPECT_EQ(outcome.status, 0);
  EXPECT_GE(times.seconds, 0.4);
  EXPECT_LT(times.cpu_seconds - at_once.cpu_seconds, 0.15) << "busy while waiting for input";
}

// A line that does not fit in a full pipe waits in poll until there is room, idle.
TEST(Program, NonBlockingOutputIsWaitedForWithoutLoss) {
  std::string input;
  for (int i = 0; i < 300; ++i) input += "B\n";  // 9 KB of "try again" lines.
  input += RightAnswersFrom(1);
  Times at_once;
  const Outcome plain = RunQuorbel({.input = input}, &at_once);
  ASSERT_EQ(plain.status, 0);
  Times times;
  const Outcome outcome =
      RunQuorbel({.input = input, .nonblocking_output = true, .output_delay_ms = 300}, &times);
  EXPECT_EQ(outcome.out, plain.out);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_LT(times.cpu_seconds - at_once.cpu_seconds, 0.15) << "busy while waiting for room";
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
  EXPECT_TRUE(IsQuizReport(
      outcome.err, 101, "run.cpp",
      LineOf(kRunSource, "if (n < QUESTIONCOUNT) ShowAndReadFirstAnswer(io, run, n);") + 1));
}

// Answer scripts to compare two builds by: some of every kind of line and line
// end, then random ones, the same for every run.
std::vector<std::string> AnswerScripts() {
  std::vector<std::string> scripts = {
      "",
      RightAnswersFrom(1),
      "B\nC\nD\nA\n" + RightAnswersFrom(2),
      "B\r\nB\rB\nB\n\nA\r\n" + RightAnswersFrom(2),
      "a\n A\nA \nA: randomize;\n\t\n" + std::string(300, 'x') + "\nA",
      "B\nB\nB\nB\x1a" + RightAnswersFrom(1),
      RightAnswersFrom(1).substr(0, 11),
  };
  const std::string_view pieces[] = {"A",  "B", "C",  "D",        "a",   " A",
                                     "A ", "",  "\t", "\xc3\xa9", "\x1a"};
  const std::string_view ends[] = {"\n", "\r\n", "\r"};
  std::mt19937 random(2024);
  for (int i = 0; i < 30; ++i) {
    std::string script;
    const auto lines = std::uniform_int_distribution<int>(0, 60)(random);
    for (int line = 0; line < lines; ++line) {
      const auto pick = std::uniform_int_distribution<std::size_t>(0, 40)(random);
      script += pick < std::size(pieces) ? pieces[pick] : pieces[pick % 4];
      script += ends[std::uniform_int_distribution<std::size_t>(0, 2)(random)];
    }
    scripts.push_back(script);
  }
  return scripts;
}

// `err` with each "$" and 16 hexadecimal digits as "$ADDRESS": addresses differ
// from build to build.
std::string WithoutAddresses(std::string err) {
  for (std::size_t at = 0; (at = err.find('$', at)) != std::string::npos; ++at) {
    if (err.size() - at > 16) err.replace(at + 1, 16, "ADDRESS");
  }
  return err;
}

TEST(Program, AnotherBuildMatchesThisOneByteForByte) {
  if (std::string_view(Program()) == QUORBEL_BINARY) {
    GTEST_SKIP() << "compares QUORBEL_PROGRAM, when it is set, with this build";
  }
  for (const std::string& script : AnswerScripts()) {
    const Outcome native = RunQuorbel({.program = QUORBEL_BINARY, .input = script});
    const Outcome other = RunQuorbel({.input = script});
    EXPECT_EQ(other.out, native.out) << ::testing::PrintToString(script);
    EXPECT_EQ(other.err, native.err) << ::testing::PrintToString(script);
    EXPECT_EQ(other.status, native.status) << ::testing::PrintToString(script);
  }
  // Failures: the same output, status and report, but for the report's addresses.
  const Descriptor full = Descriptor::Open("/dev/full", O_WRONLY);
  const Descriptor directory = Descriptor::Open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_TRUE(full.valid() && directory.valid());
  const Launch failures[] = {
      {.input = RightAnswersFrom(1), .out = full.get()},
      {.in = directory.get()},
      {.input = RightAnswersFrom(1), .close_out_after = UpToFirstAnswer().size()},
      {.in = kClosed},
      {.input = RightAnswersFrom(1), .out = kClosed},
  };
  for (const Launch& failure : failures) {
    Launch native_launch = failure;
    native_launch.program = QUORBEL_BINARY;
    const Outcome native = RunQuorbel(native_launch);
    const Outcome other = RunQuorbel(failure);
    EXPECT_EQ(other.out, native.out);
    EXPECT_EQ(WithoutAddresses(other.err), WithoutAddresses(native.err));
    EXPECT_NE(native.status, 0);
    EXPECT_EQ(other.status, native.status);
  }
}

}  // namespace
}  // namespace quorbel
