#ifndef QUORBEL_CONSOLE_BYTE_STRING_H_
#define QUORBEL_CONSOLE_BYTE_STRING_H_

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace quorbel::console {

// A sequence of bytes of any length, empty by default. Short ones live inside
// it; long ones grow with realloc, which moves big blocks without copying, so
// a line of any length is stored once.
class ByteString {
 public:
  ByteString() = default;
  // Copies, which cannot report a failure, abort when memory runs out: only
  // keys and tests copy, and a key fits inside. Answers are read with Append.
  ByteString(std::string_view bytes) { AppendOrAbort(bytes); }  // NOLINT(*-explicit-*)
  ByteString(const ByteString& other) : ByteString(other.view()) {}
  ByteString(ByteString&& other) noexcept { Take(other); }
  ByteString& operator=(const ByteString& other);
  ByteString& operator=(ByteString&& other) noexcept {
    if (this != &other) {
      Release();
      Take(other);
    }
    return *this;
  }
  ~ByteString() { Release(); }

  const char* data() const { return data_; }
  char* data() { return data_; }
  std::size_t size() const { return size_; }
  // How many bytes it holds before it must grow.
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data_, size_}; }
  // Empties it, keeping the storage for the bytes to come.
  void clear() { size_ = 0; }
  operator std::string_view() const { return view(); }  // NOLINT: reads like std::string.

  // False when memory runs out, with the bytes left as they were. Throws nothing.
  [[nodiscard]] bool Append(std::string_view bytes) noexcept {
    if (bytes.size() > capacity_ - size_ && !Grow(bytes.size())) return false;
    // An answer's letter is copied here, not by the C library: 0.4 % of a flood
    // of one-letter answers.
    if (bytes.size() == 1) {
      data_[size_] = bytes[0];
    } else if (!bytes.empty()) {
      std::memcpy(data_ + size_, bytes.data(), bytes.size());
    }
    size_ += bytes.size();
    return true;
  }

  // Makes it `size` bytes long, the bytes past the old size unset. False when
  // memory runs out, with the bytes left as they were. Throws nothing.
  [[nodiscard]] bool Resize(std::size_t size) noexcept {
    if (size > capacity_ && !Grow(size - size_)) return false;
    size_ = size;
    return true;
  }

  friend bool operator==(const ByteString& a, const ByteString& b) { return a == b.view(); }
  // Byte for byte. Answers and keys are short: a loop over a few bytes, not a
  // call into the C library, buys a flood of wrong answers 3 % of its time.
  friend bool operator==(const ByteString& a, std::string_view b) {
    if (a.size_ != b.size()) return false;
    for (std::size_t i = 0; i < a.size_; ++i) {
      if (a.data_[i] != b[i]) return false;
    }
    return true;
  }

 private:
  static constexpr std::size_t kInline = 16;

  bool IsInline() const { return data_ == inline_; }
  // Makes room for `more` bytes after the ones held; false when memory runs out.
  bool Grow(std::size_t more) noexcept;
  void AppendOrAbort(std::string_view bytes) {
    if (!Append(bytes)) std::abort();
  }
  void Release() noexcept {
    if (!IsInline()) std::free(data_);
  }
  void Take(ByteString& other) noexcept {
    size_ = other.size_;
    if (other.IsInline()) {
      data_ = inline_;
      capacity_ = kInline;
      std::memcpy(inline_, other.inline_, kInline);  // All of it: a fixed size copies fastest.
    } else {
      data_ = other.data_;
      capacity_ = other.capacity_;
    }
    other.data_ = other.inline_;
    other.size_ = 0;
    other.capacity_ = kInline;
  }

  char* data_ = inline_;
  std::size_t size_ = 0;
  std::size_t capacity_ = kInline;
  char inline_[kInline] = {};
};

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_BYTE_STRING_H_
