#ifndef QUORBEL_CONSOLE_PLATFORM_ERRNO_TABLE_H_
#define QUORBEL_CONSOLE_PLATFORM_ERRNO_TABLE_H_

#include <cstdint>

namespace quorbel::console {

// The Windows error number for `error`, an errno value after a read: one table
// for every C library with POSIX's errno names, WASI's included.
std::uint32_t ErrnoErrorNumber(int error);

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_PLATFORM_ERRNO_TABLE_H_
