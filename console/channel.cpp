#include "console/channel.h"

#include <charconv>
#include <cstdlib>

#include "console/error_report.h"
#include "console/io_result.h"
#include "console/stack_trace.h"

namespace quorbel::console {
namespace {

// The pending I/O result of a write to standard output.
IoResult Wrote(bool ok) { return ok ? kIoOk : kWriteFailed; }

}  // namespace

Channel::Channel(Platform& platform)
    : platform_(platform),
      output_(platform, platform.StdHandle(StdStream::kOutput)),
      error_(platform, platform.StdHandle(StdStream::kError)),
      input_(platform, platform.StdHandle(StdStream::kInput)) {
  // The first unwind may set the unwinder up; do that while memory is plentiful.
  std::uintptr_t frame;
  CaptureReturnAddresses(&frame, 1);
}

[[gnu::noinline]] void Channel::WriteText(std::string_view text, Where where) {
  Check(Wrote(output_.Append(text)), QUORBEL_EARLY_RETURN_ADDRESS(), where);
}

[[gnu::noinline]] void Channel::WriteNumber(std::int64_t number, Where where) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  const std::string_view text(digits, static_cast<std::size_t>(result.ptr - digits));
  Check(Wrote(output_.Append(text)), QUORBEL_EARLY_RETURN_ADDRESS(), where);
}

[[gnu::noinline]] void Channel::WriteChar(char c, Where where) {
  Check(Wrote(output_.Append({&c, 1})), QUORBEL_EARLY_RETURN_ADDRESS(), where);
}

[[gnu::noinline]] void Channel::EndLine(Where where) {
  Check(Wrote(output_.FinishLine()), QUORBEL_EARLY_RETURN_ADDRESS(), where);
}

[[gnu::noinline]] void Channel::WriteLine(std::string_view text, Where where) {
  Check(Wrote(output_.FinishLine(text)), QUORBEL_EARLY_RETURN_ADDRESS(), where);
}

[[gnu::noinline]] void Channel::WriteEmptyLine(Where where) {
  Check(Wrote(output_.FinishLine()), QUORBEL_EARLY_RETURN_ADDRESS(), where);
}

[[gnu::noinline]] void Channel::ReadLine(ByteString& line, Where where) {
  Check(input_.Take(line), QUORBEL_EARLY_RETURN_ADDRESS(), where);
}

[[gnu::noinline]] void Channel::SkipLine(Where where) {
  Check(input_.Skip(), QUORBEL_EARLY_RETURN_ADDRESS(), where);
}

void Channel::End() {
  // A failure now is ignored; the error stream gets its chance all the same.
  output_.Flush();
  error_.Flush();
  Exit(0);
}

void Channel::Stop(IoResult error, const void* after, const Where& where) {
  WriteReport(error, after, where);
  output_.Flush();
  Exit(error);
}

void Channel::Exit(int status) {
  platform_.Exit(status);
  std::abort();  // Not reached: Platform::Exit does not return.
}

// Nothing here allocates: the report must get out when memory is exhausted.
bool Channel::WriteReport(IoResult error, const void* after, const Where& where) {
  const auto address = reinterpret_cast<std::uintptr_t>(after);
  ReportLine text;
  if (!error_.FinishLine(text.Head(error, address)) ||
      !error_.FinishLine(text.Failing(address, where.line, where.file))) {
    return false;
  }
  std::uintptr_t frames[64];
  const std::size_t count = CaptureReturnAddresses(frames, std::size(frames));
  for (const std::uintptr_t caller : CallerFrames({frames, count}, address, outermost_)) {
    if (!error_.FinishLine(text.Caller(caller))) return false;
  }
  return error_.FinishLine();
}

}  // namespace quorbel::console
