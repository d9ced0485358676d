#ifndef QUORBEL_CONSOLE_RETURN_ADDRESS_H_
#define QUORBEL_CONSOLE_RETURN_ADDRESS_H_

namespace quorbel::console {

// On WebAssembly: the return address of the function that calls it, asked of the host.
const void* CallerReturnAddress();

}  // namespace quorbel::console

// QUORBEL_OWN_RETURN_ADDRESS(): the address that the function in which it stands
// returns to, as a const void*. WebAssembly code cannot read it: there the host
// reads it off the engine's stack trace, which costs far more than a builtin.
#if defined(__wasm__)
#define QUORBEL_OWN_RETURN_ADDRESS() ::quorbel::console::CallerReturnAddress()
#else
#define QUORBEL_OWN_RETURN_ADDRESS() __builtin_return_address(0)
#endif

#endif  // QUORBEL_CONSOLE_RETURN_ADDRESS_H_
