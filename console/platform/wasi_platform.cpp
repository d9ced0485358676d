/*
 * Makes the console's reads, writes and waits out of WASI calls, for a WebAssembly host. As on
 * POSIX, Read and Write give the shared loops a lambda for one call and Wait for the pauses, but
 * the errors come back as return values, not in errno. WASI has no isatty or POLLHUP, so IsConsole
 * judges a descriptor by its type and rights, and HungUp by a poll for writing. At the end, two
 * functions give the host a memory area for Asyncify.
 */
#include "console/platform/wasi_platform.h"

#include <wasi/api.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "console/platform/errno_table.h"

namespace quorbel::console {

Platform& SystemPlatform() {
  static WasiPlatform platform;
  return platform;
}

// wasi-libc names WASI's errno values as POSIX does, which the shared loops use.
static_assert(EINTR == __WASI_ERRNO_INTR && EAGAIN == __WASI_ERRNO_AGAIN && EIO == __WASI_ERRNO_IO);

bool WasiPlatform::Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t* count) {
  const auto fd = static_cast<__wasi_fd_t>(handle);
  // The return type is spelled out because the lambda would otherwise return __wasi_errno_t, while
  // the errno values handled here are int.
  const auto read = [&]() -> int {
    const __wasi_iovec_t part{reinterpret_cast<std::uint8_t*>(buffer), size};
    __wasi_size_t n = 0;
    const __wasi_errno_t error = __wasi_fd_read(fd, &part, 1, &n);
    if (error == __WASI_ERRNO_SUCCESS) *count = n;
    return error;
  };
  return ReadRetried(
      read, [fd] { return Wait(static_cast<int>(fd), Ready::kToRead); },
      [fd](int error) { return ReadErrorEndsInput(static_cast<int>(fd), error); }, count,
      &last_error_);
}

bool WasiPlatform::Write(Handle handle, const char* data, std::uint32_t size,
                         std::uint32_t* written) {
  const auto fd = static_cast<__wasi_fd_t>(handle);
  const auto write = [fd](const char* bytes, std::uint32_t length, std::uint32_t* taken) -> int {
    const __wasi_ciovec_t part{reinterpret_cast<const std::uint8_t*>(bytes), length};
    __wasi_size_t n = 0;
    const __wasi_errno_t error = __wasi_fd_write(fd, &part, 1, &n);
    if (error == __WASI_ERRNO_SUCCESS) *taken = n;
    return error;
  };
  return WriteAll(data, size, written, write,
                  [fd] { return Wait(static_cast<int>(fd), Ready::kToWrite); });
}

int WasiPlatform::Wait(int fd, Ready ready) {
  __wasi_subscription_t subscription{};
  subscription.u.tag =
      ready == Ready::kToRead ? __WASI_EVENTTYPE_FD_READ : __WASI_EVENTTYPE_FD_WRITE;
  subscription.u.u.fd_read.file_descriptor = static_cast<__wasi_fd_t>(fd);  // fd_write's too.
  __wasi_event_t happened{};
  for (;;) {
    __wasi_size_t events = 0;
    const __wasi_errno_t failure = __wasi_poll_oneoff(&subscription, &happened, 1, &events);
    if (failure == __WASI_ERRNO_INTR) continue;
    if (failure != __WASI_ERRNO_SUCCESS) return failure;
    // The poll can succeed while its event carries an error. Off a console that error fails the
    // read or write that waited; on one, 0 lets the call run again.
    return events == 1 && !IsConsole(static_cast<Handle>(fd)) ? happened.error : 0;
  }
}

// A console's EIO is the end of input only once it has hung up; a live one (a
// background job's read that the terminal refuses) fails the read with EIO, 161.
bool WasiPlatform::ReadErrorEndsInput(int fd, int error) {
  return error == EIO && IsConsole(static_cast<Handle>(fd)) && HungUp(fd);
}

bool WasiPlatform::InputEndIsFinal(Handle handle) {
  return !IsConsole(handle) || HungUp(static_cast<int>(handle));
}

bool WasiPlatform::HungUp(int fd) {
  // Subscribed to writing because a poll for reading would wait on a live console until something
  // is typed: no clock subscription is there to end it.
  __wasi_subscription_t writable{};
  writable.u.tag = __WASI_EVENTTYPE_FD_WRITE;
  writable.u.u.fd_write.file_descriptor = static_cast<__wasi_fd_t>(fd);
  __wasi_event_t happened{};
  __wasi_size_t events = 0;
  // Starts as an interruption so that the loop polls at least once.
  __wasi_errno_t failure = __WASI_ERRNO_INTR;
  while (failure == __WASI_ERRNO_INTR)
    failure = __wasi_poll_oneoff(&writable, &happened, 1, &events);
  // A poll that itself fails tells nothing about the console, which then counts as still there.
  return failure == __WASI_ERRNO_SUCCESS && events == 1 &&
         (happened.error != __WASI_ERRNO_SUCCESS ||
          (happened.fd_readwrite.flags & __WASI_EVENTRWFLAGS_FD_READWRITE_HANGUP) != 0);
}

bool WasiPlatform::IsConsole(Handle handle) {
  __wasi_fdstat_t stat{};
  // The type alone is not enough, as other devices are character devices too; the right to seek or
  // tell rules those out. A descriptor whose status cannot be had, such as a closed one, is no
  // console.
  return __wasi_fd_fdstat_get(static_cast<__wasi_fd_t>(handle), &stat) == __WASI_ERRNO_SUCCESS &&
         stat.fs_filetype == __WASI_FILETYPE_CHARACTER_DEVICE &&
         (stat.fs_rights_base & (__WASI_RIGHTS_FD_SEEK | __WASI_RIGHTS_FD_TELL)) == 0;
}

void WasiPlatform::Exit(int status) { __wasi_proc_exit(static_cast<__wasi_exitcode_t>(status)); }

}  // namespace quorbel::console

// The area a host may keep Asyncify's unwind data in: one unwind from fd_read or
// poll_oneoff takes about 240 bytes of it (web/site/module.test.js measures it).
namespace {
constexpr std::size_t kAsyncifyDataSize = 64 * 1024;
// Static, so its address holds for the life of the module. Its 65536 bytes are some 270 times the
// 240 that one unwind takes.
alignas(16) std::uint8_t asyncify_data[kAsyncifyDataSize];
}  // namespace

void* quorbel_asyncify_data() { return asyncify_data; }

std::size_t quorbel_asyncify_data_size() { return kAsyncifyDataSize; }
