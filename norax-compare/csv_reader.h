// CSV files of finished runs, read a record at a time.
//
// Records follow RFC 4180: fields separated by commas, a field in double
// quotes may hold commas, doubled quotes and line ends; lines end in LF or CR
// LF. The first record names the columns, and every later record must have as
// many fields. Columns are found by name, never by position, so a file may
// gain or reorder columns without breaking its readers. The file is read in
// large blocks and a record's fields point into the block, so a file of
// millions of records costs no allocation per record.
//
// Every error ends the comparison with a file error naming the file, the line
// and, for a value, the column.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norax::compare {

class CsvReader {
 public:
  // Opens the file and reads its header row; `display_name` names it in
  // messages. A missing or unreadable file is a file error.
  CsvReader(const std::filesystem::path& path, std::string display_name);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  const std::vector<std::string>& names() const { return m_names; }
  // The index of a column, or -1 when the header has no such column.
  int column(std::string_view name) const;
  // The index of a column the file must have; a file error naming the file
  // and the column otherwise.
  int required_column(std::string_view name) const;

  // Moves to the next record; false at the end of the file. Empty lines are
  // passed over.
  bool next();
  // A field of the current record; empty for a column index of -1.
  std::string_view field(int column) const {
    return column < 0 ? std::string_view() : m_fields[static_cast<std::size_t>(column)];
  }
  // A number field: nothing when empty, a file error when it does not read
  // whole as a decimal number.
  std::optional<double> number(int column) const;
  // A whole-number field, required.
  std::int64_t whole_number(int column) const;

  // "FILE: line N" of the current record, for messages.
  std::string where() const;
  const std::string& name() const { return m_display_name; }
  // Line on which the current record starts.
  std::int64_t line_number() const { return m_record_line; }

 private:
  // Splits the next record into m_fields; false at the end of the file.
  bool read_record();
  // Makes at least one more byte available after m_pos; false at the end.
  bool fill();
  [[noreturn]] void fail(const std::string& what) const;

  std::FILE* m_file = nullptr;
  std::string m_display_name;
  std::vector<char> m_buffer;
  std::size_t m_pos = 0;  // next unread byte of m_buffer
  std::size_t m_end = 0;  // end of the bytes read into m_buffer
  bool m_eof = false;
  std::int64_t m_line = 1;         // line of the next unread byte
  std::int64_t m_record_line = 0;  // line of the current record
  std::vector<std::string> m_names;
  std::vector<std::string_view> m_fields;
  std::string m_unquoted;  // the text of a record with quoted fields
};

}  // namespace norax::compare
