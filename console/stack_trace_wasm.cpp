// The stack of the WebAssembly module, read by its host through the import
// quorbel.return_addresses, as web/README.md's host contract gives it.
#include <cstddef>
#include <cstdint>

#include "console/return_address.h"
#include "console/stack_trace.h"

extern "C" __attribute__((import_module("quorbel"), import_name("return_addresses"))) std::int32_t
quorbel_return_addresses(std::uint32_t* buffer, std::int32_t capacity);

namespace quorbel::console {
namespace {

static_assert(sizeof(std::uintptr_t) == sizeof(std::uint32_t), "wasm32: offsets fill addresses");

[[gnu::always_inline]] inline std::size_t HostReturnAddresses(std::uintptr_t* addresses,
                                                              std::size_t capacity) {
  const std::int32_t count = quorbel_return_addresses(reinterpret_cast<std::uint32_t*>(addresses),
                                                      static_cast<std::int32_t>(capacity));
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

}  // namespace

// A frame's code offset stands for its return address: in every frame but the
// innermost, which is this one, it is the offset of the call the frame is in.
std::size_t CaptureReturnAddresses(std::uintptr_t* addresses, std::size_t capacity) {
  return HostReturnAddresses(addresses, capacity);
}

// Inlined into nothing, and calling the host itself: the frames it reads are its
// own, its caller's and its caller's caller's, at the call to its caller.
[[gnu::noinline]] const void* CallerReturnAddress() {
  std::uintptr_t frames[3] = {};
  const std::size_t count = HostReturnAddresses(frames, 3);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a code offset stands for the address.
  return reinterpret_cast<const void*>(count == 3 ? frames[2] : 0);
}

}  // namespace quorbel::console
