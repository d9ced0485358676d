#ifndef QUORBEL_CONSOLE_LINE_END_H_
#define QUORBEL_CONSOLE_LINE_END_H_

namespace quorbel::console {

// Byte 26 (Ctrl+Z): ends the input for good; the channel never consumes it.
inline constexpr char kCtrlZ = '\x1a';

constexpr bool IsLineEnd(char c) { return c == '\n' || c == '\r' || c == kCtrlZ; }

// The first LF, CR or byte 26 in [begin, end), or end.
const char* FindLineEnd(const char* begin, const char* end);

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_LINE_END_H_
