#include "console/channel.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>

#include "console/error_report.h"
#include "console/line_end.h"
#include "console/return_address.h"
#include "console/stack_trace.h"

#if !defined(_WIN32) && !defined(__wasi__)
#include "console/platform/posix_platform.h"
#endif

// The address the current function returns to: in a channel operation, the
// code just after the caller's call, which is where its check happens. On
// WebAssembly reading it costs a stack trace: the check reads it on failure only.
#if defined(__wasm__)
#define QUORBEL_RETURN_ADDRESS() nullptr
#else
#define QUORBEL_RETURN_ADDRESS() __builtin_return_address(0)
#endif

namespace quorbel::console {
namespace {

constexpr std::uint16_t kWriteFailed = 101;
constexpr std::uint16_t kOutOfMemory = 203;
constexpr std::string_view kLineEnd = "\r\n";

// Console code pages whose writes may count characters instead of bytes.
bool CountsCharacters(std::uint32_t code_page) {
  switch (code_page) {
    case 1200:
    case 1201:
    case 12000:
    case 12001:
    case 65000:
    case kCodePageUtf8:
      return true;
    default:
      return false;
  }
}

PosixPlatform* PosixOverRealCalls([[maybe_unused]] Platform& platform) {
#if defined(_WIN32) || defined(__wasi__)
  return nullptr;
#else
  return PosixPlatform::OverRealCalls(platform);
#endif
}

}  // namespace

Channel::Channel(Platform& platform)
    : platform_(platform),
      posix_(PosixOverRealCalls(platform)),
      input_(platform.StdHandle(StdStream::kInput)),
      input_code_page_(platform.ConsoleInputCodePage()),
      ansi_code_page_(platform.AnsiCodePage()),
      output_(platform.StdHandle(StdStream::kOutput)),
      error_(platform.StdHandle(StdStream::kError)) {
  // The first unwind may set the unwinder up; do that while memory is plentiful.
  std::uintptr_t frame;
  CaptureReturnAddresses(&frame, 1);
}

inline void Channel::Append(OutStream& stream, std::string_view bytes) {
  if (pending_ != 0 || bytes.size() > kBufferSize - stream.used) {
    AppendInParts(stream, bytes);
    return;
  }
  std::memcpy(stream.bytes + stream.used, bytes.data(), bytes.size());
  stream.used += bytes.size();
}

// Out of the way: the quiz's lines fit, and writing one stays short without this.
[[gnu::cold]] void Channel::AppendInParts(OutStream& stream, std::string_view bytes) {
  while (pending_ == 0) {
    const std::size_t n = std::min(bytes.size(), kBufferSize - stream.used);
    std::memcpy(stream.bytes + stream.used, bytes.data(), n);
    stream.used += n;
    bytes.remove_prefix(n);
    if (bytes.empty()) return;
    Flush(stream);
  }
}

// Inlined into each operation that writes a line, so that over POSIX's platform
// with the real calls the system call is made from the operation's frame: each
// return across a system call is mispredicted, and every frame between costs one.
[[gnu::always_inline]] inline void Channel::WriteOut(OutStream& stream) {
  const auto size = static_cast<std::uint32_t>(stream.used);
  stream.used = 0;
  std::uint32_t written = 0;
#if !defined(_WIN32) && !defined(__wasi__)
  const bool ok = posix_ != nullptr
                      ? posix_->WriteInline(stream.handle, stream.bytes, size, &written)
                      : platform_.Write(stream.handle, stream.bytes, size, &written);
#else
  const bool ok = platform_.Write(stream.handle, stream.bytes, size, &written);
#endif
  if (!ok || written != size) WroteShort(stream.handle, ok);
}

// Inlined into each operation that writes a line, as WriteOut is.
[[gnu::always_inline]] inline void Channel::FinishLine(OutStream& stream, std::string_view text) {
  if (pending_ != 0 || text.size() + kLineEnd.size() > kBufferSize - stream.used) {
    Append(stream, text);
    Append(stream, kLineEnd);
    Flush(stream);
    return;
  }
  char* const at = stream.bytes + stream.used;
  std::memcpy(at, text.data(), text.size());
  std::memcpy(at + text.size(), kLineEnd.data(), kLineEnd.size());
  stream.used += text.size() + kLineEnd.size();
  WriteOut(stream);
}

[[gnu::noinline]] void Channel::WriteText(std::string_view text, Where where) {
  Append(output_, text);
  Check(QUORBEL_RETURN_ADDRESS(), where);
}

[[gnu::noinline]] void Channel::WriteNumber(std::int64_t number, Where where) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  Append(output_, {digits, static_cast<std::size_t>(result.ptr - digits)});
  Check(QUORBEL_RETURN_ADDRESS(), where);
}

[[gnu::noinline]] void Channel::WriteChar(char c, Where where) {
  Append(output_, {&c, 1});
  Check(QUORBEL_RETURN_ADDRESS(), where);
}

[[gnu::noinline]] void Channel::EndLine(Where where) {
  FinishLine(output_);
  Check(QUORBEL_RETURN_ADDRESS(), where);
}

[[gnu::noinline]] void Channel::WriteLine(std::string_view text, Where where) {
  FinishLine(output_, text);
  Check(QUORBEL_RETURN_ADDRESS(), where);
}

[[gnu::noinline]] void Channel::WriteEmptyLine(Where where) {
  FinishLine(output_);
  Check(QUORBEL_RETURN_ADDRESS(), where);
}

