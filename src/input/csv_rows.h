// The rows of a CSV table beside the network whose columns are found by the
// names of its header row (NXCOUNTS.CSV, NXSPEEDS.CSV, NXPERIODMAP.CSV,
// NXHPMS.CSV, the geography of NXLINKMAP.CSV): split by the one CSV record reader, each row
// of as many cells as the header, errors naming the file and the line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/csv_reader.h"

namespace norax {

class CsvRows {
 public:
  // Over text in memory, which must outlive the rows.
  CsvRows(std::string_view contents, std::string display_name);
  // Over the file `path`, read as it goes.
  CsvRows(const std::filesystem::path& path, std::string display_name);

  // The index of the column `name`; a file-layer error when the header has
  // none and `required`, else none.
  std::optional<std::size_t> column(std::string_view name, bool required);
  // Moves to the next row; false at the end.
  bool next();
  std::string_view cell(std::size_t column) const { return m_records->field(column); }
  // Ends the run with "FILE: line N: what", or with rows named (name_rows())
  // "FILE: row R (line N): what".
  [[noreturn]] void fail(const std::string& what) const;
  // Names the data row beside the line in the wording of a fault in a row:
  // for a file whose rows other files and messages refer to by number.
  void name_rows() { m_rows_named = true; }
  // The data rows read so far: the current row's number, from 1.
  std::int64_t row() const { return m_row; }
  const std::string& name() const { return m_name; }
  // The line of the file the current row ends on.
  std::int64_t line() const { return static_cast<std::int64_t>(m_records->line()); }

  // A node number of the network in `column` (a whole number 1..65535).
  std::int32_t node(std::size_t column, std::string_view what);
  // A decimal number, finite; none for an empty cell.
  std::optional<double> number(std::size_t column, std::string_view what);

 private:
  void read_header();
  void check_fault() const;

  std::unique_ptr<CsvRecordReader> m_records;
  std::string m_name;
  std::vector<std::string> m_header;
  std::int64_t m_row = 0;
  bool m_rows_named = false;
};

}  // namespace norax
