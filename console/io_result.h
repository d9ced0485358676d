#ifndef QUORBEL_CONSOLE_IO_RESULT_H_
#define QUORBEL_CONSOLE_IO_RESULT_H_

#include <cstdint>

namespace quorbel::console {

// The pending I/O result of a channel operation: 0 when it succeeded, else the
// error number the program stops with, which is also its exit status.
using IoResult = std::uint16_t;

inline constexpr IoResult kIoOk = 0;
// A write to standard output failed, whatever its error: a disk write error.
inline constexpr IoResult kWriteFailed = 101;
// Memory ran out while an answer was stored.
inline constexpr IoResult kOutOfMemory = 203;

// The pending result of a read that failed with the error number `error`; 0
// for an error that is end of input.
IoResult ResultOfReadError(std::uint32_t error);

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_IO_RESULT_H_
