#ifndef QUORBEL_TESTING_FAKE_PLATFORM_H_
#define QUORBEL_TESTING_FAKE_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "console/platform/platform.h"
#include "console/platform/windows_code_pages.h"

namespace quorbel::test {

// An in-memory platform for tests: scripted input, captured output, and faults
// given as plain data. Exit throws Exited, which OutcomeOf (testing/outcome.h)
// catches, so a test sees how a run ended.
class FakePlatform final : public console::Platform {
 public:
  static constexpr console::Handle kIn = 10, kOut = 11, kErr = 12;
  static constexpr std::size_t kNever = static_cast<std::size_t>(-1);

  // What one call does instead of its normal work; a default Fault is none.
  struct Fault {
    enum class Kind { kNone, kEndOfInput, kError, kShort };
    // A read delivers nothing, as at the end of input; a write is not touched.
    static Fault EndOfInput() { return {Kind::kEndOfInput, 0, 0}; }
    // The call fails with the error number `error`.
    static Fault Error(std::uint32_t error) { return {Kind::kError, error, 0}; }
    // A write takes `fewer` bytes fewer than it was given; a read delivers nothing.
    static Fault ShortBy(std::uint32_t fewer) { return {Kind::kShort, 0, fewer}; }

    Kind kind = Kind::kNone;
    std::uint32_t error = 0;
    std::uint32_t short_by = 0;
  };

  struct Exited {
    int status;
  };

  explicit FakePlatform(std::deque<std::string> chunks = {}) : input(std::move(chunks)) {}

  // Each read delivers the front chunk, or as much of it as was asked for. An
  // empty chunk, or no chunk left, is end of input.
  std::deque<std::string> input;
  // Faults by call number: reads and writes are counted together from 0.
  std::map<std::size_t, Fault> faults;
  // Every call from this number on has this fault.
  std::size_t failing_from = kNever;
  Fault failing;

  struct Call {
    bool read;  // A read, or else a write.
    console::Handle handle;
    std::uint32_t size;      // The bytes asked for or given.
    std::size_t out_before;  // The size of `out` when the call was made.
  };
  std::vector<Call> calls;

  std::string out;                      // Every byte written to standard output,
  std::vector<std::size_t> out_writes;  // and where each write call ended in it.
  std::string err;                      // Every byte written to standard error.

  // Standard output and error are a Windows console when `console` is set:
  // a short write is complete when its code page counts characters.
  bool console = false;
  bool input_end_final = true;  // What InputEndIsFinal says.
  std::uint32_t output_code_page = console::kCodePageUtf8;
  // Input is re-encoded when these differ.
  std::uint32_t input_code_page = console::kCodePageUtf8;
  std::uint32_t ansi_code_page = console::kCodePageUtf8;
  // Re-encoding replaces each listed byte with its text, and leaves a line as
  // typed when it has an unlisted byte above 0x7F.
  std::map<char, std::string> reencoding;
  std::size_t reencode_calls = 0;       // Lines re-encoded or left as typed.
  bool reencode_out_of_memory = false;  // Every re-encoding runs out of memory.

  // The writes to standard output, one string each.
  std::vector<std::string> OutWrites() const;
  // The size asked of each read, in order.
  std::vector<std::uint32_t> ReadSizes() const;

  console::Handle StdHandle(console::StdStream stream) override;
  bool Read(console::Handle handle, char* buffer, std::uint32_t size,
            std::uint32_t* count) override;
  std::uint32_t LastError() override { return last_error_; }
  bool Write(console::Handle handle, const char* data, std::uint32_t size,
             std::uint32_t* written) override;
  bool InputEndIsFinal(console::Handle /*handle*/) override { return input_end_final; }
  bool ShortWriteIsComplete(console::Handle handle) override;
  bool InputNeedsReencoding() override { return input_code_page != ansi_code_page; }
  console::Reencoded ReencodeInput(const char* text, std::size_t size, char* out,
                                   std::size_t capacity, std::size_t* length) override;
  [[noreturn]] void Exit(int status) override { throw Exited{status}; }

  // Standard output and error are a console when `console` is set.
  bool IsConsole(console::Handle handle) const { return console && handle != kIn; }

 private:
  // Logs the call being made and returns its fault, if any.
  const Fault* Log(bool read, console::Handle handle, std::uint32_t size);

  std::uint32_t last_error_ = 0;
  std::size_t taken_ = 0;  // How much of the front chunk has been read.
};

}  // namespace quorbel::test

#endif  // QUORBEL_TESTING_FAKE_PLATFORM_H_
