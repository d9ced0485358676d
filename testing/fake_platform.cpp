/*
 * Plays the console from memory: reads are served from queued chunks and writes are collected in
 * strings. Both first pass through Log, which numbers them in one shared sequence and picks the
 * scripted fault. That happens before the handle is checked, so a fault also hits calls on a wrong
 * handle. Re-encoding stays outside the sequence, driven by its own table and flag.
 */
#include "testing/fake_platform.h"

#include <algorithm>
#include <string_view>

namespace quorbel::test {

std::vector<std::string> FakePlatform::OutWrites() const {
  std::vector<std::string> writes;
  std::size_t begin = 0;
  // Entries are end offsets in `out`: ends 3, 3 and 5 give writes of 3, 0 and 2 bytes.
  for (const std::size_t end : out_writes) {
    writes.push_back(out.substr(begin, end - begin));
    begin = end;
  }
  return writes;
}

console::Handle FakePlatform::StdHandle(console::StdStream stream) {
  switch (stream) {
    case console::StdStream::kInput:
      return kIn;
    case console::StdStream::kOutput:
      return kOut;
    case console::StdStream::kError:
      break;
  }
  return kErr;
}

std::vector<std::uint32_t> FakePlatform::ReadSizes() const {
  std::vector<std::uint32_t> sizes;
  for (const Call& call : calls) {
    if (call.read) sizes.push_back(call.size);
  }
  return sizes;
}

const FakePlatform::Fault* FakePlatform::Log(bool read, console::Handle handle,
                                             std::uint32_t size) {
  const std::size_t number = calls.size();
  calls.push_back({read, handle, size, out.size()});
  const Fault* fault = &failing;
  // From `failing_from` on, `failing` replaces the map, whose entries for later numbers are then
  // ignored.
  if (number < failing_from) {
    const auto found = faults.find(number);
    fault = found == faults.end() ? nullptr : &found->second;
  }
  return fault != nullptr && fault->kind != Fault::Kind::kNone ? fault : nullptr;
}

bool FakePlatform::Read(console::Handle handle, char* buffer, std::uint32_t size,
                        std::uint32_t* count) {
  *count = 0;
  if (const Fault* fault = Log(true, handle, size)) {
    last_error_ = fault->error;
    // Only kError fails; the other kinds succeed with a count of 0 and leave the front chunk for
    // the next read.
    return fault->kind != Fault::Kind::kError;
  }
  if (handle != kIn) {
    last_error_ = console::kErrorInvalidHandle;
    return false;
  }
  if (input.empty()) return true;
  const std::string& chunk = input.front();
  *count = static_cast<std::uint32_t>(std::min<std::size_t>(size, chunk.size() - taken_));
  chunk.copy(buffer, *count, taken_);
  taken_ += *count;
  // An 8-byte chunk read 5 bytes at a time gives 5, then 3, and is dropped; an empty one gives a
  // single count of 0.
  if (taken_ == chunk.size()) {
    input.pop_front();
    taken_ = 0;
  }
  return true;
}

bool FakePlatform::Write(console::Handle handle, const char* data, std::uint32_t size,
                         std::uint32_t* written) {
  *written = size;
  if (const Fault* fault = Log(false, handle, size)) {
    last_error_ = fault->error;
    if (fault->kind == Fault::Kind::kError) return false;
    *written = size - std::min(size, fault->short_by);
  }
  if (handle == kOut) {
    out.append(data, *written);
    out_writes.push_back(out.size());
  } else if (handle == kErr) {
    err.append(data, *written);
  } else {
    last_error_ = console::kErrorInvalidHandle;
    return false;
  }
  return true;
}

bool FakePlatform::ShortWriteIsComplete(console::Handle handle) {
  return IsConsole(handle) && console::CountsCharacters(output_code_page);
}

console::Reencoded FakePlatform::ReencodeInput(const char* text, std::size_t size, char* out,
                                               std::size_t capacity, std::size_t* length) {
  if (reencode_out_of_memory) return console::Reencoded::kNoMemory;
  std::string result;
  for (const char c : std::string_view(text, size)) {
    if (const auto found = reencoding.find(c); found != reencoding.end()) {
      result += found->second;
    } else if (static_cast<unsigned char>(c) < 0x80) {
      result += c;
    } else {
      ++reencode_calls;
      return console::Reencoded::kAsTyped;
    }
  }
  *length = result.size();
  // A result that does not fit still returns kDone, but only its length is set: nothing is copied
  // or counted, so a retry with enough room counts the line once.
  if (result.size() <= capacity) {
    ++reencode_calls;
    result.copy(out, result.size());
  }
  return console::Reencoded::kDone;
}

}  // namespace quorbel::test
