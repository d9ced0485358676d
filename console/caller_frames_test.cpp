/*
 * Checks how the callers are picked out of a list of frames, and how the frames are captured.
 * CallerFrames gets made-up addresses from a table, while CaptureReturnAddresses walks the test's
 * real stack, so there only the number of slots filled is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "console/stack_trace.h"

namespace quorbel::console {
namespace {

using Frames = std::vector<std::uintptr_t>;

// Frames 0x100, 0x200, ... up to `count` of them, innermost first.
Frames Chain(std::uintptr_t count) {
  Frames frames;
  for (std::uintptr_t i = 1; i <= count; ++i) frames.push_back(i << 8);
  return frames;
}

TEST(CallerFrames, ListsTheCallersAfterTheFailingFrameUpToTheOutermostOrNine) {
  struct Case {
    const char* what;
    Frames frames;
    std::uintptr_t failing;
    std::uintptr_t outermost;
    Frames callers;
  };
  const Frames twenty = Chain(20);
  // In `twenty`, begin() + 2 is 0x300, the frame after the failing 0x200, and begin() + 11 is one
  // past 0xb00, which makes nine callers. An outermost frame of 0x1300 lies beyond those, so the
  // cap decides.
  const Case cases[] = {
      {"failing frame not found", Chain(5), 0x250, 0, {}},
      {"failing frame outermost", Chain(5), 0x500, 0, {}},
      {"no end given", Chain(5), 0x200, 0, {0x300, 0x400, 0x500}},
      {"cut at nine", twenty, 0x200, 0, Frames(twenty.begin() + 2, twenty.begin() + 11)},
      {"ends at the outermost", twenty, 0x200, 0x300, {0x300}},
      {"ends at a later outermost", twenty, 0x200, 0x500, {0x300, 0x400, 0x500}},
      {"outermost past the cap", twenty, 0x200, 0x1300,
       Frames(twenty.begin() + 2, twenty.begin() + 11)},
      {"outermost not a frame", Chain(5), 0x200, 0x350, {0x300, 0x400, 0x500}},
      {"outermost before the failing frame", Chain(5), 0x300, 0x200, {0x400, 0x500}},
      // 32-bit ARM: return addresses into Thumb code have the low bit set,
      // unwound frames do not.
      {"Thumb bit on the failing frame", Chain(5), 0x201, 0x401, {0x300, 0x400}},
      {"Thumb bit on unwound frames", {0x101, 0x201, 0x301}, 0x200, 0x300, {0x301}},
  };
  for (const Case& c : cases) {
    const auto callers = CallerFrames(c.frames, c.failing, c.outermost);
    EXPECT_EQ(Frames(callers.begin(), callers.end()), c.callers) << c.what;
  }
}

TEST(CaptureReturnAddresses, StoresAtMostTheCapacity) {
  constexpr std::uintptr_t kUntouched = 0x5a5a;
  for (const std::size_t capacity : {0u, 1u, 2u, 3u}) {
    std::uintptr_t frames[8];
    // Each slot starts with a marker, so that a written slot can be told from an untouched one.
    std::fill(std::begin(frames), std::end(frames), kUntouched);
    EXPECT_EQ(CaptureReturnAddresses(frames, capacity), capacity) << "the test's stack is deeper";
    for (std::size_t i = 0; i < std::size(frames); ++i) {
      // Slots below the capacity must have lost the marker and the rest must still hold it, so too
      // few writes and a write past the end both show.
      EXPECT_EQ(frames[i] == kUntouched, i >= capacity) << capacity << " at " << i;
    }
  }
}

}  // namespace
}  // namespace quorbel::console
