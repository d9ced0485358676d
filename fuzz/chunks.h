#ifndef QUORBEL_FUZZ_CHUNKS_H_
#define QUORBEL_FUZZ_CHUNKS_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace quorbel::fuzz {

// Fuzzer input as read chunks: the first four bytes give the chunk sizes in
// turn (1 to 256 bytes), the rest is the input itself.
inline std::deque<std::string> Chunks(const std::uint8_t* data, std::size_t size) {
  const std::size_t pattern = size < 4 ? size : 4;
  std::string_view text(reinterpret_cast<const char*>(data) + pattern, size - pattern);
  std::deque<std::string> chunks;
  for (std::size_t i = 0; !text.empty(); ++i) {
    const std::size_t length = pattern == 0 ? text.size() : 1u + data[i % pattern];
    chunks.emplace_back(text.substr(0, length));
    text.remove_prefix(chunks.back().size());
  }
  return chunks;
}

inline std::string Joined(const std::deque<std::string>& chunks) {
  std::string text;
  for (const std::string& chunk : chunks) text += chunk;
  return text;
}

}  // namespace quorbel::fuzz

#endif  // QUORBEL_FUZZ_CHUNKS_H_
