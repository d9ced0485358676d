// The result report, at the end of whole runs over the fake platform.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "quiz/run.h"
#include "testing/fake_platform.h"
#include "testing/program.h"
#include "testing/report_matcher.h"
#include "testing/transcripts.h"

namespace quorbel::quiz {
namespace {

using testing::FakePlatform;
using testing::Outcome;
using testing::transcripts::kKey;
using testing::transcripts::ScoreLines;

// Answers that earn `points`: 3, 2, 1 or 0 for each question in turn.
std::string AnswersFor(int points) {
  std::string answers;
  for (int n = 1; n <= QUESTIONCOUNT; ++n) {
    const int earned = points < 3 ? points : 3;
    points -= earned;
    for (int wrong = earned; wrong < 3; ++wrong) answers += "x\n";
    if (earned == 0) answers += "x\n";  // One more, in the further attempts.
    (answers += kKey[n]) += '\n';
  }
  return answers;
}

struct Ending {
  Outcome outcome;
  std::size_t reads = 0;  // The reads the report made.
};

// The run that earns `points`, then `wait` as the input of the final wait, with
// `faults` numbered from the report's first call.
Ending ReportOver(int points, std::deque<std::string> wait,
                  const std::map<std::size_t, FakePlatform::Fault>& faults = {}) {
  FakePlatform quiz_only({AnswersFor(points)});
  const std::size_t score_at = testing::RunProgram(quiz_only).out.rfind("your score: ");
  std::size_t first = 0;  // The write of "your score: ".
  while (quiz_only.calls[first].read || quiz_only.calls[first].out_before != score_at) ++first;

  wait.push_front(AnswersFor(points));
  FakePlatform fake(std::move(wait));
  for (const auto& [call, fault] : faults) fake.faults[first + call] = fault;
  Ending ending{testing::RunProgram(fake)};
  for (std::size_t call = first; call < fake.calls.size(); ++call) {
    ending.reads += fake.calls[call].read;
  }
  return ending;
}

TEST(Report, ScoreLineAndPercentage) {
  const std::pair<int, std::string> cases[] = {
      {0, "0 out of 30 : %0\r\n"},     {1, "1 out of 30 : %3\r\n"},
      {20, "20 out of 30 : %67\r\n"},  {27, "27 out of 30 : %90\r\n"},
      {30, "30 out of 30 : %100\r\n"},
  };
  for (const auto& [points, line] : cases) {
    const Outcome outcome = ReportOver(points, {"\n"}).outcome;
    EXPECT_EQ(outcome.run.SCORE1, points);
    EXPECT_TRUE(outcome.out.ends_with("\r\nyour score: \r\n" + line)) << outcome.out;
  }
}

TEST(Report, EveryScoreRoundsToTheNearestWholePercent) {
  for (int points = 0; points <= MAXSCORE; ++points) {
    const Outcome outcome = ReportOver(points, {"\n"}).outcome;
    EXPECT_TRUE(outcome.out.ends_with("\r\n" + ScoreLines(points, (20 * points + 3) / 6)))
        << points;
  }
}

TEST(Report, WaitsForOneLineWhateverItHoldsThenEndsWithZero) {
  const Ending typed = ReportOver(30, {"anything at all\r\nnext line\n"});
  EXPECT_EQ(typed.outcome.status, 0);
  EXPECT_EQ(typed.reads, 1u);
  const Ending split = ReportOver(30, {"any", "thing", "\n"});
  EXPECT_EQ(split.outcome.status, 0);
  EXPECT_EQ(split.reads, 3u);
  const Ending ended = ReportOver(30, {});
  EXPECT_EQ(ended.outcome.status, 0);
  EXPECT_EQ(ended.outcome.err, "");
}

TEST(Report, FailuresStopWithTheirNumbers) {
  const char* source = QUORBEL_SOURCE_DIR "/quiz/run.cpp";
  const std::string before = ReportOver(30, {"\n"})
                                 .outcome.out.substr(0, testing::transcripts::AllRight().size() -
                                                            ScoreLines(30, 100).size());
  struct Case {
    std::size_t call;  // From the report's first.
    FakePlatform::Fault fault;
    int status;
    std::string out;
    const char* statement;
  };
  const Case cases[] = {
      {0, {29}, 101, before, "io.WriteLine(\"your score: \")"},
      {1, {0, 1}, 101, before + "your score: \r\n30 out of 30 : %100\r", "io.EndLine()"},
      {2, {6}, 6, before + ScoreLines(30, 100), "io.SkipLine()"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = ReportOver(30, {"\n"}, {{c.call, c.fault}}).outcome;
    EXPECT_EQ(outcome.status, c.status) << c.statement;
    EXPECT_EQ(outcome.out, c.out) << c.statement;
    EXPECT_TRUE(testing::IsQuizReport(outcome.err, c.status, "run.cpp",
                                      testing::LineOf(source, c.statement)));
  }
}

}  // namespace
}  // namespace quorbel::quiz
