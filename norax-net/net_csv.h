// Text helpers shared by the verbs of norax-net: the one error type, CSV
// tables read whole, command-line options, and numbers read from cells and
// options.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace norax::tools {

// The one error of norax-net: caught in main, which writes
// "norax-net: MESSAGE" on standard error and exits with status 2.
struct Failure {
  std::string message;
};

// One row of comma-separated cells, blanks around each cell removed (for
// option values such as "1,2,3").
std::vector<std::string> split_csv(const std::string& line);

// A CSV file read whole, as RFC 4180 has it and as spreadsheets export it
// (split by the programs' one CSV record reader, base/csv_reader.h): a UTF-8
// byte-order mark is dropped, a cell in double quotes may hold commas, doubled
// quotes and line ends, blanks around a cell are removed, a line may end in a
// CR alone, and blank rows are passed over. Its first row (column names or descriptions) and its
// data rows, each with the line number it starts on.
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
  // "PATH: row N".
  std::string where(const Row& row) const;
};

// The cells of a row by column name, matched without regard to case; a column
// not given reads as empty. Two columns of one name are an error.
class NamedCells {
 public:
  explicit NamedCells(const CsvTable& table);
  bool has(const std::string& name) const { return m_column.count(lower_case(name)) != 0; }
  std::string get(const CsvTable::Row& row, const std::string& name) const;
  // The name as the file writes it (for messages); `name` when not given.
  std::string spelled(const std::string& name) const;

  static std::string lower_case(std::string text);

 private:
  const CsvTable& m_table;
  std::map<std::string, std::size_t> m_column;
};

// Command-line arguments split into file names and options. An option is
// "--name value" or "--name=value", before, between or after the file names;
// a name in `flags` takes no value.
struct ParsedArguments {
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::string>> options;  // in the order given
};
ParsedArguments parse_arguments(const std::vector<std::string>& args, const std::vector<std::string>& flags);

// The words of a line of a TNTP file (blank- or tab-separated, a ";" at the
// end of a word or alone dropped).
std::vector<std::string> tntp_words(const std::string& line);
// Text of decimal digits only (not empty).
bool is_digits(const std::string& text);

// A decimal number; empty text reads as 0. `where` names the cell in errors.
// Thousands separators inside a quoted cell ("1,000") are allowed.
double number(const std::string& text, const std::string& where);
// A number times `scale`, rounded to a whole number in 0..4294967295.
std::uint32_t unsigned_field(const std::string& text, double scale, const std::string& where);
// A whole number given as an option value.
long option_number(const std::string& text, const std::string& option);
// A decimal number given as an option value.
double option_real(const std::string& text, const std::string& option);

// Units of length and speed by name, as options and GMNS config.csv write
// them (miles, feet, km, meters; mph, kmh, and the usual other spellings):
// miles per unit and miles per hour per unit, 0 for a name not known.
double miles_per(const std::string& unit);
double mph_per(const std::string& unit);
// The plain name of a length unit ("miles", "feet", "km", "meters").
std::string length_unit_name(double miles_per_unit);

// Writes `bytes` to `path`, replacing it.
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
void write_file(const std::string& path, const std::string& text);

// Writes the file `name` with `text` beside the network at `network_path`,
// or, when `write` is false, removes such a file left by an earlier build,
// since it would describe another network, and says so on standard error.
void write_beside(const std::string& network_path, const char* name, bool write, const std::string& text);

// "1 row", "2 rows": a number of rows for messages.
std::string rows_text(long rows);

// The folder part of a path, ending in '/', or "" for a bare file name.
std::string folder_of(const std::string& path);

}  // namespace norax::tools
