/*
 * Checks how a failed read's error number becomes a pending result: a contiguous range is shifted,
 * some numbers share a result, one means success and the others pass through, cut to 16 bits.
 */
#include "console/io_result.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "console/platform/platform.h"

namespace quorbel::console {
namespace {

TEST(ResultOfReadError, TurnsErrorNumbersIntoPendingResults) {
  // Both ends of the shifted range count: 19 gives 150 and 31 gives 162.
  for (std::uint32_t error = 19; error <= 31; ++error) {
    EXPECT_EQ(ResultOfReadError(error), error + 131) << error;
  }
  const std::pair<std::uint32_t, std::uint16_t> mapped[] = {{kErrorSharingViolation, 5},
                                                            {kErrorDirNotEmpty, 5},
                                                            {kErrorAlreadyExists, 5},
                                                            {kErrorDiskFull, 101},
                                                            {kErrorFilenameExcedRange, 3}};
  for (const auto& [error, result] : mapped) EXPECT_EQ(ResultOfReadError(error), result) << error;
  // Any other number is its own result, the neighbours of those above too.
  for (const std::uint32_t error : {1u, 5u, 6u, 8u, 18u, 33u, 87u, 108u, 110u, 111u, 113u, 144u,
                                    146u, 182u, 184u, 205u, 207u, 65535u}) {
    EXPECT_EQ(ResultOfReadError(error), error) << error;
  }
  // 65535 is the largest number kept whole; this one leaves 4464.
  EXPECT_EQ(ResultOfReadError(70000), 70000 - 65536) << "cut to 16 bits";
}

TEST(ResultOfReadError, BrokenPipeIsEndOfInputAndNoFailure) {
  // LineReader::Gather takes a refill that brought nothing as end of input only while the failure
  // is 0.
  EXPECT_EQ(ResultOfReadError(kErrorBrokenPipe), 0);
}

}  // namespace
}  // namespace quorbel::console
