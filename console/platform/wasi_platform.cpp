#include "console/platform/wasi_platform.h"

#include <wasi/api.h>

#include <cstddef>
#include <cstdint>

#include "console/platform/errno_table.h"

namespace quorbel::console {

Platform& SystemPlatform() {
  static WasiPlatform platform;
  return platform;
}

Handle WasiPlatform::StdHandle(StdStream stream) {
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

bool WasiPlatform::Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) {
  const auto fd = static_cast<__wasi_fd_t>(handle);
  for (;;) {
    const __wasi_iovec_t part{reinterpret_cast<std::uint8_t*>(buffer), size};
    __wasi_size_t n = 0;
    const __wasi_errno_t error = __wasi_fd_read(fd, &part, 1, &n);
    if (error == __WASI_ERRNO_SUCCESS) {
      *count = n;
      return true;
    }
    if (!Recover(fd, error, __WASI_EVENTTYPE_FD_READ)) return false;
  }
}

bool WasiPlatform::WriteByCall(Handle handle, const char* data, std::uint32_t size,
                               std::uint32_t* written) {
  const auto fd = static_cast<__wasi_fd_t>(handle);
  *written = 0;
  while (*written < size) {
    const __wasi_ciovec_t part{reinterpret_cast<const std::uint8_t*>(data + *written),
                               size - *written};
    __wasi_size_t n = 0;
    const __wasi_errno_t error = __wasi_fd_write(fd, &part, 1, &n);
    if (error != __WASI_ERRNO_SUCCESS) {
      if (!Recover(fd, error, __WASI_EVENTTYPE_FD_WRITE)) return false;
      continue;
    }
    if (n == 0) break;  // A device that takes nothing: a short write.
    *written += n;
  }
  return true;
}

bool WasiPlatform::Recover(int fd, std::uint16_t error, std::uint8_t event) {
  if (error == __WASI_ERRNO_INTR) return true;
  if (error != __WASI_ERRNO_AGAIN) return Fail(error);
  __wasi_subscription_t ready{};
  ready.u.tag = event;
  ready.u.u.fd_read.file_descriptor = fd;  // fd_write's has the same place.
  __wasi_event_t happened{};
  for (;;) {
    __wasi_size_t events = 0;
    const __wasi_errno_t failure = __wasi_poll_oneoff(&ready, &happened, 1, &events);
    if (failure == __WASI_ERRNO_SUCCESS) return true;
    if (failure != __WASI_ERRNO_INTR) return Fail(failure);
  }
}

bool WasiPlatform::IsConsole(Handle handle) {
  __wasi_fdstat_t stat{};
  return __wasi_fd_fdstat_get(static_cast<__wasi_fd_t>(handle), &stat) == __WASI_ERRNO_SUCCESS &&
         stat.fs_filetype == __WASI_FILETYPE_CHARACTER_DEVICE &&
         (stat.fs_rights_base & (__WASI_RIGHTS_FD_SEEK | __WASI_RIGHTS_FD_TELL)) == 0;
}

void WasiPlatform::Exit(int status) { __wasi_proc_exit(static_cast<__wasi_exitcode_t>(status)); }

// A descriptor without the right to a call fails it with NOTCAPABLE, which POSIX
// lacks: a directory read so fails under node. Windows calls that an invalid function.
bool WasiPlatform::Fail(int error) {
  last_error_ = error == __WASI_ERRNO_NOTCAPABLE ? kErrorInvalidFunction : ErrnoErrorNumber(error);
  return false;
}

}  // namespace quorbel::console

// The area a host may keep Asyncify's unwind data in: one unwind from fd_read or
// poll_oneoff takes about 240 bytes of it (web/site/module.test.js measures it).
namespace {
constexpr std::size_t kAsyncifyDataSize = 64 * 1024;
alignas(16) std::uint8_t asyncify_data[kAsyncifyDataSize];
}  // namespace

void* quorbel_asyncify_data() { return asyncify_data; }

std::size_t quorbel_asyncify_data_size() { return kAsyncifyDataSize; }
