/*
 * Checks CountsCharacters on the six code pages it accepts and on eight it must refuse, among them
 * 1199, 1202 and 65002, which lie next to accepted numbers.
 */
#include "console/platform/windows_code_pages.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorbel::console {
namespace {

TEST(WindowsCodePages, OnlyUnicodeOnesCountCharacters) {
  for (const std::uint32_t code_page : {1200u, 1201u, 12000u, 12001u, 65000u, 65001u}) {
    EXPECT_TRUE(CountsCharacters(code_page)) << code_page;
  }
  for (const std::uint32_t code_page : {0u, 437u, 850u, 932u, 1199u, 1202u, 1252u, 65002u}) {
    EXPECT_FALSE(CountsCharacters(code_page)) << code_page;
  }
}

}  // namespace
}  // namespace quorbel::console
