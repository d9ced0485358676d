#ifndef QUORBEL_CONSOLE_ERROR_REPORT_H_
#define QUORBEL_CONSOLE_ERROR_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorbel::console {

// One line of the run-time error report at a time, without its line end, in a
// fixed buffer: nothing allocates. Each call overwrites the previous line.
class ReportLine {
 public:
  // "Runtime error N at $" and the address in 16 upper-case hexadecimal digits.
  std::string_view Head(std::uint16_t error, std::uintptr_t address);
  // "  $", the address, " line L of " and the base name of `file`.
  std::string_view Failing(std::uintptr_t address, std::uint64_t line, std::string_view file);
  // "  $" and the address.
  std::string_view Caller(std::uintptr_t address);

  static constexpr std::size_t kCapacity = 256;  // Longer lines are cut here.

 private:
  void Add(std::string_view text);
  void AddNumber(std::uint64_t number);
  void AddAddress(std::uintptr_t address);
  std::string_view Line() const { return {bytes_, used_}; }

  std::size_t used_ = 0;
  char bytes_[kCapacity];
};

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_ERROR_REPORT_H_
