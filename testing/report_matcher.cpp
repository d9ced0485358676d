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

// Whether `err` is a report of the right form whose head, given its address,
// is `head(address)`.
template <typename Head>
::testing::AssertionResult IsReportWithHead(std::string_view err, Callers callers, Head head) {
  const std::string text(err);
  const std::string address = ReportAddress(text, callers);
  if (address.empty()) {
    return ::testing::AssertionFailure()
           << "not a run-time error report: " << ::testing::PrintToString(text);
  }
  const std::string expected = head(address);
  if (text.compare(0, expected.size(), expected) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "report begins " << ::testing::PrintToString(text.substr(0, expected.size()))
         << ", expected " << ::testing::PrintToString(expected);
}

std::string FirstLine(int error, const std::string& address) {
  return "Runtime error " + std::to_string(error) + " at $" + address + "\r\n";
}

std::string FirstTwoLines(int error, const std::string& address, std::string_view file, int line) {
  return FirstLine(error, address) + "  $" + address + " line " + std::to_string(line) + " of " +
         std::string(file) + "\r\n";
}

}  // namespace

::testing::AssertionResult IsReport(std::string_view err, int error) {
  return IsReportWithHead(err, Callers::kAny,
                          [&](const std::string& address) { return FirstLine(error, address); });
}

::testing::AssertionResult IsReport(std::string_view err, int error, std::string_view file,
                                    int line) {
  return IsReportWithHead(err, Callers::kAny, [&](const std::string& address) {
    return FirstTwoLines(error, address, file, line);
  });
}

::testing::AssertionResult IsQuizReport(std::string_view err, int error) {
  return IsReportWithHead(err, Callers::kOne,
                          [&](const std::string& address) { return FirstLine(error, address); });
}

::testing::AssertionResult IsQuizReport(std::string_view err, int error, std::string_view file,
                                        int line) {
  return IsReportWithHead(err, Callers::kOne, [&](const std::string& address) {
    return FirstTwoLines(error, address, file, line);
  });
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
