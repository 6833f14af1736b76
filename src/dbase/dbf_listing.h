// The dBASE table's header as the program sees it, the console prompt that
// finds the table, and the header listing in the report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "run/console.h"
#include "run/report.h"

namespace norax {

// One column of the table, from its field descriptor.
struct DbfColumn {
  std::string name;   // the 11 name bytes as stored, NUL padding included
  char type = ' ';    // "N", "C", ...
  int width = 0;      // bytes in a record, 0..255
  int decimals = 0;   // taken only for type "N"; 0 for every other type
};

// The parts of the file header that the program uses, and the columns.
struct DbfHeader {
  std::uint8_t version = 0;
  std::uint8_t year = 0;   // years since 1900
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::uint32_t record_count = 0;   // listed only; records are read to the end of the file
  std::uint16_t header_length = 0;  // H: the first record starts at this offset
  std::uint16_t record_length = 0;  // R: deletion flag and column values
  std::vector<DbfColumn> columns;
};

// An open dBASE table, positioned at its first byte.
struct DbfFile {
  std::string name;  // the name as opened, for messages
  std::ifstream stream;
};

// The name a table is opened by: NUL bytes turned into blanks, trailing blanks
// dropped.
std::string dbf_name_as_opened(std::string_view file_name);

// Opens the table `file_name` (80 characters, blank padded) in `dir`. While no
// such file exists, asks on the console whether to give another name: "N" or
// "n" ends the run with "VEVARO Abnormal Completion"; any other answer asks for
// the new name, which replaces `file_name` (its first 80 characters, blank
// padded). The end of the console input, or a file that exists but cannot be
// read, is a file-layer error.
DbfFile OpenDbfFile(const std::filesystem::path& dir, std::string& file_name, const Console& console);

// The 8-character version name of a version byte: "dBASEII " for 1,
// "dBASEIII" for 2, "dBASEIV " for 3, and 8 blanks for any other byte.
std::string dbf_version_name(std::uint8_t version);

// The year printed for the year byte: the byte plus 1900 above 99, the byte
// itself otherwise.
int dbf_listed_year(std::uint8_t year_byte);

// Writes the header listing to the report: version (the first line starts with
// a form feed in column 1), date, record count, header and record lengths, and
// one line per column. The page-header counters are left alone.
void ListDbfHeader(const DbfHeader& header, Report& report);

}  // namespace norax
