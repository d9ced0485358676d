// The teachers' sheets against the built program: what the sheet lists is what a
// run shows, and its keys and percentages are what the program judges and reports.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "testing/launcher.h"
#include "testing/outcome.h"
#include "testing/transcripts.h"

namespace quorbel {
namespace {

using namespace test::transcripts;
using test::Outcome;

constexpr int kQuestions = 10;

std::string ReadWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Outcome RunQuorbel(const std::string& input) {
  return test::RunLaunched({.program = QUORBEL_BINARY, .input = input});
}

// One question as the text sheet lists it: the lines the quiz shows, and its key.
struct SheetQuestion {
  std::vector<std::string> lines;
  std::string key;
};

struct TextSheet {
  std::vector<std::string> lines;
  std::array<SheetQuestion, kQuestions + 1> questions;  // From 1.
};

// The text sheet in its lines, each of which must end in CR LF, and its questions:
// after "Question N", the lines up to "Key: X".
TextSheet ReadTextSheet() {
  TextSheet sheet;
  const std::string text = ReadWhole(QUORBEL_SHEET_TEXT);
  EXPECT_TRUE(text.ends_with("\r\n"));
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    sheet.lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(sheet.lines.back().find('\n'), std::string::npos) << sheet.lines.back();
  }
  int n = 0;
  for (std::size_t i = 0; i < sheet.lines.size(); ++i) {
    if (sheet.lines[i] != "Question " + std::to_string(n + 1)) continue;
    SheetQuestion& question = sheet.questions[static_cast<std::size_t>(++n)];
    for (++i; i < sheet.lines.size() && !sheet.lines[i].starts_with("Key: "); ++i)
      question.lines.push_back(sheet.lines[i]);
    if (i < sheet.lines.size()) question.key = sheet.lines[i].substr(5);
    if (n == kQuestions) break;
  }
  EXPECT_EQ(n, kQuestions) << "the sheet lists questions 1 to " << n;
  return sheet;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) (text += line) += "\r\n";
  return text;
}

TEST(QuestionSheet, ItsQuestionsAndKeysAreTheRunTheProgramGivesForThem) {
  const TextSheet sheet = ReadTextSheet();
  std::string answers;
  std::string expected(kBanner);
  for (int n = 1; n <= kQuestions; ++n) {
    const SheetQuestion& question = sheet.questions[static_cast<std::size_t>(n)];
    EXPECT_EQ(question.lines.size(), 6u) << "question " << n;
    (answers += question.key) += '\n';
    if (n == kQuestions) expected += "\r\n";
    (expected += Lines(question.lines)) += "\r\n";
    expected += n == kQuestions ? "\r\n" : kEndOfPass;
  }
  const Outcome outcome = RunQuorbel(answers + '\n');
  EXPECT_EQ(outcome.out, expected + ScoreLines(30, 100));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

// The answers that earn `points`: a question gives 3, 2, 1 or 0 points when its
// key is the first, second, third or fourth answer.
std::string AnswersFor(int points, const TextSheet& sheet) {
  std::string answers;
  for (int n = 1; n <= kQuestions; ++n) {
    const int here = std::min(points, 3);
    points -= here;
    for (int wrong = here; wrong < 3; ++wrong) answers += "x\n";
    (answers += sheet.questions[static_cast<std::size_t>(n)].key) += '\n';
  }
  return answers + '\n';
}

TEST(QuestionSheet, ItsPercentagesAreWhatTheLastScreenShows) {
  const TextSheet sheet = ReadTextSheet();
  std::string table;
  bool in_table = false;
  for (const std::string& line : sheet.lines) {
    if (in_table) (table += line) += ' ';
    in_table = in_table || line == "Points and percentage";
  }
  std::istringstream cells(table);
  int points = 0;
  std::string equals;
  long percent = 0;
  char sign = 0;
  int expected_points = 0;
  while (cells >> points >> equals >> percent >> sign) {
    ASSERT_EQ(points, expected_points++);
    ASSERT_EQ(equals, "=");
    ASSERT_EQ(sign, '%');
    const Outcome outcome = RunQuorbel(AnswersFor(points, sheet));
    EXPECT_TRUE(outcome.out.ends_with(ScoreLines(points, static_cast<int>(percent))))
        << points << " points: " << outcome.out.substr(outcome.out.rfind("your score"));
  }
  EXPECT_EQ(expected_points, 31) << "the table ends at " << expected_points - 1 << " points";
}

std::string Escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '&')
      escaped += "&amp;";
    else if (c == '<')
      escaped += "&lt;";
    else if (c == '>')
      escaped += "&gt;";
    else if (c == '"')
      escaped += "&quot;";
    else
      escaped += c;
  }
  return escaped;
}

