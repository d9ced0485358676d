#include "console/stack_trace.h"

#if !defined(__wasm__)
#include <unwind.h>
#endif

#include <algorithm>

namespace quorbel::console {

// WebAssembly's stack is read by the module's host: see stack_trace_wasm.cpp.
#if !defined(__wasm__)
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
#endif

std::span<const std::uintptr_t> CallerFrames(std::span<const std::uintptr_t> frames,
                                             std::uintptr_t failing, std::uintptr_t outermost) {
  // A return address into Thumb code has its low bit set, which the unwinder
  // clears; no two return addresses are one byte apart, so the bit can go.
  const auto returns_to = [](std::uintptr_t address) {
    return [address](std::uintptr_t frame) { return (frame | 1) == (address | 1); };
  };
  const auto found = std::find_if(frames.begin(), frames.end(), returns_to(failing));
  if (found == frames.end()) return {};
  frames = frames.subspan(static_cast<std::size_t>(found - frames.begin()) + 1);
  if (outermost != 0) {
    const auto last = std::find_if(frames.begin(), frames.end(), returns_to(outermost));
    if (last != frames.end()) {
      frames = frames.first(static_cast<std::size_t>(last - frames.begin()) + 1);
    }
  }
  return frames.first(std::min(kMaxCallerLines, frames.size()));
}

}  // namespace quorbel::console
