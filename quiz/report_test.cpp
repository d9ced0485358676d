/*
 * Checks the rounding of the percentage by itself, then the closing report through whole quiz runs
 * on a fake platform. AnswersFor scripts input that earns a chosen score, the run consumes it, and
 * the tests compare the output, the exit status and the log of reads and writes. The failure test
 * first makes a run without faults to learn the call numbers at which to place them.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "quiz/percentage.h"
#include "testing/fake_platform.h"
#include "testing/outcome.h"
#include "testing/program.h"
#include "testing/report_matcher.h"
#include "testing/transcripts.h"

namespace quorbel::quiz {
namespace {

using test::FakePlatform;
using test::Outcome;
using namespace test::transcripts;

// The literals are joined by the compiler, so QUORBEL_SOURCE_DIR must itself be a string literal.
const char* const kRunSource = QUORBEL_SOURCE_DIR "/quiz/run.cpp";

TEST(Percentage, RoundsEveryScoreToTheNearestWholePercent) {
  // The exact value is 10 * points / 3; adding a half and cutting off gives (20 * points + 3) / 6
  // in whole numbers, free of floating point. For 20 points that is 403 / 6 = 67.
  for (std::int32_t points = 0; points <= MAXSCORE; ++points) {
    EXPECT_EQ(Percentage(points), (20 * points + 3) / 6) << points;
  }
  EXPECT_EQ(Percentage(20), 67) << "66.67 goes up";
  EXPECT_EQ(Percentage(1), 3);
}

// Answer lines, one read each, that earn `points` in all: 3 a question while
// they last, then the rest, then none; the final Enter unless `enter` is false.
std::deque<std::string> AnswersFor(std::int32_t points, bool enter = true) {
  std::deque<std::string> lines;
  for (int n = 1; n <= 10; ++n) {
    // With 5 points, question 1 earns 3, question 2 earns 2 after one wrong line, and the others
    // earn none.
    const std::int32_t earned = std::min(points, 3);
    points -= earned;
    for (std::int32_t wrong = 0; wrong < 3 - earned; ++wrong) lines.emplace_back("x\n");
    // After three wrong lines the key still has to come, or the quiz would not move on; it then
    // scores nothing.
    if (earned == 0) lines.emplace_back("x\n");  // The first of the further attempts.
    lines.push_back(std::string(kKey[static_cast<std::size_t>(n)]) + "\n");
  }
  if (enter) lines.emplace_back("\n");
  return lines;
}

TEST(Report, ScoreLineAndPercentageEndTheRun) {
  const std::pair<std::int32_t, std::string> cases[] = {
      {0, "0 out of 30 : %0\r\n"},     {1, "1 out of 30 : %3\r\n"},
      {20, "20 out of 30 : %67\r\n"},  {27, "27 out of 30 : %90\r\n"},
      {30, "30 out of 30 : %100\r\n"},
  };
  for (const auto& [points, line] : cases) {
    FakePlatform fake(AnswersFor(points));
    RunState run;
    const Outcome outcome = test::RunProgram(fake, run);
    EXPECT_EQ(run.SCORE1, points);
    // The leading line end proves that the heading starts a line of its own.
    EXPECT_TRUE(outcome.out.ends_with("\r\nyour score: \r\n" + line)) << points;
    EXPECT_EQ(outcome.status, 0);
  }
  for (std::int32_t points = 0; points <= MAXSCORE; ++points) {
    FakePlatform fake(AnswersFor(points));
    EXPECT_TRUE(test::RunProgram(fake).out.ends_with(ScoreLines(points, (20 * points + 3) / 6)))
        << points;
  }
}

TEST(Report, WaitsForOneLineWhateverItHoldsThenEndsWithZero) {
  // Ten right answers take one read each, so reads beyond this number belong to the final wait.
  const std::size_t answers = AnswersFor(30, false).size();
  struct Case {
    std::deque<std::string> wait;  // What the final wait is given, a read each.
    std::size_t reads;
  };
  // The wait ends with the first line end: text after it in the same chunk needs no further read,
  // while a line split over three chunks needs three.
  const Case cases[] = {
      {{"anything at all\r\nnext line\n"}, 1},
      {{"any", "thing", "\n"}, 3},
      {{}, 1},  // Input has ended: the wait returns at once.
  };
  for (const Case& c : cases) {
    std::deque<std::string> input = AnswersFor(30, false);
    input.insert(input.end(), c.wait.begin(), c.wait.end());
    FakePlatform fake(input);
    const Outcome outcome = test::RunProgram(fake);
    EXPECT_EQ(outcome.out, AllRight());
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(fake.ReadSizes().size(), answers + c.reads);
  }
}

TEST(Report, FailuresStopWithTheirNumbers) {
  FakePlatform reference(AnswersFor(30));
  test::RunProgram(reference);
  // Calls are numbered from 0, so the last one is size() - 1. The two before it are the writes of
  // the heading and of the score line.
  const std::size_t last = reference.calls.size() - 1;  // The final wait's read.
  const std::string before = AllRight().substr(0, AllRight().size() - ScoreLines(30, 100).size());
  struct Case {
    std::size_t call;
    FakePlatform::Fault fault;
    int status;
    std::string out;
    const char* statement;
  };
  // The score line goes out in one write at EndLine, so a write one byte short loses just the
  // final byte of the transcript.
  const Case cases[] = {
      {last - 2, FakePlatform::Fault::Error(console::kErrorWriteFault), 101, before,
       "io.WriteLine(\"your score: \")"},
      {last - 1, FakePlatform::Fault::ShortBy(1), 101, AllRight().substr(0, AllRight().size() - 1),
       "io.EndLine()"},
      {last, FakePlatform::Fault::Error(console::kErrorInvalidHandle), 6, AllRight(),
       "io.SkipLine()"},
  };
  for (const Case& c : cases) {
    FakePlatform fake(AnswersFor(30));
    fake.faults[c.call] = c.fault;
    const Outcome outcome = test::RunProgram(fake);
    EXPECT_EQ(outcome.status, c.status) << c.statement;
    EXPECT_EQ(outcome.out, c.out) << c.statement;
    // The expected line is found by the statement's text in run.cpp, so rewording that statement
    // there means changing it here too.
    EXPECT_TRUE(test::IsQuizReport(outcome.err, c.status, "run.cpp",
                                   test::LineOf(kRunSource, c.statement)));
  }
}

}  // namespace
}  // namespace quorbel::quiz
