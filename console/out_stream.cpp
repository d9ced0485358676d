#include "console/out_stream.h"

#include <algorithm>

namespace quorbel::console {

// Out of the way: the quiz's lines fit, and writing one stays short without this.
[[gnu::cold]] bool OutStream::AppendInParts(std::string_view bytes) {
  for (;;) {
    const std::size_t n = std::min(bytes.size(), kSize - used_);
    std::memcpy(bytes_ + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
    if (bytes.empty()) return true;
    if (!WriteOut()) return false;
  }
}

// Out of the way: writes nearly always take every byte.
[[gnu::cold]] bool OutStream::WroteShort(bool ok) {
  return ok && platform_.ShortWriteIsComplete(handle_);
}

}  // namespace quorbel::console
