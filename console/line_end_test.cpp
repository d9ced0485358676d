#include "console/line_end.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

namespace quorbel::console {
namespace {

// The first LF, CR or byte 26 in [begin, end), one byte at a time.
const char* PlainSearch(const char* begin, const char* end) {
  while (begin != end && *begin != '\n' && *begin != '\r' && *begin != '\x1a') ++begin;
  return begin;
}

constexpr char kLineEnds[] = {'\n', '\r', kCtrlZ};

// Text between the line ends: letters, which the search skips many at a time,
// and bytes just below and above the line ends' and with the high bit set,
// which it must look at one by one.
const std::string kTexts[] = {"x", std::string("\0\t\v\f\x0e\x19\x1b \x7f\x80\xff", 11)};

// Every start in a block of 64 bytes, so every alignment of the loads; every
// length up to four blocks; no line end, or one at every place with a second
// after it. The range ends where its allocation ends, so the sanitizers see
// any read past it, and line ends before it catch any read before it.
TEST(FindLineEnd, FindsWhatAPlainSearchFindsAtEveryOffsetAndAlignment) {
  for (const std::string& text : kTexts) {
    for (std::size_t offset = 0; offset < 64; ++offset) {
      for (std::size_t length = 0; length <= 256; ++length) {
        const auto block = std::make_unique<char[]>(offset + length);
        char* const begin = block.get() + offset;
        char* const end = begin + length;
        std::fill(block.get(), begin, '\n');
        for (std::size_t i = 0; i < length; ++i) begin[i] = text[i % text.size()];
        for (std::size_t first = 0; first <= length; ++first) {
          const std::size_t second = first + 1 + (offset % 17);
          if (first < length) begin[first] = kLineEnds[(offset + first) % 3];
          if (second < length) begin[second] = kLineEnds[first % 3];
          const char* const found = FindLineEnd(begin, end);
          if (found != PlainSearch(begin, end)) {
            FAIL() << "offset " << offset << ", length " << length << ", line end at " << first
                   << ": found at " << found - begin;
          }
          if (first < length) begin[first] = text[first % text.size()];
          if (second < length) begin[second] = text[second % text.size()];
        }
      }
    }
  }
}

// Every range that ends where readable memory ends, at a page that may not be
// read: a load of even one byte past the end faults, in any build.
TEST(FindLineEnd, ReadsNothingPastTheEnd) {
#if defined(_WIN32)
  GTEST_SKIP() << "no mmap here";
#else
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  void* const mapped =
      ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  char* const end = static_cast<char*>(mapped) + page;
  ASSERT_EQ(::mprotect(end, page, PROT_NONE), 0);
  for (const std::string& text : kTexts) {
    for (std::size_t length = 0; length <= 256; ++length) {
      char* const begin = end - length;
      for (std::size_t i = 0; i < length; ++i) begin[i] = text[i % text.size()];
      EXPECT_EQ(FindLineEnd(begin, end), end) << length;
      if (length == 0) continue;
      end[-1] = '\n';
      EXPECT_EQ(FindLineEnd(begin, end), end - 1) << length;
    }
  }
  ::munmap(mapped, 2 * page);
#endif
}

}  // namespace
}  // namespace quorbel::console
