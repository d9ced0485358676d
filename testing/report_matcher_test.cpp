/*
 * Tests the report matchers on hand-built reports, and LineOf on this very source file. Lines and
 * Report assemble texts with CR LF endings, and the tests hand them, whole or with a defect, to a
 * matcher that must take or refuse them. The LineOf tests read this source at run time, so the
 * words they look for count wherever they stand in it, comments included.
 */
#include "testing/report_matcher.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorbel::test {
namespace {

// The head and the failing line carry the same address, as Parse demands; change it in both
// together.
constexpr std::string_view kHead = "Runtime error 101 at $000055D1C2A41AFC";
constexpr std::string_view kFailing = "  $000055D1C2A41AFC line 49 of run.cpp";
constexpr std::string_view kCaller = "  $000055D1C2A41268";

// `lines`, each ended by CR LF.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (const std::string_view line : lines) (text += line) += "\r\n";
  return text;
}

// `text` with LF alone ending its lines.
std::string LfAlone(std::string text) {
  std::erase(text, '\r');
  return text;
}

// A report of the right form with `callers` caller lines.
std::string Report(std::size_t callers) {
  std::string text = Lines({kHead, kFailing});
  for (std::size_t i = 0; i < callers; ++i) text += Lines({kCaller});
  return text + "\r\n";
}

TEST(IsReport, TakesAReportOfTheRightForm) {
  // 9 is taken here and 10 refused in the next test, which fixes the default range's upper end at
  // 9.
  for (const std::size_t callers : {1u, 2u, 9u}) {
    const std::string report = Report(callers);
    EXPECT_TRUE(IsReport(report, 101)) << callers;
    EXPECT_TRUE(IsReport(report, 101, "run.cpp", 49)) << callers;
    EXPECT_TRUE(IsReport(report, 101, callers)) << callers;
    EXPECT_TRUE(IsReport(report, 101, "run.cpp", 49, callers)) << callers;
  }
}

TEST(IsReport, RefusesAnyOtherCallerCount) {
  EXPECT_FALSE(IsReport(Report(0), 101));
  EXPECT_FALSE(IsReport(Report(10), 101));
  EXPECT_FALSE(IsReport(Report(2), 101, 1));
  EXPECT_FALSE(IsReport(Report(1), 101, "run.cpp", 49, 2));
  EXPECT_TRUE(IsReport(Report(0), 101, 0)) << "an exact count may be none";
}

TEST(IsReport, RefusesReportsOfTheWrongForm) {
  // An empty line before the last one counts as a caller and is refused for lacking "  $". That
  // catches both the extra empty line and the doubled report, whose 2 and 5 caller lines lie
  // within the default range.
  const std::string cases[] = {
      "",
      Lines({kHead, kFailing, kCaller}),  // No final empty line.
      Report(1) + "\r\n",                 // Two empty lines.
      Report(1) + "x",                    // Bytes after it.
      Report(1) + Report(1),              // Two reports.
      LfAlone(Report(1)),
      Lines({"Runtime error 101 at $000055d1c2a41afc", "  $000055d1c2a41afc line 49 of run.cpp",
             kCaller, ""}),                                 // Lower-case hex.
      Lines({kHead, kFailing, "  $000055d1c2a41268", ""}),  // Lower-case hex in a caller.
      Lines({kHead, "  $000055D1C2A41AFD line 49 of run.cpp", kCaller, ""}),  // Addresses differ.
      Lines({"Runtime error 101 at $55D1C2A41AFC", "  $55D1C2A41AFC line 49 of run.cpp", kCaller,
             ""}),                                                     // Not 16 digits.
      Lines({kHead, "  $000055D1C2A41AFC", kCaller, ""}),              // No line information.
      Lines({kHead, "  $000055D1C2A41AFC line 49 of ", kCaller, ""}),  // No file name.
      Lines({kHead, "  $000055D1C2A41AFC line x of run.cpp", kCaller, ""}),
      Lines({kHead, kFailing, " $000055D1C2A41268", ""}),  // One blank before a caller.
      Lines({"Runtime error  at $000055D1C2A41AFC", kFailing, kCaller, ""}),
      Lines({"runtime error 101 at $000055D1C2A41AFC", kFailing, kCaller, ""}),
  };
  for (const std::string& report : cases) {
    EXPECT_FALSE(IsReport(report, 101)) << ::testing::PrintToString(report);
    EXPECT_FALSE(IsReport(report, 101, "run.cpp", 49)) << ::testing::PrintToString(report);
  }
}

TEST(IsReport, RefusesAnotherErrorFileOrLine) {
  const std::string report = Report(2);
  EXPECT_FALSE(IsReport(report, 6));
  // 10 begins 101, as 4 begins 49 below, and "un.cpp" ends "run.cpp": comparing only part of a
  // number or name would take them.
  EXPECT_FALSE(IsReport(report, 10));
  EXPECT_FALSE(IsReport(report, 101, "report.cpp", 49));
  EXPECT_FALSE(IsReport(report, 101, "un.cpp", 49));
  EXPECT_FALSE(IsReport(report, 101, "run.cpp", 4));
  EXPECT_FALSE(IsReport(report, 101, "run.cpp", 50));
}

TEST(IsQuizReportFrom, TakesAnyLineButOnlyTheFileNamed) {
  EXPECT_TRUE(IsQuizReportFrom(Report(1), 101, "run.cpp"));
  EXPECT_FALSE(IsQuizReportFrom(Report(1), 101, "report.h"));
  EXPECT_FALSE(IsQuizReportFrom(Report(1), 101, "un.cpp"));
  EXPECT_FALSE(IsQuizReportFrom(Report(1), 101, "run.cp"));
  EXPECT_FALSE(IsQuizReportFrom(Report(1), 6, "run.cpp"));
  EXPECT_FALSE(IsQuizReportFrom(Report(2), 101, "run.cpp")) << "a quiz report has one caller";
  EXPECT_FALSE(IsQuizReportFrom(LfAlone(Report(1)), 101, "run.cpp"));
}

const char* const kThisFile = QUORBEL_SOURCE_DIR "/testing/report_matcher_test.cpp";

TEST(LineOf, FindsTheFirstLineThatHoldsTheText) {
  // The text sought also stands in the call below, so this checks that the first match wins. The
  // marker comment must stay on the line that takes __LINE__.
  const int line = __LINE__;  // LineOf finds this one.
  EXPECT_EQ(LineOf(kThisFile, "// LineOf finds this one."), line);
}

TEST(LineOf, FailsATestWhenTheTextIsNotThere) {
  // Joined at run time so that no line holds both parts together; writing them in one piece
  // anywhere here, even in a comment, would make LineOf find them.
  const std::string missing = std::string("not in") + " this file";
  // The macro wants exactly one failure, so LineOf must return after reporting an unreadable file
  // instead of going on to report a missing text too.
  EXPECT_NONFATAL_FAILURE(LineOf(kThisFile, missing), "contains");
  EXPECT_NONFATAL_FAILURE(LineOf("/no/such/file", "text"), "cannot read /no/such/file");
}

}  // namespace
}  // namespace quorbel::test
