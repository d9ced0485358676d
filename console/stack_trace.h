#ifndef QUORBEL_CONSOLE_STACK_TRACE_H_
#define QUORBEL_CONSOLE_STACK_TRACE_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorbel::console {

// Stores the return addresses of the active frames, innermost first, and
// returns how many it stored. Allocates nothing once it has run at least once.
std::size_t CaptureReturnAddresses(std::uintptr_t* addresses, std::size_t capacity);

// The most caller lines a report lists.
inline constexpr std::size_t kMaxCallerLines = 9;

// The callers to list in a report: the frames after the one that returns to
// `failing`, up to the one that returns to `outermost` when that follows, and
// at most kMaxCallerLines; none when `failing` is not among them. Addresses
// that differ only in the low bit are the same (32-bit ARM's Thumb bit).
std::span<const std::uintptr_t> CallerFrames(std::span<const std::uintptr_t> frames,
                                             std::uintptr_t failing, std::uintptr_t outermost = 0);

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_STACK_TRACE_H_
