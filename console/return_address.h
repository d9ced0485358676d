#ifndef QUORBEL_CONSOLE_RETURN_ADDRESS_H_
#define QUORBEL_CONSOLE_RETURN_ADDRESS_H_

namespace quorbel::console {

// On WebAssembly: the return address of the function that calls it, asked of the host.
const void* CallerReturnAddress();

}  // namespace quorbel::console

// QUORBEL_OWN_RETURN_ADDRESS(): the address that the function in which it stands
// returns to, as a const void*. WebAssembly code cannot read it: there the host
// reads it off the engine's stack trace, which costs far more than a builtin.
//
// For a check after an operation: QUORBEL_EARLY_RETURN_ADDRESS(), read in the
// operation, is its return address where reading it costs nothing, else null; then
// QUORBEL_LATE_RETURN_ADDRESS(early), read in the check inlined into it once the
// operation failed, is that address: `early`, or where it was null, asked for now.
#if defined(__wasm__)
#define QUORBEL_OWN_RETURN_ADDRESS() ::quorbel::console::CallerReturnAddress()
#define QUORBEL_EARLY_RETURN_ADDRESS() nullptr
#define QUORBEL_LATE_RETURN_ADDRESS(early) (static_cast<void>(early), QUORBEL_OWN_RETURN_ADDRESS())
#else
#define QUORBEL_OWN_RETURN_ADDRESS() __builtin_return_address(0)
#define QUORBEL_EARLY_RETURN_ADDRESS() QUORBEL_OWN_RETURN_ADDRESS()
#define QUORBEL_LATE_RETURN_ADDRESS(early) (early)
#endif

#endif  // QUORBEL_CONSOLE_RETURN_ADDRESS_H_
