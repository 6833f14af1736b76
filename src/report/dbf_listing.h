// The listing of a dBASE table's header in the report.
#pragma once

#include <cstdint>
#include <string>

#include "base/report.h"
#include "input/dbf_reader.h"

namespace norax {

// The 8-character version name of a version byte: "dBASEII " for 1,
// "dBASEIII" for 2, "dBASEIV " for 3, and 8 blanks for any other byte.
std::string dbf_version_name(std::uint8_t version);

// The year printed for the year byte: the byte plus 1900 above 99, the byte
// itself otherwise.
int dbf_listed_year(std::uint8_t year_byte);

// Writes the header listing to the report: version (the first line starts with
// a form feed in column 1), date, record count, header and record lengths, and
// one line per column. The page-header counters are left alone.
void list_dbf_header(const DbfHeader& header, Report& report);

}  // namespace norax
