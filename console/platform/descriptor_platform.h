#ifndef QUORBEL_CONSOLE_PLATFORM_DESCRIPTOR_PLATFORM_H_
#define QUORBEL_CONSOLE_PLATFORM_DESCRIPTOR_PLATFORM_H_

#include <cstddef>
#include <cstdint>

#include "console/platform/platform.h"

namespace quorbel::console {

// A platform of file descriptors and errno values, POSIX's or WASI's, which
// share their names: handles are descriptors 0, 1 and 2. Reads and writes
// retry interrupted calls, wait on a call that would block, and writes continue
// short writes. A failed read's errno becomes the Windows error number the
// channel expects. The console's code page is the system's, UTF-8.
class DescriptorPlatform : public Platform {
 public:
  Handle StdHandle(StdStream stream) final;
  // Not final: POSIX's makes the first call itself, from its own frame.
  bool Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) override;
  std::uint32_t LastError() final { return last_error_; }
  // A UTF-8 console may count the characters it wrote, not the bytes.
  bool ShortWriteIsComplete(Handle handle) final { return IsConsole(handle); }
  bool InputNeedsReencoding() final { return false; }
  // Never asked, as InputNeedsReencoding is false.
  Reencoded ReencodeInput(const char* /*text*/, std::size_t /*size*/, char* /*out*/,
                          std::size_t /*capacity*/, std::size_t* /*length*/) final {
    return Reencoded::kAsTyped;
  }

 protected:
  enum class Ready { kToRead, kToWrite };

  DescriptorPlatform() = default;
  // Over `system_write`, the C library's write, called inline by Platform::Write.
  explicit DescriptorPlatform(SystemWrite system_write) : Platform(system_write) {}
  // What Read does after a call on `handle` failed with `error`: ends the input,
  // or calls again once recovered, until a call succeeds or cannot be recovered.
  bool ContinueRead(Handle handle, char* buffer, std::uint32_t size, int error,
                    std::uint32_t* count);

 private:
  // One call of the system's read or write on `fd`: 0 with `*count` set, or the
  // errno value of its failure.
  virtual int ReadCall(int fd, char* buffer, std::uint32_t size, std::uint32_t* count) = 0;
  virtual int WriteCall(int fd, const char* data, std::uint32_t size, std::uint32_t* count) = 0;
  // Whether a read on `fd` that failed with `error` is an end of input instead.
  virtual bool ReadErrorEndsInput(int fd, int error) = 0;
  // Waits until `fd` is ready as asked; the errno value of a failure, or 0.
  virtual int Wait(int fd, Ready ready) = 0;

  bool WriteImpl(Handle handle, const char* data, std::uint32_t size, std::uint32_t* written) final;
  bool ContinueWrite(Handle handle, const char* data, std::uint32_t size, SystemResult n,
                     std::uint32_t* written) final;
  // Writes on from `*written` bytes taken until all `size` are, or a call takes none.
  bool WriteRest(int fd, const char* data, std::uint32_t size, std::uint32_t* written);
  // After a call on `fd` failed with `error`: true to try again, at once when it
  // was interrupted, or once `fd` is ready when it would have blocked; false
  // otherwise, with a read's error number kept for LastError.
  bool Recover(int fd, int error, Ready ready);

  std::uint32_t last_error_ = 0;
};

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_PLATFORM_DESCRIPTOR_PLATFORM_H_
