// Numbers read from text: one parser for each kind of field the programs
// read. Each says only whether the text is a number of its kind; the caller
// words the error, naming the file, the line and the field.
//
// Fixed-column fields of the run's input files (the report's own files, the
// network's text, the dBASE table):
//   parse_int_field   a whole number; blanks anywhere are ignored, an
//                     all-blank field reads 0, a leading + or - is allowed
//   parse_real_field  as above, with a decimal point and an exponent (E or D)
//   digits_to_integer the digit text of the loaded network's header
// Cells of CSV files, words of free-form records and command-line values,
// the whole text and nothing else (no blanks):
//   parse_whole_number   an optional + or -, then decimal digits
//   parse_decimal_number an optional + or -, digits with an optional point,
//                        an optional exponent; finite (no "inf", "nan" or
//                        hexadecimal, nothing out of a double's range)
#pragma once

#include <cstdint>
#include <string_view>

namespace norax {

bool parse_int_field(std::string_view text, std::int32_t& value);
bool parse_real_field(std::string_view text, float& value);

// Eight characters or so of digits, a blank counting as a 0 digit; -999999 for
// a text holding any other character; capped at 999999999.
std::int32_t digits_to_integer(std::string_view text);

// True with the value for a number of the kind; false, `value` unchanged,
// for any other text (a whole number beyond the type's range included).
bool parse_whole_number(std::string_view text, std::int64_t& value);
bool parse_whole_number(std::string_view text, std::int32_t& value);
bool parse_whole_number(std::string_view text, std::uint64_t& value);  // no "-"
bool parse_decimal_number(std::string_view text, double& value);

}  // namespace norax
