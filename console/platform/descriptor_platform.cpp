#include "console/platform/descriptor_platform.h"

#include <cerrno>

#include "console/platform/errno_table.h"

namespace quorbel::console {

Handle DescriptorPlatform::StdHandle(StdStream stream) {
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

bool DescriptorPlatform::Read(Handle handle, char* buffer, std::uint32_t size,
                              std::uint32_t* count) {
  const int error = ReadCall(static_cast<int>(handle), buffer, size, count);
  return error == 0 || ContinueRead(handle, buffer, size, error, count);
}

// Out of the way, as Recover is: failed reads are rare.
[[gnu::cold]] bool DescriptorPlatform::ContinueRead(Handle handle, char* buffer, std::uint32_t size,
                                                    int error, std::uint32_t* count) {
  const int fd = static_cast<int>(handle);
  for (;;) {
    if (ReadErrorEndsInput(fd, error)) {
      *count = 0;
      return true;
    }
    if (!Recover(fd, error, Ready::kToRead)) return false;
    error = ReadCall(fd, buffer, size, count);
    if (error == 0) return true;
  }
}

bool DescriptorPlatform::WriteImpl(Handle handle, const char* data, std::uint32_t size,
                                   std::uint32_t* written) {
  *written = 0;
  return WriteRest(static_cast<int>(handle), data, size, written);
}

// Out of the way, as Recover is: short and failed writes are rare.
[[gnu::cold]] bool DescriptorPlatform::ContinueWrite(Handle handle, const char* data,
                                                     std::uint32_t size, SystemResult n,
                                                     std::uint32_t* written) {
  const int fd = static_cast<int>(handle);
  *written = 0;
  if (n == 0) return true;  // A device that takes nothing: a short write.
  if (n > 0) {
    *written = static_cast<std::uint32_t>(n);
  } else if (!Recover(fd, errno, Ready::kToWrite)) {
    return false;
  }
  return WriteRest(fd, data, size, written);
}

bool DescriptorPlatform::WriteRest(int fd, const char* data, std::uint32_t size,
                                   std::uint32_t* written) {
  while (*written < size) {
    std::uint32_t n = 0;
    if (const int error = WriteCall(fd, data + *written, size - *written, &n); error != 0) {
      if (!Recover(fd, error, Ready::kToWrite)) return false;
      continue;
    }
    if (n == 0) break;  // A device that takes nothing: a short write.
    *written += n;
  }
  return true;
}

// Out of the way: the loops above stay short without it. Errors of writes keep
// no number, as every failed write is 101.
[[gnu::cold]] bool DescriptorPlatform::Recover(int fd, int error, Ready ready) {
  if (error == EINTR) return true;
  if (error == EAGAIN || error == EWOULDBLOCK) error = Wait(fd, ready);
  if (error == 0) return true;
  if (ready == Ready::kToRead) last_error_ = ErrnoErrorNumber(error);
  return false;
}

}  // namespace quorbel::console
