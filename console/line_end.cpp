#include "console/line_end.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorbel::console {
namespace {

// The search skips 64 bytes at a time that hold none below this: no line end may.
constexpr unsigned char kLeastSkipped = 27;

constexpr bool NoLineEndFrom(unsigned first) {
  for (unsigned c = first; c <= 0xFF; ++c) {
    if (IsLineEnd(static_cast<char>(c))) return false;
  }
  return true;
}
static_assert(NoLineEndFrom(kLeastSkipped), "a line end the skip would pass over");

}  // namespace

// Where the processor can, this looks 16 bytes at a time, and past those skips
// 64 at a time that hold no byte below 27, as text rarely does.
const char* FindLineEnd(const char* begin, const char* end) {
#if defined(__SSE2__)
  const auto load = [](const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  const __m128i above_26 = _mm_set1_epi8(static_cast<char>(kLeastSkipped));
  const auto all_above_26 = [&](const char* at) {
    const __m128i least = _mm_min_epu8(_mm_min_epu8(load(at), load(at + 16)),
                                       _mm_min_epu8(load(at + 32), load(at + 48)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(least, above_26), least)) == 0xFFFF;
  };
  while (end - begin >= 16) {
    const __m128i bytes = load(begin);
    const __m128i ends =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)),
                     _mm_cmpeq_epi8(bytes, ctrl_z));
    if (const int found = _mm_movemask_epi8(ends)) {
      return begin + std::countr_zero(static_cast<unsigned>(found));
    }
    for (begin += 16; end - begin >= 64 && all_above_26(begin);) begin += 64;
  }
#endif
  return std::find_if(begin, end, IsLineEnd);
}

}  // namespace quorbel::console
