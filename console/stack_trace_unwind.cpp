// The stack walked by the unwinder of the C++ run-time, on every build but
// WebAssembly's, whose host reads it (stack_trace_wasm.cpp).
#include <unwind.h>

#include "console/stack_trace.h"

namespace quorbel::console {
namespace {

struct Frames {
  std::uintptr_t* addresses;
  std::size_t capacity;
  std::size_t count;
};

_Unwind_Reason_Code AddFrame(_Unwind_Context* context, void* arg) {
  auto& frames = *static_cast<Frames*>(arg);
  const std::uintptr_t address = _Unwind_GetIP(context);
  if (address == 0 || frames.count == frames.capacity) return _URC_END_OF_STACK;
  frames.addresses[frames.count++] = address;
  return _URC_NO_REASON;
}

}  // namespace

// NOLINTNEXTLINE(readability-non-const-parameter): AddFrame writes through it.
std::size_t CaptureReturnAddresses(std::uintptr_t* addresses, std::size_t capacity) {
  Frames frames{addresses, capacity, 0};
  _Unwind_Backtrace(AddFrame, &frames);
  return frames.count;
}

}  // namespace quorbel::console
