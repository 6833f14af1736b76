// Numbers of the CSV files and NXLINKS.GEOJSON as text: the shortest text
// that reads back to the same value, in fixed notation (never an exponent,
// which spreadsheets and some readers take for text). A whole number is its
// digits; of several texts as short, the one nearest the value.
#pragma once

#include <cstddef>
#include <string>

namespace norax {

// The most bytes such a text takes: a double's smallest subnormal has 323
// zeros after the point, its largest value 309 digits.
inline constexpr std::size_t k_shortest_text_bytes = 352;

// Writes the text of a finite value at `out`, which has room for
// k_shortest_text_bytes, and returns its end; writes nothing for a value that
// is not finite.
char* shortest_text(char* out, float value);
char* shortest_text(char* out, double value);
// The same text as a string (empty for a value that is not finite).
std::string shortest_text(float value);
std::string shortest_text(double value);

}  // namespace norax
