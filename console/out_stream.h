#ifndef QUORBEL_CONSOLE_OUT_STREAM_H_
#define QUORBEL_CONSOLE_OUT_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/platform/platform.h"

namespace quorbel::console {

// A 256-byte buffer on one output handle. Appends fill it, and when one does not
// fit, it is filled to the brim and written out; a line end writes it out in one
// write call. A call that made a write which failed is false, the bytes dropped.
class OutStream {
 public:
  static constexpr std::size_t kSize = 256;

  // `platform` must outlive the stream.
  OutStream(Platform& platform, Handle handle) : platform_(platform), handle_(handle) {}
  OutStream(const OutStream&) = delete;
  OutStream& operator=(const OutStream&) = delete;

  bool Append(std::string_view bytes) {
    if (bytes.size() > kSize - used_) return AppendInParts(bytes);
    std::memcpy(bytes_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return true;
  }

  // Appends `text` and CR LF and writes the line out. Inlined into its caller,
  // so that a line that fits goes to the platform from the caller's own frame:
  // each frame more between it and the system call costs a flood of answers 4 %.
  [[gnu::always_inline]] bool FinishLine(std::string_view text = "") {
    constexpr std::string_view kLineEnd = "\r\n";
    if (text.size() + kLineEnd.size() > kSize - used_) {
      return Append(text) && Append(kLineEnd) && Flush();
    }
    char* const at = bytes_ + used_;
    std::memcpy(at, text.data(), text.size());
    std::memcpy(at + text.size(), kLineEnd.data(), kLineEnd.size());
    used_ += text.size() + kLineEnd.size();
    return WriteOut();
  }

  // Writes out the buffered bytes, if any.
  bool Flush() { return used_ == 0 || WriteOut(); }

 private:
  // Appends what does not fit, writing the buffer out each time it is full.
  bool AppendInParts(std::string_view bytes);
  // Writes the buffered bytes out in one write call and empties the buffer.
  [[gnu::always_inline]] bool WriteOut() {
    const auto size = static_cast<std::uint32_t>(used_);
    used_ = 0;
    std::uint32_t written = 0;
    const bool ok = platform_.Write(handle_, bytes_, size, &written);
    return (ok && written == size) || WroteShort(ok);
  }
  // After a write that failed, or took fewer bytes than it was given: whether
  // that counts as done, as the platform says a short count may.
  bool WroteShort(bool ok);

  Platform& platform_;
  const Handle handle_;
  std::size_t used_ = 0;
  char bytes_[kSize];
};

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_OUT_STREAM_H_
