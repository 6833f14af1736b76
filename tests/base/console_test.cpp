/*
 * Checks that printable_text keeps plain printable ASCII as it is, and writes control bytes, DEL
 * and bytes above 0x7F as \xHH escapes in uppercase hex.
 */
#include "base/console.h"

#include <gtest/gtest.h>

#include <string>

namespace norax {
namespace {

TEST(Console, ErrorMessagesAreOneLineOfPlainText) {
  struct Case {
    std::string text;
    const char* printed;
  };
  const Case k_cases[] = {
      {"plain text, as it stands: ~!\"\\", "plain text, as it stands: ~!\"\\"},
      {"ESC \x1b[31m", "ESC \\x1B[31m"},
      {std::string("a\nb\rc\0d", 7), "a\\x0Ab\\x0Dc\\x00d"},
      {"\x7f\x80\xff", "\\x7F\\x80\\xFF"},
  };
  for (const Case& c : k_cases) EXPECT_EQ(c.printed, printable_text(c.text)) << c.printed;
}

}  // namespace
}  // namespace norax
