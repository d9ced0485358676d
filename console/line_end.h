#ifndef QUORBEL_CONSOLE_LINE_END_H_
#define QUORBEL_CONSOLE_LINE_END_H_

namespace quorbel::console {

// Byte 26 (Ctrl+Z): ends the input for good; the channel never consumes it.
inline constexpr char kCtrlZ = '\x1a';

inline bool IsLineEnd(char c) { return c == '\n' || c == '\r' || c == kCtrlZ; }

// The first LF, CR or byte 26 in [begin, end), or end, looked for many bytes at a time.
const char* FindLineEndWide(const char* begin, const char* end);

// The same, looking at the first few bytes one by one first: most lines are
// answers of a letter, which this finds the end of without a call.
inline const char* FindLineEnd(const char* begin, const char* end) {
  constexpr int kFirst = 4;
  for (int i = 0; i < kFirst && begin != end; ++i, ++begin) {
    if (IsLineEnd(*begin)) return begin;
  }
  return FindLineEndWide(begin, end);
}

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_LINE_END_H_
