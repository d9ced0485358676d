#include "quiz/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "testing/fake_platform.h"
#include "testing/outcome.h"
#include "testing/report_matcher.h"
#include "testing/transcripts.h"

namespace quorbel::quiz {
namespace {

using test::FakePlatform;
using test::Outcome;

// The result report for `points` over `fake`.
Outcome ReportOver(std::int32_t points, FakePlatform& fake) {
  console::Channel io(fake);
  return test::OutcomeOf(fake, [&] { Report(io, points); });
}

Outcome ReportOver(std::int32_t points, std::deque<std::string> input,
                   std::map<std::size_t, FakePlatform::Fault> faults = {}) {
  FakePlatform fake(std::move(input));
  fake.faults = std::move(faults);
  return ReportOver(points, fake);
}

TEST(Report, ScoreLineAndPercentage) {
  const std::pair<int, std::string> cases[] = {
      {0, "0 out of 30 : %0\r\n"},     {1, "1 out of 30 : %3\r\n"},
      {20, "20 out of 30 : %67\r\n"},  {27, "27 out of 30 : %90\r\n"},
      {30, "30 out of 30 : %100\r\n"},
  };
  for (const auto& [points, line] : cases) {
    EXPECT_EQ(ReportOver(points, {"\n"}).out, "your score: \r\n" + line);
  }
}

TEST(Report, EveryScoreRoundsToTheNearestWholePercent) {
  for (int points = 0; points <= MAXSCORE; ++points) {
    EXPECT_EQ(ReportOver(points, {"\n"}).out,
              test::transcripts::ScoreLines(points, (20 * points + 3) / 6));
  }
}

TEST(Report, WaitsForOneLineWhateverItHoldsThenEndsWithZero) {
  FakePlatform typed({"anything at all\r\nnext line\n"});
  EXPECT_EQ(ReportOver(30, typed).status, 0);
  EXPECT_EQ(typed.ReadSizes().size(), 1u);
  FakePlatform split({"any", "thing", "\n"});
  EXPECT_EQ(ReportOver(30, split).status, 0);
  EXPECT_EQ(split.ReadSizes().size(), 3u);
  const Outcome ended = ReportOver(30, {});
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.err, "");
}

TEST(Report, FailuresStopWithTheirNumbers) {
  const char* source = QUORBEL_SOURCE_DIR "/quiz/report.h";
  const Outcome first =
      ReportOver(30, {"\n"}, {{0, FakePlatform::Fault::Error(console::kErrorWriteFault)}});
  EXPECT_EQ(first.status, 101);
  EXPECT_EQ(first.out, "");
  EXPECT_TRUE(test::IsReport(first.err, 101, "report.h",
                             test::LineOf(source, "io.WriteLine(\"your score: \")")));

  const Outcome second = ReportOver(30, {"\n"}, {{1, FakePlatform::Fault::ShortBy(1)}});
  EXPECT_EQ(second.status, 101);
  EXPECT_TRUE(test::IsReport(second.err, 101, "report.h", test::LineOf(source, "io.EndLine()")));

  const Outcome wait =
      ReportOver(30, {"\n"}, {{2, FakePlatform::Fault::Error(console::kErrorInvalidHandle)}});
  EXPECT_EQ(wait.status, 6);
  EXPECT_EQ(wait.out, test::transcripts::ScoreLines(30, 100));
  EXPECT_TRUE(test::IsReport(wait.err, 6, "report.h", test::LineOf(source, "io.SkipLine()")));
}

}  // namespace
}  // namespace quorbel::quiz
