#include "console/report_matcher.h"

#include <fstream>
#include <regex>
#include <string>

namespace quorbel::console {

::testing::AssertionResult IsReport(std::string_view err, int error, std::string_view file,
                                    int line) {
  static const std::regex kForm(
      "Runtime error [0-9]+ at \\$([0-9A-F]{16})\r\n"
      "  \\$[0-9A-F]{16} line [0-9]+ of [^\r\n]+\r\n"
      "(  \\$[0-9A-F]{16}\r\n){1,9}"
      "\r\n");
  const std::string text(err);
  std::smatch match;
  if (!std::regex_match(text, match, kForm)) {
    return ::testing::AssertionFailure()
           << "not a run-time error report: " << ::testing::PrintToString(text);
  }
  const std::string address = match[1];
  const std::string head = "Runtime error " + std::to_string(error) + " at $" + address +
                           "\r\n  $" + address + " line " + std::to_string(line) + " of " +
                           std::string(file) + "\r\n";
  if (text.compare(0, head.size(), head) != 0) {
    return ::testing::AssertionFailure()
           << "report begins " << ::testing::PrintToString(text.substr(0, head.size()))
           << ", expected " << ::testing::PrintToString(head);
  }
  return ::testing::AssertionSuccess();
}

int LineOf(const char* path, std::string_view text) {
  std::ifstream source(path);
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    if (line.find(text) != std::string::npos) return number;
  }
  return 0;
}

}  // namespace quorbel::console
