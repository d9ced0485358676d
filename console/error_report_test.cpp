/*
 * Compares whole lines with their expected text, over a table of ordinary and extreme values and
 * then for wide addresses, reuse of one object and an overlong file name. Each view is checked
 * before the next call on its object, which would overwrite the bytes it refers to.
 */
#include "console/error_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quorbel::console {
namespace {

TEST(ReportLine, WritesEachLineOfTheReport) {
  struct Case {
    std::uint16_t error;
    std::uintptr_t address;
    unsigned line;
    std::string_view file;
    std::string_view head, failing, caller;
  };
  // The files have a slash, backslashes, no separator and a mix of both; the error numbers include
  // both ends of the 16-bit range.
  const Case cases[] = {
      {101, 0x5C2A41AF, 49, "/build/quiz/run.cpp", "Runtime error 101 at $000000005C2A41AF",
       "  $000000005C2A41AF line 49 of run.cpp", "  $000000005C2A41AF"},
      {6, 0xABCDEF, 7, "C:\\src\\quiz\\report.cpp", "Runtime error 6 at $0000000000ABCDEF",
       "  $0000000000ABCDEF line 7 of report.cpp", "  $0000000000ABCDEF"},
      {203, 0x10, 1234567, "run.cpp", "Runtime error 203 at $0000000000000010",
       "  $0000000000000010 line 1234567 of run.cpp", "  $0000000000000010"},
      {0, 0, 0, "a/b\\c.cpp", "Runtime error 0 at $0000000000000000",
       "  $0000000000000000 line 0 of c.cpp", "  $0000000000000000"},
      {65535, 0xFFFFFFFF, 4294967295u, "/x", "Runtime error 65535 at $00000000FFFFFFFF",
       "  $00000000FFFFFFFF line 4294967295 of x", "  $00000000FFFFFFFF"},
  };
  for (const Case& c : cases) {
    ReportLine text;
    EXPECT_EQ(text.Head(c.error, c.address), c.head);
    EXPECT_EQ(text.Failing(c.address, c.line, c.file), c.failing);
    EXPECT_EQ(text.Caller(c.address), c.caller);
  }
}

TEST(ReportLine, WritesAllSixteenDigitsOfAWideAddress) {
  // In 32 bits the constant below would lose its upper half, and all ones would print as eight F
  // digits after eight zeros.
  if constexpr (sizeof(std::uintptr_t) < 8) GTEST_SKIP() << "addresses have 32 bits here";
  const auto address = static_cast<std::uintptr_t>(0x000055D1C2A41AFCull);
  ReportLine text;
  EXPECT_EQ(text.Head(101, address), "Runtime error 101 at $000055D1C2A41AFC");
  EXPECT_EQ(text.Caller(~std::uintptr_t{0}), "  $FFFFFFFFFFFFFFFF");
}

TEST(ReportLine, EachLineReplacesTheOneBefore) {
  ReportLine text;
  // The longer line goes first, so that a count not reset would leave its text ahead of the
  // shorter one.
  text.Failing(0xA, 3, "run.cpp");
  EXPECT_EQ(text.Caller(0xB), "  $000000000000000B");
  EXPECT_EQ(text.Head(5, 0xC), "Runtime error 5 at $000000000000000C");
}

TEST(ReportLine, CutsALineLongerThanItsBuffer) {
  // The text before the name takes 30 characters, so 226 of these 300 fit into the 256.
  const std::string file(300, 'f');
  ReportLine text;
  const std::string_view line = text.Failing(0x1, 2, file);
  EXPECT_EQ(line.size(), ReportLine::kCapacity);
  EXPECT_EQ(line, ("  $0000000000000001 line 2 of " + file).substr(0, ReportLine::kCapacity));
}

}  // namespace
}  // namespace quorbel::console
