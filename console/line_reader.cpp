#include "console/line_reader.h"

#include <string>

#if defined(__cpp_exceptions)
#include <new>
#endif

#include "console/io_result.h"

namespace quorbel::console {
namespace {

// Re-encodes `line` through a std::string, which throws std::bad_alloc when
// memory runs out; 203 when the re-encoded line cannot be stored.
IoResult ReencodeThroughString(Platform& platform, std::uint32_t from, std::uint32_t to,
                               ByteString& line) {
  std::string text(line.view());
  if (!platform.Reencode(from, to, text)) return 0;
  line.clear();
  return line.Append(text) ? 0 : kOutOfMemory;
}

}  // namespace

LineReader::LineReader(Platform& platform, Handle handle)
    : platform_(platform),
      handle_(handle),
      input_code_page_(platform.ConsoleInputCodePage()),
      ansi_code_page_(platform.AnsiCodePage()) {}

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
// every answer is re-encoded. Only here may memory run out by exception.
IoResult LineReader::Reencode(ByteString& line) {
#if defined(__cpp_exceptions)
  try {
    return ReencodeThroughString(platform_, input_code_page_, ansi_code_page_, line);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
#else
  return ReencodeThroughString(platform_, input_code_page_, ansi_code_page_, line);
#endif
}

}  // namespace quorbel::console
