#ifndef QUORBEL_TESTING_REPORT_MATCHER_H_
#define QUORBEL_TESTING_REPORT_MATCHER_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorbel::test {

// How many caller lines a report must have: exactly this many, or any number
// from 1 to console::kMaxCallerLines when not given.
using Callers = std::optional<std::size_t>;

// Whether `err` is exactly one run-time error report for `error`.
::testing::AssertionResult IsReport(std::string_view err, int error, Callers callers = {});

// Whether `err` is exactly one run-time error report for `error`, raised by the
// statement at `line` of the source file named `file`.
::testing::AssertionResult IsReport(std::string_view err, int error, std::string_view file,
                                    int line, Callers callers = {});

// As IsReport, for a failure of the running quiz, whose back-trace has exactly
// one caller line: the start-up code.
::testing::AssertionResult IsQuizReport(std::string_view err, int error);
::testing::AssertionResult IsQuizReport(std::string_view err, int error, std::string_view file,
                                        int line);

// As IsQuizReport, raised by a statement, on any line, of the source file named `file`.
::testing::AssertionResult IsQuizReportFrom(std::string_view err, int error, std::string_view file);

// The number of the first line of `path` that contains `text`. A test fails
// when there is none, or the file cannot be read.
int LineOf(const char* path, std::string_view text);

}  // namespace quorbel::test

#endif  // QUORBEL_TESTING_REPORT_MATCHER_H_
