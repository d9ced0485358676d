/*
 * Checks that ByteString keeps its bytes through growth, copies, moves and assignment, and
 * compares them by length and content. The texts lie on both sides of the 16 bytes held inside.
 */
#include "console/byte_string.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "testing/line_io.h"

namespace quorbel::console {
namespace {

TEST(ByteString, KeepsEveryByteAcrossGrowthFromInsideToTheHeap) {
  ByteString bytes;
  std::string expected;
  // Pieces of 0 to 6 bytes: the first six fill 15 bytes, and the seventh, 6 bytes long, forces the
  // move to the heap.
  for (int i = 0; i < 5000; ++i) {
    const std::string piece(static_cast<std::size_t>(i % 7), static_cast<char>(i));
    EXPECT_TRUE(bytes.Append(piece));
    expected += piece;
    ASSERT_EQ(bytes.view(), expected) << i;
  }
  EXPECT_TRUE(bytes.Append(""));
  EXPECT_EQ(bytes.size(), expected.size());
}

TEST(ByteString, CopiesAndMovesShortAndLongOnes) {
  for (const std::string& text : {std::string(), std::string("B"), std::string(15, 's'),
                                  std::string(16, 'i'), std::string(1000, 'l')}) {
    ByteString original(text);
    ByteString copy(original);
    ByteString moved(std::move(original));
    EXPECT_EQ(copy, text);
    EXPECT_EQ(moved, text);
    EXPECT_TRUE(original.empty());  // NOLINT: a moved-from string is empty.
    ByteString assigned("old contents, long enough to live on the heap");
    assigned = moved;
    EXPECT_EQ(assigned, text);
    assigned = std::move(copy);
    EXPECT_EQ(assigned, text);
    // Assignment empties the target before it appends, so without its self check this would lose
    // the text.
    const ByteString& itself = assigned;
    assigned = itself;
    EXPECT_EQ(assigned, text);
  }
}

TEST(ByteString, ComparesByLengthAndBytes) {
  const ByteString a("A");
  EXPECT_TRUE(a == "A");
  EXPECT_FALSE(a == "a");
  EXPECT_FALSE(a == "A ");
  EXPECT_FALSE(a == "");  // NOLINT(readability-container-size-empty): the operator is tested
  // The explicit length 3 keeps the zero byte, where a plain literal would end at it.
  EXPECT_TRUE(ByteString(std::string("A\0B", 3)) == std::string_view("A\0B", 3));
  EXPECT_FALSE(ByteString(std::string("A\0B", 3)) == "A");
}

}  // namespace
}  // namespace quorbel::console
