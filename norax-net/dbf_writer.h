// Writer of dBASE III tables, laid out as the program's dBASE reader reads them
// (dbase/dbf_reader.h). Shared by norax-net and the tests; it also has named
// ways to make the odd files the reader must cope with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace norax::tools {

struct DbfColumnSpec {
  std::string name;   // up to 11 bytes, NUL padded in the file
  char type = 'N';    // "N" values are right-aligned, every other type left-aligned
  int width = 0;      // 0..255
  int decimals = 0;   // 0..255
};

// An empty text when the columns and rows make a table; otherwise what is
// wrong, e.g. "row 3: value \"123456\" is wider than column ANODE (5)".
std::string check_dbf_table(const std::vector<DbfColumnSpec>& columns, const std::vector<std::vector<std::string>>& rows);

class DbfTableBuilder {
 public:
  explicit DbfTableBuilder(std::vector<DbfColumnSpec> columns);

  DbfTableBuilder& version(std::uint8_t byte);
  // Year since 1900, month, day.
  DbfTableBuilder& date(std::uint8_t year, std::uint8_t month, std::uint8_t day);

  // A record of text values, one per column, each aligned in its width (cut
  // when too wide); the deletion flag is " ", or "*" for a deleted record.
  DbfTableBuilder& row(const std::vector<std::string>& values);
  DbfTableBuilder& deleted_row(const std::vector<std::string>& values);
  // A record whose bytes after the deletion flag are given as they stand.
  DbfTableBuilder& raw_row(const std::string& bytes, char deletion_flag = ' ');

  // Ways to make odd files.
  // The 11 name bytes of a column as they stand, e.g. "ANODE\0X\0\0\0\0".
  DbfTableBuilder& raw_name(std::size_t column_index, const std::string& bytes);
  // Bytes after the header terminator, counted in H.
  DbfTableBuilder& after_terminator(const std::string& bytes);
  DbfTableBuilder& set_record_count(std::uint32_t count);
  DbfTableBuilder& set_header_length(std::uint16_t length);
  DbfTableBuilder& set_record_length(std::uint16_t length);
  // Leaves out the end-of-file byte 0x1A.
  DbfTableBuilder& without_end_byte();
  DbfTableBuilder& cut_to(std::size_t bytes);

  // H and R as the columns give them: 32 + 32 x columns + 1 (+ bytes after the
  // terminator), and 1 + the sum of the widths.
  std::uint16_t header_length() const;
  std::uint16_t record_length() const;

  std::vector<std::uint8_t> bytes() const;
  void write(const std::filesystem::path& path) const;

 private:
  std::vector<DbfColumnSpec> m_columns;
  std::vector<std::string> m_raw_names;  // empty: the name NUL padded
  std::vector<std::string> m_records;    // each R bytes, deletion flag first
  std::string m_after_terminator;
  std::uint8_t m_version = 3;
  std::uint8_t m_date[3] = {90, 1, 1};
  std::int64_t m_record_count = -1;   // -1: the number of records
  std::int32_t m_header_length = -1;  // -1: as the columns give it
  std::int32_t m_record_length = -1;
  bool m_end_byte = true;
  std::size_t m_cut = SIZE_MAX;
};

// A whole table from a list of columns and rows of text values; check the
// input with check_dbf_table first.
std::vector<std::uint8_t> build_dbf_table(const std::vector<DbfColumnSpec>& columns,
                                          const std::vector<std::vector<std::string>>& rows);

}  // namespace norax::tools
