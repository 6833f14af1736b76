#include "base/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace norax {
namespace {

TEST(CodePage, BytesAboveAsciiBecomeTheCharactersTheReportShows) {
  struct Case {
    const char* bytes;
    const char* utf8;
  };
  const Case cases[] = {
      {"MILL RIVER", "MILL RIVER"},
      {"Z\x81RICH", "Z\u00fcRICH"},        // u with diaeresis
      {"\x9c" "5", "\u00a35"},             // pound sign
      {"\xb3\xc4\xda", "\u2502\u2500\u250c"},  // box drawing
      {"\xe1\xff", "\u00df\u00a0"},        // sharp s, no-break space
  };
  for (const Case& c : cases) EXPECT_EQ(c.utf8, cp437_to_utf8(c.bytes)) << c.bytes;
}

// Each byte that does not belong to a well-formed sequence becomes one U+FFFD;
// the bytes after it are read afresh.
TEST(CodePage, TextThatIsNotUtf8HasEachBadByteReplaced) {
  constexpr const char* r = "\xef\xbf\xbd";  // U+FFFD
  struct Case {
    std::string bytes;
    std::string utf8;
    std::size_t replaced;
  };
  const Case cases[] = {
      {"", "", 0},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x97", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x97", 0},
      {std::string("a\0b", 3), std::string("a\0b", 3), 0},
      {"caf\xe9", std::string("caf") + r, 1},                       // a Latin-1 byte
      {"\x80\xbf", std::string(r) + r, 2},                          // stray continuation bytes
      {"\xc3", r, 1},                                               // cut short at the end
      {"\xe2\x82x", std::string(r) + r + "x", 2},                    // cut short before a letter
      {"\xc0\xaf", std::string(r) + r, 2},                          // overlong "/"
      {"\xe0\x80\xaf", std::string(r) + r + r, 3},                  // overlong, three bytes
      {"\xed\xa0\x80", std::string(r) + r + r, 3},                  // a surrogate
      {"\xf4\x90\x80\x80", std::string(r) + r + r + r, 4},          // past U+10FFFF
      {"\xf5\xff", std::string(r) + r, 2},                          // never in UTF-8
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", 0},                // U+10FFFF itself
  };
  for (const Case& c : cases) {
    std::size_t replaced = 0;
    EXPECT_EQ(c.utf8, valid_utf8(c.bytes, replaced)) << testing::PrintToString(c.bytes);
    EXPECT_EQ(c.replaced, replaced) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace norax