// Inline, as TakeLine is: most lines are answers of a letter or two, and a call
// costs more than taking one.
[[gnu::always_inline]] inline bool Channel::TakeShortLine(ByteString& line) {
  constexpr std::size_t kLongest = 4;  // Bytes looked at, the LF included.
  if (pending_ != 0) return false;
  const char* const begin = in_bytes_ + in_pos_;
  const std::size_t looked_at = std::min(in_end_ - in_pos_, kLongest);
  for (std::size_t i = 0; i < looked_at; ++i) {
    if (!IsLineEnd(begin[i])) continue;
    if (begin[i] != '\n') return false;
    line.Append({begin, i});
    in_pos_ += i + 1;
    input_ended_ = false;
    return true;
  }
  return false;
}

// Inlined into both reads: one call fewer for every answer.
[[gnu::always_inline]] inline void Channel::TakeLine(ByteString& line) {
  line.clear();
#if defined(__cpp_exceptions)
  try {
#endif
    if (!TakeShortLine(line)) Gather(&line);
    if (input_code_page_ != ansi_code_page_ && !line.empty()) Reencode(line);
#if defined(__cpp_exceptions)
  } catch (const std::bad_alloc&) {
    pending_ = kOutOfMemory;
  }
#endif
}

// Out of the way: the code pages agree on POSIX, and mostly on Windows.
[[gnu::cold]] void Channel::Reencode(ByteString& line) {
  std::string text(line.view());
  if (platform_.Reencode(input_code_page_, ansi_code_page_, text)) {
    line.clear();
    line.Append(text);
  }
}

[[gnu::noinline]] ByteString Channel::ReadLine(Where where) {
  ByteString line;
  TakeLine(line);
  Check(QUORBEL_RETURN_ADDRESS(), where);
  return line;
}

[[gnu::noinline]] void Channel::ReadLine(ByteString& line, Where where) {
  TakeLine(line);
  Check(QUORBEL_RETURN_ADDRESS(), where);
}

[[gnu::noinline]] void Channel::SkipLine(Where where) {
  Gather(nullptr);
  Check(QUORBEL_RETURN_ADDRESS(), where);
}

void Channel::End() {
  // A failure now is ignored; the error stream gets its chance all the same.
  pending_ = 0;
  Flush(output_);
  pending_ = 0;
  Flush(error_);
  Exit(0);
}

void Channel::Flush(OutStream& stream) {
  if (pending_ == 0 && stream.used != 0) WriteOut(stream);
}

// Out of the way: writes nearly always take every byte.
[[gnu::cold]] void Channel::WroteShort(Handle handle, bool ok) {
  if (ok && platform_.IsConsole(handle) && CountsCharacters(platform_.ConsoleOutputCodePage())) {
    return;
  }
  pending_ = kWriteFailed;
}

bool Channel::Refill() {
  in_pos_ = in_end_ = 0;
  std::uint32_t count = 0;
  if (!platform_.Read(input_, in_bytes_, kBufferSize, &count)) {
    pending_ = ReadFailure(platform_.LastError());
    return false;
  }
  in_end_ = count;
  return count > 0;
}

void Channel::Gather(ByteString* line) {
  input_ended_ = false;
  while (pending_ == 0) {
    if (in_pos_ == in_end_ && !Refill()) {
      input_ended_ = pending_ == 0 && platform_.InputEndIsFinal(input_);
      return;
    }
    const char* begin = in_bytes_ + in_pos_;
    const char* end = in_bytes_ + in_end_;
    const char* stop = FindLineEnd(begin, end);
    // Without exceptions a failed append returns false; with them it throws.
    if (line != nullptr && !line->Append({begin, static_cast<std::size_t>(stop - begin)})) {
      pending_ = kOutOfMemory;
      return;
    }
    in_pos_ = static_cast<std::size_t>(stop - in_bytes_);
    if (stop == end) continue;
    const char terminator = *stop;
    if (terminator == kCtrlZ) {  // Never consumed: every later read stops here too.
      input_ended_ = true;
      return;
    }
    ++in_pos_;
    // A CR may be followed by the LF of a CR LF; a CR at the end of the buffer
    // is worth one more read to find out.
    if (terminator == '\r' && (in_pos_ < in_end_ || Refill()) && in_bytes_[in_pos_] == '\n') {
      ++in_pos_;
    }
    return;
  }
}

#if defined(__wasm__)
// Inlined into each operation, whose own return address it reads once one failed.
[[gnu::always_inline]] inline void Channel::Check(const void* /*after*/, const Where& where) {
  if (pending_ != 0) Stop(pending_, QUORBEL_OWN_RETURN_ADDRESS(), where);
}
#else
void Channel::Check(const void* after, const Where& where) {
  if (pending_ != 0) Stop(pending_, after, where);
}
#endif

void Channel::Stop(std::uint16_t error, const void* after, const Where& where) {
  pending_ = 0;
  WriteReport(error, after, where);
  pending_ = 0;
  Flush(output_);
  Exit(error);
}

void Channel::Exit(int status) {
  platform_.Exit(status);
  std::abort();  // Not reached: Platform::Exit does not return.
}

// Nothing here allocates: the report must get out when memory is exhausted.
void Channel::WriteReport(std::uint16_t error, const void* after, const Where& where) {
  const auto address = reinterpret_cast<std::uintptr_t>(after);
  ReportLine text;
  FinishLine(error_, text.Head(error, address));
  FinishLine(error_, text.Failing(address, where.line, where.file));
  std::uintptr_t frames[64];
  const std::size_t count = CaptureReturnAddresses(frames, std::size(frames));
  for (const std::uintptr_t caller : CallerFrames({frames, count}, address, outermost_)) {
    FinishLine(error_, text.Caller(caller));
  }
  FinishLine(error_);
}

}  // namespace quorbel::console
