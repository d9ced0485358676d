#include "console/stack_trace.h"

#include <algorithm>

namespace quorbel::console {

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
