#include "console/line_reader.h"

#include <utility>

#include "console/io_result.h"

namespace quorbel::console {

LineReader::LineReader(Platform& platform, Handle handle)
    : platform_(platform), handle_(handle), reencodes_(platform.InputNeedsReencoding()) {}

bool LineReader::Refill(IoResult& failure) {
  pos_ = end_ = 0;
  std::uint32_t count = 0;
  if (!platform_.Read(handle_, bytes_, kSize, &count)) {
    failure = ResultOfReadError(platform_.LastError());
    return false;
  }
  end_ = count;
  return count > 0;
}

IoResult LineReader::Gather(ByteString* line) {
  ended_ = false;
  IoResult failure = 0;
  for (;;) {
    if (pos_ == end_ && !Refill(failure)) {
      ended_ = failure == 0 && platform_.InputEndIsFinal(handle_);
      return failure;
    }
    const char* begin = bytes_ + pos_;
    const char* end = bytes_ + end_;
    const char* stop = FindLineEnd(begin, end);
    if (line != nullptr && !line->Append({begin, static_cast<std::size_t>(stop - begin)})) {
      return kOutOfMemory;
    }
    pos_ = static_cast<std::size_t>(stop - bytes_);
    if (stop == end) continue;
    const char terminator = *stop;
    if (terminator == kCtrlZ) {  // Never consumed: every later read stops here too.
      ended_ = true;
      return 0;
    }
    ++pos_;
    // A CR may be followed by the LF of a CR LF; a CR at the end of the buffer
    // is worth one more read to find out.
    if (terminator == '\r' && (pos_ < end_ || Refill(failure)) && bytes_[pos_] == '\n') {
      ++pos_;
    }
    return failure;
  }
}

// Out of line: on POSIX the code pages agree, but a Western Windows console
// reads in an OEM code page (437, 850) while the ANSI one is 1252, so there
// every answer is re-encoded. The line and reencoded_ trade storage, so each
// keeps the room it grew to; a failure allocates nothing.
IoResult LineReader::Reencode(ByteString& line) {
  reencoded_.clear();
  for (;;) {
    std::size_t length = 0;
    switch (platform_.ReencodeInput(line.data(), line.size(), reencoded_.data(),
                                    reencoded_.capacity(), &length)) {
      case Reencoded::kAsTyped:
        return kIoOk;
      case Reencoded::kNoMemory:
        return kOutOfMemory;
      case Reencoded::kDone:
        break;
    }
    const bool written = length <= reencoded_.capacity();
    if (!reencoded_.Resize(length)) return kOutOfMemory;
    if (written) {
      std::swap(line, reencoded_);
      return kIoOk;
    }
  }
}

}  // namespace quorbel::console
