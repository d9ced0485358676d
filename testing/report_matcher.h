#ifndef QUORBEL_TESTING_REPORT_MATCHER_H_
#define QUORBEL_TESTING_REPORT_MATCHER_H_

#include <gtest/gtest.h>

#include <string_view>

namespace quorbel::testing {

// Whether `err` is exactly one run-time error report for `error`.
::testing::AssertionResult IsReport(std::string_view err, int error);

// Whether `err` is exactly one run-time error report for `error`, raised by the
// statement at `line` of the source file named `file`.
::testing::AssertionResult IsReport(std::string_view err, int error, std::string_view file,
                                    int line);

// As IsReport, for a failure of the running quiz, whose back-trace has exactly
// one caller line: the start-up code.
::testing::AssertionResult IsQuizReport(std::string_view err, int error);
::testing::AssertionResult IsQuizReport(std::string_view err, int error, std::string_view file,
                                        int line);

// The number of the first line of `path` that contains `text`, or 0.
int LineOf(const char* path, std::string_view text);

}  // namespace quorbel::testing

#endif  // QUORBEL_TESTING_REPORT_MATCHER_H_
