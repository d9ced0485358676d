#include "testing/report_matcher.h"

#include <fstream>
#include <string>
#include <vector>

namespace quorbel::testing {

namespace {

bool IsHexAddress(std::string_view text) {
  return text.size() == 16 && text.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

bool IsNumber(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Takes `prefix` off the front of `text`, if it is there.
bool Take(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// How many caller lines a report has: one to nine, or exactly one.
enum class Callers { kAny, kOne };

// The address in a report of the right form, or nothing.
std::string ReportAddress(std::string_view text, Callers callers) {
  std::vector<std::string_view> lines;
  for (std::size_t end; (end = text.find("\r\n")) != std::string_view::npos;) {
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  const std::size_t most = callers == Callers::kOne ? 4 : 12;
  if (!text.empty() || lines.size() < 4 || lines.size() > most || !lines.back().empty()) return "";
  std::string_view first = lines[0], second = lines[1];
  if (!Take(first, "Runtime error ")) return "";
  const std::size_t at = first.find(" at $");
  if (at == std::string_view::npos || !IsNumber(first.substr(0, at))) return "";
  const std::string_view address = first.substr(at + 5);
  if (!IsHexAddress(address)) return "";
  if (!Take(second, "  $") || !Take(second, address) || !Take(second, " line ")) return "";
  const std::size_t of = second.find(" of ");
  if (of == std::string_view::npos || !IsNumber(second.substr(0, of)) || second.size() == of + 4) {
    return "";
  }
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
    std::string_view caller = lines[i];
    if (!Take(caller, "  $") || !IsHexAddress(caller)) return "";
  }
  return std::string(address);
}

// The statement a report names in its second line, when the test gives one.
struct Statement {
  std::string_view file;
  int line = 0;
};

// Whether `err` is a report of the right form for `error`, naming `statement`
// when it is given.
::testing::AssertionResult IsReportOf(std::string_view err, Callers callers, int error,
                                      const Statement* statement = nullptr) {
  const std::string text(err);
  const std::string address = ReportAddress(text, callers);
  if (address.empty()) {
    return ::testing::AssertionFailure()
           << "not a run-time error report: " << ::testing::PrintToString(text);
  }
  std::string expected = "Runtime error " + std::to_string(error) + " at $" + address + "\r\n";
  if (statement != nullptr) {
    expected += "  $" + address + " line " + std::to_string(statement->line) + " of " +
                std::string(statement->file) + "\r\n";
  }
  if (text.compare(0, expected.size(), expected) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "report begins " << ::testing::PrintToString(text.substr(0, expected.size()))
         << ", expected " << ::testing::PrintToString(expected);
}

}  // namespace

::testing::AssertionResult IsReport(std::string_view err, int error) {
  return IsReportOf(err, Callers::kAny, error);
}

::testing::AssertionResult IsReport(std::string_view err, int error, std::string_view file,
                                    int line) {
  const Statement statement{file, line};
  return IsReportOf(err, Callers::kAny, error, &statement);
}

::testing::AssertionResult IsQuizReport(std::string_view err, int error) {
  return IsReportOf(err, Callers::kOne, error);
}

::testing::AssertionResult IsQuizReport(std::string_view err, int error, std::string_view file,
                                        int line) {
  const Statement statement{file, line};
  return IsReportOf(err, Callers::kOne, error, &statement);
}

int LineOf(const char* path, std::string_view text) {
  std::ifstream source(path);
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    if (line.find(text) != std::string::npos) return number;
  }
  return 0;
}

}  // namespace quorbel::testing
