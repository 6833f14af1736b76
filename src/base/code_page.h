// Text of the run's files as Unicode: label and screenline-name files are
// bytes in code page 437 (the report copies them through unchanged); HTML and
// CSV outputs carry them as UTF-8, each byte above 127 as the character the
// report shows for it.
#pragma once

#include <string>
#include <string_view>

namespace norax {

// The UTF-8 of code-page-437 text; bytes below 128 stay as they are.
std::string cp437_to_utf8(std::string_view text);

}  // namespace norax
