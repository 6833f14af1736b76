// Text from outside the program (run names, node ids, labels) made fit for
// a file that says it is UTF-8.
//
// Each byte that does not belong to a well-formed UTF-8 sequence (RFC 3629:
// no overlong forms, no surrogates, nothing past U+10FFFF) is replaced by
// U+FFFD, and so is each control character (U+0000-U+001F, U+007F and
// U+0080-U+009F): an escape sequence or a line end never reaches a file, a
// terminal or a page raw. Every other character is kept as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace norax {

// The UTF-8 of U+FFFD, the replacement character.
inline constexpr std::string_view k_replacement_character = "\xEF\xBF\xBD";

// Appends `text` to `out` with the replacements above; returns how many bytes
// (or control characters) were replaced.
std::size_t append_clean_utf8(std::string& out, std::string_view text);

}  // namespace norax
