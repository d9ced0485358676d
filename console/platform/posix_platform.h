#ifndef QUORBEL_CONSOLE_PLATFORM_POSIX_PLATFORM_H_
#define QUORBEL_CONSOLE_PLATFORM_POSIX_PLATFORM_H_

#include <cstddef>
#include <cstdint>

#include "console/platform/descriptor_io.h"
#include "console/platform/platform.h"

namespace quorbel::console {

// The POSIX system calls read, write, poll and isatty on descriptors 0, 1 and 2.
// Calls are retried when interrupted and waited on in poll when they would
// block; a failed read's errno becomes the Windows error number the channel
// expects. A terminal that hangs up gives end of input, also to the read it cuts
// short. The console's code page is the system's, UTF-8.
class PosixPlatform final : public Platform {
 public:
  // Ignores SIGPIPE and SIGXFSZ, so that a write to a pipe without a reader,
  // or past the file-size limit, fails instead of killing the process.
  PosixPlatform();

  Handle StdHandle(StdStream stream) override { return DescriptorOf(stream); }
  bool Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) override;
  bool Write(Handle handle, const char* data, std::uint32_t size, std::uint32_t* written) override;
  // A UTF-8 terminal may count the characters it wrote, not the bytes.
  bool ShortWriteIsComplete(Handle handle) override { return IsConsole(handle); }
  std::uint32_t LastError() override { return last_error_; }
  // Not a terminal, or a terminal that has hung up.
  bool InputEndIsFinal(Handle handle) override;
  bool InputNeedsReencoding() override { return false; }
  // Never asked, as InputNeedsReencoding is false.
  Reencoded ReencodeInput(const char* /*text*/, std::size_t /*size*/, char* /*out*/,
                          std::size_t /*capacity*/, std::size_t* /*length*/) override {
    return Reencoded::kAsTyped;
  }
  [[noreturn]] void Exit(int status) override;

  // Whether `handle` is a terminal.
  static bool IsConsole(Handle handle);

 private:
  // Whether a read on `fd` that failed with `error` is an end of input instead:
  // EIO on a terminal that has hung up.
  static bool ReadErrorEndsInput(int fd, int error);
  // Waits in poll until `fd` is ready as asked; the errno value of a failure, or 0.
  static int Wait(int fd, Ready ready);
  // Whether poll reports that the other side of `fd` has hung up.
  static bool PollsHangUp(int fd);
  // Whether `fd` is a terminal that has hung up.
  static bool HungUp(int fd);

  std::uint32_t last_error_ = 0;
};

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_PLATFORM_POSIX_PLATFORM_H_
