// Text helpers shared by the verbs of norax-net: the one error type, CSV
// tables read whole, and numbers read from cells and options.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace norax::tools {

// The one error of norax-net: caught in main, which writes
// "norax-net: MESSAGE" on standard error and exits with status 2.
struct Failure {
  std::string message;
};

// One row of comma-separated cells, blanks around each cell removed.
std::vector<std::string> split_csv(const std::string& line);

// A CSV file read whole: its first row (column names or descriptions) and its
// data rows with their row numbers; blank rows are passed over.
struct CsvTable {
  std::string path;
  std::vector<std::string> names;
  struct Row {
    int number;
    std::vector<std::string> cells;
  };
  std::vector<Row> rows;

  CsvTable(const std::string& file, const char* first_row);

  // "PATH: row N, column NAME", for messages.
  std::string where(const Row& row, const std::string& name) const;
};

// The cells of a row by column name; a column not given reads as empty.
class NamedCells {
 public:
  explicit NamedCells(const CsvTable& table);
  bool has(const std::string& name) const { return m_column.count(name) != 0; }
  std::string get(const CsvTable::Row& row, const std::string& name) const;

 private:
  std::map<std::string, std::size_t> m_column;
};

// A decimal number; empty text reads as 0. `where` names the cell in errors.
double number(const std::string& text, const std::string& where);
// A number times `scale`, rounded to a whole number in 0..4294967295.
std::uint32_t unsigned_field(const std::string& text, double scale, const std::string& where);
// A whole number given as an option value.
long option_number(const std::string& text, const std::string& option);
// A decimal number given as an option value.
double option_real(const std::string& text, const std::string& option);

// Writes `bytes` to `path`, replacing it.
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace norax::tools
