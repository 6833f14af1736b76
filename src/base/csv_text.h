// The fields of the CSV files the programs write (RFC 4180): a text quoted
// when it must be, a number as the shortest decimal that reads back to it
// (base/shortest_text.h), an undefined number as an empty field.
#pragma once

#include <string>
#include <string_view>

namespace norax {

// One CSV field of UTF-8 text, quoted when it holds a comma, a double quote,
// a line end or a leading or trailing blank. Text from the run's input files
// (labels, screenline names) is in the report's code page and goes through
// cp437_to_utf8 first; original ids and names given on a command line are
// UTF-8 already.
std::string csv_field(std::string_view text);
// The same, appended to `out`.
void append_csv_field(std::string& out, std::string_view text);

// Shortest round-trip text of a value; empty when not finite.
std::string csv_number(double value);
std::string csv_number(float value);
// The same text appended to `line`, for writers of millions of rows.
void append_csv_number(std::string& line, double value);
void append_csv_number(std::string& line, float value);

}  // namespace norax
