/*
 * Each public call empties the buffer and appends its pieces in order through Add, which alone
 * writes bytes and enforces the capacity. The returned view points into the object's own buffer,
 * so it lasts only until the next such call.
 */
#include "console/error_report.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace quorbel::console {
std::string_view ReportLine::Head(std::uint16_t error, std::uintptr_t address) {
  used_ = 0;
  Add("Runtime error ");
  AddNumber(error);
  Add(" at $");
  AddAddress(address);
  return Line();
}

std::string_view ReportLine::Failing(std::uintptr_t address, std::uint64_t line,
                                     std::string_view file) {
  // Either separator counts on every platform: "a/b\c.cpp" gives "c.cpp".
  const std::size_t slash = file.find_last_of("/\\");
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  used_ = 0;
  Add("  $");
  AddAddress(address);
  Add(" line ");
  AddNumber(line);
  Add(" of ");
  Add(file);
  return Line();
}

std::string_view ReportLine::Caller(std::uintptr_t address) {
  used_ = 0;
  Add("  $");
  AddAddress(address);
  return Line();
}

void ReportLine::Add(std::string_view text) {
  // used_ never exceeds kCapacity, so this cannot wrap; in a full buffer n is 0.
  const std::size_t n = std::min(text.size(), kCapacity - used_);
  std::memcpy(bytes_ + used_, text.data(), n);
  used_ += n;
}

void ReportLine::AddNumber(std::uint64_t number) {
  // Enough for the largest 64-bit number, 18446744073709551615.
  char digits[20];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  Add({digits, static_cast<std::size_t>(result.ptr - digits)});
}

void ReportLine::AddAddress(std::uintptr_t address) {
  constexpr int kDigits = 16;
  char digits[kDigits];
  // Lowest four bits first, from the right.
  for (int i = kDigits - 1; i >= 0; --i) {
    digits[i] = "0123456789ABCDEF"[address & 0xF];
    address >>= 4;
  }
  Add({digits, kDigits});
}

}  // namespace quorbel::console