// The page shows each question's lines as the text sheet lists them, in order, with
// its key beside its label and only the key's choice marked right; it runs no script.
TEST(QuestionSheet, ThePageHoldsTheTextSheetsQuestionsAndKeys) {
  const TextSheet sheet = ReadTextSheet();
  const std::string page = ReadWhole(QUORBEL_SHEET_HTML);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  std::size_t at = 0;
  const auto expect_next = [&](const std::string& text, int n) {
    const std::size_t found = page.find(text, at);
    EXPECT_NE(found, std::string::npos) << "question " << n << ": " << text;
    if (found != std::string::npos) at = found + text.size();
  };
  for (int n = 1; n <= kQuestions; ++n) {
    const SheetQuestion& question = sheet.questions[static_cast<std::size_t>(n)];
    ASSERT_EQ(question.lines.size(), 6u);
    expect_next("<span>" + Escaped(question.lines[0]) + "</span>", n);
    expect_next("<span class=\"key\">Key: " + Escaped(question.key) + "</span>", n);
    expect_next("<p>" + Escaped(question.lines[1]) + "</p>", n);
    for (std::size_t choice = 2; choice < 6; ++choice) {
      const std::string& line = question.lines[choice];
      const bool right = line.starts_with(question.key + ":");
      expect_next((right ? "<li class=\"right\">" : "<li>") + Escaped(line) + "</li>", n);
    }
  }
}

// The writer's own failures: a usage it does not know, and an output it cannot make
// (no such folder) or put in place (a folder of that name), which it leaves as it was,
// with nothing of its own beside it.
TEST(QuestionSheet, TheWriterRefusesWhatItCannotDo) {
  char folder[] = "/tmp/quorbel-sheet-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string sheet = std::string(folder) + "/sheet.txt";
  const std::string missing = std::string(folder) + "/missing/sheet.html";
  const std::string taken = std::string(folder) + "/taken";
  ASSERT_EQ(::mkdir(taken.c_str(), 0755), 0);
  {
    std::ofstream before(sheet);
    before << "before";
  }
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string usage = "usage: question_sheet text|html VERSION OUTPUT\n";
  const Case cases[] = {
      {{}, 2, usage},
      {{"pdf", "1.0.0", sheet}, 2, usage},
      {{"text", "1.0.0"}, 2, usage},
      {{"html", "1.0.0", missing}, 1, "question_sheet: cannot write " + missing + "\n"},
      {{"text", "1.0.0", taken}, 1, "question_sheet: cannot write " + taken + "\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = test::RunLaunched({.program = QUESTION_SHEET_BINARY, .args = c.args});
    EXPECT_EQ(outcome.status, c.status) << c.err;
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(ReadWhole(sheet.c_str()), "before") << c.err;
    struct stat folder_left = {};
    EXPECT_TRUE(::stat(taken.c_str(), &folder_left) == 0 && S_ISDIR(folder_left.st_mode)) << c.err;
    EXPECT_FALSE(std::ifstream(sheet + ".part")) << c.err;
    EXPECT_FALSE(std::ifstream(taken + ".part")) << c.err;
  }
  std::remove(sheet.c_str());
  ::rmdir(taken.c_str());
  ::rmdir(folder);
}

}  // namespace
}  // namespace quorbel
