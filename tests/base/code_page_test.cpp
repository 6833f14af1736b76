#include "base/code_page.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace norax
