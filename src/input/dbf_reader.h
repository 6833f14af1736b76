// Reader of the dBASE table of auxiliary link data (a .DBF file in the
// dBASE III layout), and the dBASE link table it leaves behind.
//
// Layout, offsets from 0, integers little-endian:
//
//   file header, 32 bytes:
//     0      version byte                    (listed only)
//     1..3   year since 1900, month, day     (listed only)
//     4      record count, 4 bytes unsigned  (listed only; records are read to the end of the file)
//     8      header length H, 2 bytes        (the first record starts at offset H)
//     10     record length R, 2 bytes
//   field descriptor k = 1 .. (H - 2) / 32, 32 bytes at offset 32k:
//     0      name, 11 bytes, NUL padded
//     11     type character ("N", "C", ...)
//     16     width in bytes
//     17     decimal count (taken for type "N" only)
//   header terminator 0x0D, then the records, R bytes each:
//     0      deletion flag (" " or "*"; the reader does not look at it)
//     1..    the column values as text, in descriptor order
//   an optional end-of-file byte 0x1A.
//
// A descriptor cut short by the end of the header reads the missing bytes as
// NUL: a header with one byte after its terminator gives an extra descriptor
// made of those two bytes, which matches no column name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "input/profile.h"

namespace norax {

namespace dbf_format {
inline constexpr int k_file_header_bytes = 32;
inline constexpr int k_descriptor_bytes = 32;
inline constexpr int k_terminator_bytes = 1;
inline constexpr int k_version_offset = 0;
inline constexpr int k_date_offset = 1;  // year, month, day
inline constexpr int k_record_count_offset = 4;
inline constexpr int k_header_length_offset = 8;
inline constexpr int k_record_length_offset = 10;
inline constexpr int k_name_bytes = 11;
inline constexpr int k_type_offset = 11;
inline constexpr int k_width_offset = 16;
inline constexpr int k_decimals_offset = 17;
inline constexpr int k_deletion_flag_bytes = 1;
inline constexpr std::uint8_t k_terminator = 0x0D;
inline constexpr std::uint8_t k_end_of_file = 0x1A;
}  // namespace dbf_format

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
DbfFile open_dbf_file(const std::filesystem::path& dir, std::string& file_name, const Console& console);

// One entry of the dBASE link table: one directed link.
struct DbfLink {
  std::int32_t a_node = 0;
  std::int32_t b_node = 0;
  std::int32_t construction_code = 0;  // 0 when the table has no construction-code column
  std::int32_t screenline = 0;         // 0 when no screenline column is named
  std::int32_t group_value = 0;        // 0 when no screenline column is named
  std::int32_t zone = 0;               // 0 when no zone column is named
};

// One entry per distinct directed link, ascending by A-node, then B-node.
struct DbfLinkTable {
  std::vector<DbfLink> links;
  std::int32_t count() const { return static_cast<std::int32_t>(links.size()); }
};

// Reads the header of the table open in `file` (named `file_name` in
// messages). A file shorter than 32 bytes or than H, or an H below 32, is a
// file-layer error.
DbfHeader read_dbf_header(std::istream& file, std::string_view file_name);

// Reads every record of the table open in `file`, just past its `header`, and
// returns the sorted, merged link table, with the column names of `settings`.
//
// Columns are found by their 11-byte names, blanks of the profile's names
// standing for NUL bytes. A-node, B-node and sequence columns are required; the
// construction-code, screenline, zone and one-way columns are not used when
// their names begin with "NONE" or "none"; with a screenline column the group
// column is required too. A required column that is missing writes
// " ***CRITICAL*** FIELD NAME > " + name + " -- NOT FOUND ON THE DBF FILE" to
// the console and ends the run with " NORAX Abnormal Completion".
//
// Records with A-node 0 are skipped; a record gives the entry (A, B) and, unless
// its one-way code is "R" or "F", also (B, A). Entries of the same link are
// merged in the order of their sequence values: per column, the first non-zero
// value wins. Entries sort by (A-node, B-node, |sequence|) with the table's
// own Shell sort, so ties resolve in its order. A value that is not a whole
// number, or a column read that ends past the record length, is a file-layer
// error.
DbfLinkTable read_dbf_link_table(DbfFile& file, const DbfHeader& header, const RunSettings& settings,
                              const Console& console);

}  // namespace norax
