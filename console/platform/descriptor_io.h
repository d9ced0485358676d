#ifndef QUORBEL_CONSOLE_PLATFORM_DESCRIPTOR_IO_H_
#define QUORBEL_CONSOLE_PLATFORM_DESCRIPTOR_IO_H_

// What the platforms of file descriptors and errno values, POSIX's and WASI's,
// share: they name their errno values alike, and their handles are descriptors.

#include <cerrno>
#include <cstdint>

#include "console/platform/errno_table.h"
#include "console/platform/platform.h"

namespace quorbel::console {

// What a call that would block waits for.
enum class Ready { kToRead, kToWrite };

// Descriptor 0, 1 or 2.
constexpr Handle DescriptorOf(StdStream stream) {
  switch (stream) {
    case StdStream::kInput:
      return 0;
    case StdStream::kOutput:
      return 1;
    case StdStream::kError:
      break;
  }
  return 2;
}

// Makes `call()`, which returns 0 or an errno value, until it is done: again at
// once when it was interrupted, and again once `wait()` returns 0 when it would
// have blocked. Returns 0, or the errno value of the call or wait that failed.
template <typename Call, typename Wait>
int Retried(Call&& call, Wait&& wait) {
  for (;;) {
    const int error = call();
    if (error == EINTR) continue;
    // POSIX lets the two differ; glibc and wasi-libc give them one value.
    if (error != EAGAIN && error != EWOULDBLOCK) return error;
    if (const int failed = wait(); failed != 0) return failed;
  }
}

// Reads once through `read()`, a call like Retried's that sets the count, retried by
// it. A failure that `ends_input(error)` takes for the end of input reads nothing;
// any other puts its error number in `*error_number` and returns false.
template <typename Read, typename Wait, typename EndsInput>
bool ReadRetried(Read&& read, Wait&& wait, EndsInput&& ends_input, std::uint32_t* count,
                 std::uint32_t* error_number) {
  const int error = Retried(read, wait);
  if (error == 0) return true;
  *count = 0;
  if (ends_input(error)) return true;
  *error_number = ErrnoErrorNumber(error);
  return false;
}

// Writes `size` bytes from `data` through `write(bytes, size, &taken)`, a call
// like Retried's, retried by it and made again for what a short one left, until
// all are taken or a call takes none. `*written` is the bytes taken.
template <typename Write, typename Wait>
bool WriteAll(const char* data, std::uint32_t size, std::uint32_t* written, Write&& write,
              Wait&& wait) {
  *written = 0;
  while (*written < size) {
    std::uint32_t taken = 0;
    const auto call = [&] { return write(data + *written, size - *written, &taken); };
    if (Retried(call, wait) != 0) return false;
    if (taken == 0) break;  // A device that takes nothing: a short write.
    *written += taken;
  }
  return true;
}

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_PLATFORM_DESCRIPTOR_IO_H_
