#include "console/platform/windows_code_pages.h"

namespace quorbel::console {

bool CountsCharacters(std::uint32_t code_page) {
  switch (code_page) {
    case 1200:   // UTF-16, little-endian
    case 1201:   // and big-endian
    case 12000:  // UTF-32, little-endian
    case 12001:  // and big-endian
    case 65000:  // UTF-7
    case kCodePageUtf8:
      return true;
    default:
      return false;
  }
}

}  // namespace quorbel::console
