#ifndef QUORBEL_CONSOLE_PLATFORM_WINDOWS_CODE_PAGES_H_
#define QUORBEL_CONSOLE_PLATFORM_WINDOWS_CODE_PAGES_H_

#include <cstdint>

namespace quorbel::console {

// Windows' code page of UTF-8.
inline constexpr std::uint32_t kCodePageUtf8 = 65001;

// Whether a Windows console in output code page `code_page` may count the
// characters it wrote instead of the bytes: the Unicode ones, UTF-7 and UTF-8.
bool CountsCharacters(std::uint32_t code_page);

}  // namespace quorbel::console

#endif  // QUORBEL_CONSOLE_PLATFORM_WINDOWS_CODE_PAGES_H_
