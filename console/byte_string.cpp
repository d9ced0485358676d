#include "console/byte_string.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace quorbel::console {

ByteString& ByteString::operator=(const ByteString& other) {
  if (this != &other) {
    size_ = 0;
    AppendOrAbort(other.view());
  }
  return *this;
}

// At least doubles the capacity; where that much cannot be had, asks for half as
// much more again and again, down to what `more` needs, so that a line can fill
// what memory is left (a fixed WebAssembly memory, say). realloc is taken to move a
// big block by remapping its pages, as glibc does past its mmap threshold; a C
// library that copies instead copies at most twice the line's bytes in all, and
// holds the old and the new block at once while it does, up to twice the line.
bool ByteString::Grow(std::size_t more) noexcept {
  if (more > SIZE_MAX / 2 - size_) return false;
  const std::size_t needed = size_ + more;
  std::size_t capacity = std::max(needed, 2 * capacity_);
  for (;;) {
    void* grown = IsInline() ? std::malloc(capacity) : std::realloc(data_, capacity);
    if (grown != nullptr) {
      if (IsInline()) std::memcpy(grown, inline_, size_);
      data_ = static_cast<char*>(grown);
      capacity_ = capacity;
      return true;
    }
    if (capacity == needed) return false;
    capacity = std::max(needed, capacity_ + ((capacity - capacity_) / 2));
  }
}

}  // namespace quorbel::console
