#ifndef QUORBEL_CONSOLE_CHANNEL_H_
#define QUORBEL_CONSOLE_CHANNEL_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/byte_string.h"
#include "console/platform/platform.h"

namespace quorbel::console {

class PosixPlatform;

// Line output to standard output and whole-line input from standard input.
//
// Every operation checks its own result: when it fails, the program stops at
// once with the run-time error report on standard error and the error number as
// exit status. The report names the caller's statement, so the `where`
// arguments are left to their defaults.
class Channel {
 public:
  // The statement that called an operation, filled in at the call by the
  // compiler's built-ins: std::source_location would need one that clang 14
  // lacks, while GCC and clang alike have __builtin_FILE and __builtin_LINE.
  struct Where {
    static constexpr Where Current(const char* file = __builtin_FILE(),
                                   std::uintptr_t line = __builtin_LINE()) {
      return {file, line};
    }
    const char* file;
    // As wide as `file`: a Where without padding is passed in two registers
    // just as they are set, with no masking at every call.
    std::uintptr_t line;
  };

  // Takes the standard handles; writes nothing. `platform` must outlive the
  // channel: every operation, and the end of the process, goes through it.
  explicit Channel(Platform& platform);
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  void WriteText(std::string_view text, Where where = Where::Current());
  void WriteNumber(std::int64_t number, Where where = Where::Current());
  void WriteChar(char c, Where where = Where::Current());
  // Appends CR LF and writes the line out in one write call.
  void EndLine(Where where = Where::Current());
  void WriteLine(std::string_view text, Where where = Where::Current());
  void WriteEmptyLine(Where where = Where::Current());

  // The next input line without its line end (LF, CR or CR LF), bytes as typed.
  // At end of input, or from a byte 26 on, it returns the bytes gathered so far.
  ByteString ReadLine(Where where = Where::Current());
  // The same into `line`, in place of what it held: its storage is used again.
  void ReadLine(ByteString& line, Where where = Where::Current());
  // Reads and discards input up to and including the next line end.
  void SkipLine(Where where = Where::Current());
  // Whether the latest read or skip met an end of input that holds for good:
  // a byte 26, or an end that the platform calls final. A Ctrl+D typed at a
  // terminal is none: the read just returns what it gathered.
  bool InputEnded() const { return input_ended_; }

  // Ends the back-trace of every later report with the frame that returns to
  // `return_address`: a top-level routine passes its own, so that the code
  // which started it is the last caller listed.
  void EndBackTraceAt(const void* return_address) {
    outermost_ = reinterpret_cast<std::uintptr_t>(return_address);
  }

  // Writes out anything pending and ends the process with status 0.
  [[noreturn]] void End();

  static constexpr std::size_t kBufferSize = 256;

 private:
  struct OutStream {
    explicit OutStream(Handle h) : handle(h) {}
    Handle handle;
    std::size_t used = 0;
    char bytes[kBufferSize];
  };

  void Append(OutStream& stream, std::string_view bytes);
  // Appends what does not fit, writing the buffer out each time it is full.
  void AppendInParts(OutStream& stream, std::string_view bytes);
  // Writes the buffered bytes out, if any, unless a failure is pending.
  void Flush(OutStream& stream);
  // Writes the buffered bytes out in one write call.
  void WriteOut(OutStream& stream);
  // After a write that failed, or took fewer bytes than it was given: that
  // fails too, but on a console whose writes may count characters instead.
  void WroteShort(Handle handle, bool ok);
  // Appends `text` and CR LF and writes the line out; a line that fits goes
  // straight into the buffer and out. `text` is never null: memcpy takes it.
  void FinishLine(OutStream& stream, std::string_view text = "");
  bool Refill();
  // Gathers the rest of the line into `line`, or drops it when `line` is null.
  void Gather(ByteString* line);
  // Takes the next line into `line` when it ends in LF within the next few
  // buffered bytes. False, with nothing taken, for any other: Gather takes it.
  bool TakeShortLine(ByteString& line);
  // Replaces `line` with the next input line, re-encoded.
  void TakeLine(ByteString& line);
  // Re-encodes `line` from the console's input code page to the system's.
  void Reencode(ByteString& line);
  void Check(const void* after, const Where& where);
  [[noreturn]] void Stop(std::uint16_t error, const void* after, const Where& where);
  [[noreturn]] void Exit(int status);
  void WriteReport(std::uint16_t error, const void* after, const Where& where);

  Platform& platform_;
  // The same platform when it is POSIX's over the real system calls, whose
  // writes the channel then makes inline; null for any other.
  PosixPlatform* const posix_;
  Handle input_;
  std::uint32_t input_code_page_;
  std::uint32_t ansi_code_page_;
  // The pending I/O result: 0, or the error that stops the program. While it
  // is set, every stream operation does nothing.
  std::uint16_t pending_ = 0;
  bool input_ended_ = false;
  std::uintptr_t outermost_ = 0;  // Where the back-trace ends; 0: at the cap.
  OutStream output_;
  OutStream error_;
  std::size_t in_pos_ = 0;
  std::size_t in_end_ = 0;
  char in_bytes_[kBufferSize];
};

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_CHANNEL_H_
