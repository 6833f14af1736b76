// Differences of numbers read from text, written without float artefacts:
// the difference columns of norax-compare's CSV files and the differences its
// page shows.
//
// The runs write every number as the shortest decimal that reads back, so
// 1208808 less 967049.7 is 241758.3 exactly; in binary floating point it
// comes out as 241758.30000000005. A difference has no more decimals than the
// longer of its two operands, so it is written rounded to those decimals.
#pragma once

#include <string>
#include <string_view>

namespace norax {

// Decimals shown by a number's text: "967049.7" 1, "12" 0, "2.5e-3" 4. An
// exponent far beyond a double's range counts as that range (at most 1100).
int decimals_of(std::string_view text);

// `value`, a difference of operands with at most `decimals` decimals, in
// plain notation without trailing zeros (a negative sign only on a value that
// is not zero); empty when not finite. A value too large, or with too many
// decimals, for the rounding to undo the error of the subtraction is written
// as its shortest text.
std::string difference_text(double value, int decimals);
// The same text appended to `line`.
void append_difference(std::string& line, double value, int decimals);

}  // namespace norax
