#ifndef QUORBEL_CONSOLE_LINE_READER_H_
#define QUORBEL_CONSOLE_LINE_READER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "console/byte_string.h"
#include "console/io_result.h"
#include "console/line_end.h"
#include "console/platform/platform.h"

namespace quorbel::console {

// Whole lines from one input handle through a 256-byte buffer, refilled by one
// read only when it is empty and more input is needed. Each call returns the
// pending I/O result: 0, a failed read's number, or 203 when memory ran out.
class LineReader {
 public:
  static constexpr std::size_t kSize = 256;

  // Asks whether input must be re-encoded; reads nothing. `platform` must
  // outlive the reader.
  LineReader(Platform& platform, Handle handle);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Replaces `line` with the next input line, without its line end, re-encoded.
  // Inline, as the short-line path is: most lines are answers of a letter or two,
  // and each buys a flood of one-letter answers 0.5 % and 1.8 % of its time.
  [[gnu::always_inline]] IoResult Take(ByteString& line) {
    line.clear();
    const IoResult result = TakeShortLine(line) ? 0 : Gather(&line);
    if (result != 0 || !reencodes_ || line.empty()) return result;
    return Reencode(line);
  }
  // Reads and discards input up to and including the next line end.
  IoResult Skip() { return Gather(nullptr); }
  // Whether the latest take or skip met an end of input that holds for good.
  bool Ended() const { return ended_; }

 private:
  // Takes the next line into `line` when it ends in LF within the next few
  // buffered bytes. False, with nothing taken, for any other: Gather takes it.
  [[gnu::always_inline]] bool TakeShortLine(ByteString& line) {
    constexpr std::size_t kLongest = 4;  // Bytes looked at, the LF included.
    const char* const begin = bytes_ + pos_;
    const std::size_t looked_at = std::min(end_ - pos_, kLongest);
    for (std::size_t i = 0; i < looked_at; ++i) {
      if (!IsLineEnd(begin[i])) continue;
      if (begin[i] != '\n' || !line.Append({begin, i})) return false;
      pos_ += i + 1;
      ended_ = false;
      return true;
    }
    return false;
  }
  // Gathers the rest of the line into `line`, or drops it when `line` is null.
  IoResult Gather(ByteString* line);
  // One read into the emptied buffer: whether it brought bytes. A failed read
  // sets `failure` to its pending I/O result.
  bool Refill(IoResult& failure);
  // Re-encodes `line` as the platform asks, through reencoded_.
  IoResult Reencode(ByteString& line);

  Platform& platform_;
  const Handle handle_;
  const bool reencodes_;
  // Where a line is re-encoded to before it takes the line's place.
  ByteString reencoded_;
  bool ended_ = false;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  char bytes_[kSize];
};

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_LINE_READER_H_
