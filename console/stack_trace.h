#ifndef QUORBEL_CONSOLE_STACK_TRACE_H_
#define QUORBEL_CONSOLE_STACK_TRACE_H_

#include <cstddef>
#include <cstdint>

namespace quorbel::console {

// Stores the return addresses of the active frames, innermost first, and
// returns how many it stored. Allocates nothing once it has run at least once.
std::size_t CaptureReturnAddresses(std::uintptr_t* addresses, std::size_t capacity);

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_STACK_TRACE_H_
