/*
 * Matches a run-time error report in two steps: a regular expression checks the form of the whole
 * text and yields its address, then the expected beginning is built around that address and
 * compared. The address is thus never predicted, only held to its form and its repetition. The
 * longer IsReport runs the shorter one first, then also checks line and file.
 */
#include "console/report_matcher.h"

#include <fstream>
#include <regex>
#include <string>

namespace quorbel::console {

namespace {

// The address in a report of the right form, or nothing.
std::string ReportAddress(const std::string& text) {
  // \1 makes the second line repeat the first one's address; one to nine caller lines must follow,
  // then an empty line.
  static const std::regex kForm(
      "Runtime error [0-9]+ at \\$([0-9A-F]{16})\r\n"
      "  \\$\\1 line [0-9]+ of [^\r\n]+\r\n"
      "(  \\$[0-9A-F]{16}\r\n){1,9}"
      "\r\n");
  std::smatch match;
  return std::regex_match(text, match, kForm) ? match[1].str() : "";
}

::testing::AssertionResult Begins(const std::string& text, const std::string& head) {
  if (text.compare(0, head.size(), head) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "report begins " << ::testing::PrintToString(text.substr(0, head.size()))
         << ", expected " << ::testing::PrintToString(head);
}

}  // namespace

::testing::AssertionResult IsReport(std::string_view err, int error) {
  const std::string text(err);
  const std::string address = ReportAddress(text);
  // A match always captures 16 digits, so an empty string can only mean no match.
  if (address.empty()) {
    return ::testing::AssertionFailure()
           << "not a run-time error report: " << ::testing::PrintToString(text);
  }
  return Begins(text, "Runtime error " + std::to_string(error) + " at $" + address + "\r\n");
}

::testing::AssertionResult IsReport(std::string_view err, int error, std::string_view file,
                                    int line) {
  if (auto form = IsReport(err, error); !form) return form;
  const std::string text(err);
  const std::string address = ReportAddress(text);
  return Begins(text, "Runtime error " + std::to_string(error) + " at $" + address + "\r\n  $" +
                          address + " line " + std::to_string(line) + " of " + std::string(file) +
                          "\r\n");
}

int LineOf(const char* path, std::string_view text) {
  std::ifstream source(path);
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    if (line.find(text) != std::string::npos) return number;
  }
  // Lines count from 1, so 0 means not found; a file that cannot be opened ends here too.
  return 0;
}

}  // namespace quorbel::console
