/*
 * Judges whether a text is exactly one run-time error report, and finds source lines by their
 * content so that tests need not hard-code line numbers. Parse checks the form and extracts the
 * address and file name. IsReportWithHead then has a callback build the expected opening from that
 * address, so a test need not know it, and compares it with the text. The other report matchers
 * pass through these two, and IsQuizReportFrom parses a second time to compare the file name
 * alone.
 */
#include "testing/report_matcher.h"

#include <fstream>
#include <string>
#include <vector>

#include "console/stack_trace.h"

namespace quorbel::test {

namespace {

bool IsHexAddress(std::string_view text) {
  return text.size() == 16 && text.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

bool IsNumber(std::string_view text) {
  // The empty check is needed because a search of an empty text finds no wrong character either;
  // it refuses "Runtime error  at $", which has no number.
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Takes `prefix` off the front of `text`, if it is there.
bool Take(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// A report parsed far enough to judge it: the address it names, or why it is
// not a report of the right form.
struct Parsed {
  std::string address;
  // Empty when the form is right; otherwise it holds the reason, and the address and file stay
  // empty.
  std::string problem;
  std::string file = {};  // The file the failing statement's line names.
};

Parsed Parse(std::string_view text, Callers callers) {
  std::vector<std::string_view> lines;
  // A lone LF ends no line here, so a report with LF endings is left over whole and fails the next
  // check.
  for (std::size_t end; (end = text.find("\r\n")) != std::string_view::npos;) {
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  if (!text.empty()) return {"", "bytes after the last CR LF"};
  if (lines.empty() || !lines.back().empty()) return {"", "no empty line at the end"};
  // Three is the least: the head, the failing statement's line and the closing empty line. The
  // check also keeps the unsigned subtraction below from wrapping.
  if (lines.size() < 3) return {"", "no failing statement's line"};
  const std::size_t caller_lines = lines.size() - 3;
  if (callers ? caller_lines != *callers
              : caller_lines < 1 || caller_lines > console::kMaxCallerLines) {
    return {"", std::to_string(caller_lines) + " caller lines"};
  }
  std::string_view first = lines[0];
  std::string_view second = lines[1];
  if (!Take(first, "Runtime error ")) return {"", "no \"Runtime error \" at the start"};
  const std::size_t at = first.find(" at $");
  if (at == std::string_view::npos || !IsNumber(first.substr(0, at))) {
    return {"", "no error number and \" at $\" in the first line"};
  }
  const std::string_view address = first.substr(at + 5);
  if (!IsHexAddress(address)) return {"", "no address of 16 upper-case digits in the first line"};
  if (!Take(second, "  $") || !Take(second, address)) {
    return {"", "the second line does not name the first line's address"};
  }
  if (!Take(second, " line ")) return {"", "no \" line \" in the second line"};
  const std::size_t of = second.find(" of ");
  // In "49 of run.cpp", `of` is 2 and the file name starts at 6, so a size of exactly 6 means no
  // name. The first " of " is the one taken, so a name may contain another.
  if (of == std::string_view::npos || !IsNumber(second.substr(0, of)) || second.size() == of + 4) {
    return {"", "no \"L of FILE\" in the second line"};
  }
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
    std::string_view caller = lines[i];
    if (!Take(caller, "  $") || !IsHexAddress(caller)) {
      return {"",
              "caller line " + std::to_string(i - 1) + " is not \"  $\" and 16 upper-case digits"};
    }
  }
  return {std::string(address), "", std::string(second.substr(of + 4))};
}

std::string FirstLine(int error, const std::string& address) {
  return "Runtime error " + std::to_string(error) + " at $" + address + "\r\n";
}

// Whether `err` is a report of the right form whose head, given the report
// parsed, is `head(parsed)`.
template <typename Head>
::testing::AssertionResult IsReportWithHead(std::string_view err, Callers callers, Head head) {
  const std::string text(err);
  const Parsed parsed = Parse(text, callers);
  if (!parsed.problem.empty()) {
    return ::testing::AssertionFailure() << "not a run-time error report (" << parsed.problem
                                         << "): " << ::testing::PrintToString(text);
  }
  // The expected head ends with CR LF, so matching it as a prefix still compares whole lines: a
  // head for "run.cp" does not match "run.cpp".
  const std::string expected = head(parsed);
  if (text.compare(0, expected.size(), expected) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "report begins " << ::testing::PrintToString(text.substr(0, expected.size()))
         << ", expected " << ::testing::PrintToString(expected);
}

}  // namespace

::testing::AssertionResult IsReport(std::string_view err, int error, Callers callers) {
  return IsReportWithHead(err, callers,
                          [&](const Parsed& parsed) { return FirstLine(error, parsed.address); });
}

::testing::AssertionResult IsReport(std::string_view err, int error, std::string_view file,
                                    int line, Callers callers) {
  return IsReportWithHead(err, callers, [&](const Parsed& parsed) {
    return FirstLine(error, parsed.address) + "  $" + parsed.address + " line " +
           std::to_string(line) + " of " + std::string(file) + "\r\n";
  });
}

::testing::AssertionResult IsQuizReport(std::string_view err, int error) {
  return IsReport(err, error, Callers{1});
}

::testing::AssertionResult IsQuizReport(std::string_view err, int error, std::string_view file,
                                        int line) {
  return IsReport(err, error, file, line, Callers{1});
}

::testing::AssertionResult IsQuizReportFrom(std::string_view err, int error,
                                            std::string_view file) {
  // Comes first so that a malformed report keeps its own message; past this check the second Parse
  // succeeds and `file` is filled.
  const ::testing::AssertionResult report = IsQuizReport(err, error);
  if (!report) return report;
  const Parsed parsed = Parse(err, Callers{1});
  if (parsed.file == file) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "report names " << ::testing::PrintToString(parsed.file) << ", expected "
         << ::testing::PrintToString(file) << ": " << ::testing::PrintToString(std::string(err));
}

int LineOf(const char* path, std::string_view text) {
  std::ifstream source(path);
  if (!source) {
    ADD_FAILURE() << "cannot read " << path;
    return 0;
  }
  std::string line;
  // Counts from 1, so the 0 returned after a failure is no real line. That failure is non-fatal:
  // the calling test goes on with the 0.
  for (int number = 1; std::getline(source, line); ++number) {
    if (line.find(text) != std::string::npos) return number;
  }
  ADD_FAILURE() << "no line of " << path << " contains " << ::testing::PrintToString(text);
  return 0;
}

}  // namespace quorbel::test
