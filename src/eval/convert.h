// Small conversions shared across the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace norax {

// The n characters as a decimal number: a blank counts as the digit 0; any
// character other than a digit or a blank gives -999999. 0 for an empty text.
std::int32_t digits_to_integer(std::string_view text);

// A 16-bit value read as unsigned (0 to 65535).
std::int32_t unsigned16(std::int16_t value);

// The four characters packed in a word, most significant byte first.
std::string word_to_characters(std::uint32_t word);

}  // namespace norax
