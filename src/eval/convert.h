// The number in a header text field, as the group factors read it.
#pragma once

#include <cstdint>
#include <string_view>

namespace norax {

// The n characters as a decimal number: a blank counts as the digit 0; any
// character other than a digit or a blank gives -999999. 0 for an empty text.
std::int32_t digits_to_integer(std::string_view text);

}  // namespace norax
