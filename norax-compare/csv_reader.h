// CSV files of finished runs, read a record at a time.
//
// The records are split by the programs' one CSV record reader
// (base/csv_reader.h: RFC 4180, LF or CR LF, quoted commas, doubled quotes and
// line ends, empty lines passed over). The first record names the columns,
// and every later record must have as many fields. Columns are found by name,
// never by position, so a file may gain or reorder columns without breaking
// its readers.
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

#include "base/csv_reader.h"

namespace norax::compare {

class CsvReader {
 public:
  // Opens the file and reads its header row; `display_name` names it in
  // messages. A missing or unreadable file is a file error.
  CsvReader(const std::filesystem::path& path, std::string display_name);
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
    return column < 0 ? std::string_view() : m_records.field(static_cast<std::size_t>(column));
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
  std::int64_t line_number() const { return m_records.line(); }

 private:
  // A file error for the reader's fault, if it stopped on one.
  void check_fault() const;
  [[noreturn]] void fail(const std::string& what) const;

  std::string m_display_name;
  CsvRecordReader m_records;
  std::vector<std::string> m_names;
};

}  // namespace norax::compare
