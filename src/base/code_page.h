// Text of the run's files as Unicode: label and screenline-name files are
// bytes in code page 437 (the report copies them through unchanged); HTML and
// CSV outputs carry them as UTF-8, each byte above 127 as the character the
// report shows for it. Text that says it is UTF-8 (the original ids of
// NXNODEMAP.CSV) is written as it is when it is, and made so when not.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace norax {

// The UTF-8 of code-page-437 text; bytes below 128 stay as they are.
std::string cp437_to_utf8(std::string_view text);

// `text` with each byte that is not part of a well-formed UTF-8 sequence
// (a stray continuation byte, a sequence cut short, an overlong form, a
// surrogate, a code point past U+10FFFF) written as U+FFFD; `replaced` grows
// by the number of bytes so written. Valid UTF-8 comes back unchanged.
std::string valid_utf8(std::string_view text, std::size_t& replaced);

}  // namespace norax
