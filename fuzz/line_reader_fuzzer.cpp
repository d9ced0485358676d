// Arbitrary bytes, split into arbitrary reads, through the line reader. The
// lines must be the input's own lines up to any byte 26, however it is split.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "console/channel.h"
#include "fuzz/chunks.h"
#include "testing/fake_platform.h"
#include "testing/line_io.h"

namespace {

using Lines = std::vector<std::pair<std::string, bool>>;  // Each line, and whether input ended.

// The lines of `text` by the line rules: LF, CR or CR LF ends a line, and a
// byte 26 ends the input.
Lines Expected(std::string text) {
  text = text.substr(0, text.find('\x1a'));
  Lines lines;
  for (std::size_t i = 0;;) {
    const std::size_t end = std::min(text.find_first_of("\r\n", i), text.size());
    lines.emplace_back(text.substr(i, end - i), end == text.size());
    if (end == text.size()) return lines;
    i = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
}

Lines Read(std::deque<std::string> chunks) {
  quorbel::test::FakePlatform fake(std::move(chunks));
  quorbel::console::Channel io(fake);
  Lines lines;
  do {
    lines.emplace_back(quorbel::test::ReadLine(io), io.InputEnded());
  } while (!io.InputEnded());
  for (const std::uint32_t size : fake.ReadSizes()) {
    if (size != quorbel::console::Channel::kBufferSize) std::abort();
  }
  // Input that has ended stays ended, and the line reader stays put.
  if (!quorbel::test::ReadLine(io).empty() || !io.InputEnded()) std::abort();
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::deque<std::string> chunks = quorbel::fuzz::Chunks(data, size);
  const std::string text = quorbel::fuzz::Joined(chunks);
  const Lines lines = Read(chunks);
  for (const auto& [line, ended] : lines) {
    if (line.find_first_of(std::string("\r\n\x1a", 3)) != std::string::npos) std::abort();
  }
  if (lines != Expected(text)) std::abort();
  if (lines != Read({text})) std::abort();
  return 0;
}
