#ifndef QUORBEL_CONSOLE_CHANNEL_H_
#define QUORBEL_CONSOLE_CHANNEL_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/byte_string.h"
#include "console/io_result.h"
#include "console/line_reader.h"
#include "console/out_stream.h"
#include "console/platform/platform.h"
#include "console/return_address.h"

namespace quorbel::console {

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

  // Replaces `line`, its storage used again, with the next input line without
  // its line end (LF, CR or CR LF), bytes as typed. At end of input, or from a
  // byte 26 on, that is the bytes gathered so far.
  void ReadLine(ByteString& line, Where where = Where::Current());
  // Reads and discards input up to and including the next line end.
  void SkipLine(Where where = Where::Current());
  // Whether the latest read or skip met an end of input that holds for good:
  // a byte 26, or an end that the platform calls final. A Ctrl+D typed at a
  // terminal is none: the read just returns what it gathered.
  bool InputEnded() const { return input_.Ended(); }

  // Ends the back-trace of every later report with the frame that returns to
  // `return_address`: a top-level routine passes its own, so that the code
  // which started it is the last caller listed.
  void EndBackTraceAt(const void* return_address) {
    outermost_ = reinterpret_cast<std::uintptr_t>(return_address);
  }

  // Writes out anything pending and ends the process with status 0.
  [[noreturn]] void End();

  static constexpr std::size_t kBufferSize = OutStream::kSize;
  static_assert(LineReader::kSize == kBufferSize);

 private:
  // Stops the program when `result`, the operation's pending I/O result, is
  // not 0, naming the code just after the caller's call of the operation: `early`,
  // the operation's QUORBEL_EARLY_RETURN_ADDRESS(), or read late by this check,
  // which is inlined into the operation.
  [[gnu::always_inline]] void Check(IoResult result, const void* early, const Where& where) {
    if (result == 0) return;
    Stop(result, QUORBEL_LATE_RETURN_ADDRESS(early), where);
  }
  [[noreturn]] void Stop(IoResult error, const void* after, const Where& where);
  [[noreturn]] void Exit(int status);
  // False once a line of it failed to go out: the rest is not tried.
  bool WriteReport(IoResult error, const void* after, const Where& where);

  Platform& platform_;
  std::uintptr_t outermost_ = 0;  // Where the back-trace ends; 0: at the cap.
  OutStream output_;
  OutStream error_;
  LineReader input_;
};

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_CHANNEL_H_
