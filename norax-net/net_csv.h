// Text helpers shared by the verbs of norax-net: the one error type, CSV
// tables read whole, command-line options, and numbers read from cells and
// options.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace norax::tools {

// The one error of norax-net: caught in main, which writes
// "norax-net: MESSAGE" on standard error and exits with status 2.
struct Failure {
  std::string message;
};

// Every file norax-net reads is opened here: only a regular file (a link to
// one followed); a FIFO, device, socket or directory at the name is an error
// naming the file, and opening one never blocks. The names opened are kept,
// so that no output of the verb replaces one of them (inputs_read()).
std::FILE* open_input_file(const std::string& path);
const std::vector<std::filesystem::path>& inputs_read();

// The bound on a line or record of every text file norax-net reads (base's
// bound on a CSV record): a longer one is an error, never memory without end.
std::size_t max_line_bytes();

// A text file read line by line (LF or CR LF), each line bounded.
class TextLines {
 public:
  explicit TextLines(const std::string& path);
  ~TextLines();
  TextLines(const TextLines&) = delete;
  TextLines& operator=(const TextLines&) = delete;
  // The next line without its line end; false at the end of the file.
  bool next(std::string& line);
  // The number of the line last read, from 1.
  int number() const { return m_number; }

 private:
  std::string m_path;
  std::FILE* m_file;
  int m_number = 0;
};

// Lines for standard error ("norax-net: TEXT"), held until the verb ends: a
// verb that ends normally writes them, one that fails writes its error line
// alone. take_notes() hands them over and empties the list.
void note(const std::string& text);
std::vector<std::string> take_notes();
// A note written as a stream: NoteLine() << path << ": " << rows << " rows\n";
// (a line end at the end is dropped).
class NoteLine {
 public:
  NoteLine() = default;
  ~NoteLine();
  NoteLine(const NoteLine&) = delete;
  NoteLine& operator=(const NoteLine&) = delete;
  template <typename T>
  NoteLine& operator<<(const T& value) {
    m_text << value;
    return *this;
  }

 private:
  std::ostringstream m_text;
};

// What the verb is doing and with which file ("reading links.csv"), for the
// one line that exhausted memory ends it with.
void set_stage(const std::string& stage);
const std::string& stage();

// A message as norax-net writes it on standard error: "norax-net: TEXT" as
// one line, bytes that are not printable written as \xNN, and a message that
// quotes a huge cell cut to a readable length.
std::string message_line(const std::string& text);

// One row of comma-separated cells, blanks around each cell removed (for
// option values such as "1,2,3").
std::vector<std::string> split_csv(const std::string& line);

// A CSV file read row by row, as RFC 4180 has it and as spreadsheets export
// it (split by the programs' one CSV record reader, base/csv_reader.h, with
// its bound on a record): a UTF-8 byte-order mark is dropped, a cell in
// double quotes may hold commas, doubled quotes and line ends, blanks around a
// cell are removed, a line may end in a CR alone, and blank rows are passed
// over. Its first row (column names or descriptions) is read at once; the
// data rows one at a time, each with the line number it starts on. A row of
// more or fewer cells than the first is an error naming both counts.
struct CsvRow {
  int number = 0;
  std::vector<std::string> cells;
};

class CsvRows {
 public:
  using Row = CsvRow;
  CsvRows(const std::string& file, const char* first_row);
  ~CsvRows();
  CsvRows(const CsvRows&) = delete;
  CsvRows& operator=(const CsvRows&) = delete;

  // The next data row; false at the end of the file.
  bool next(Row& row);

  std::string path;
  std::vector<std::string> names;

  // "PATH: row N, column NAME", for messages.
  std::string where(const Row& row, const std::string& name) const;
  // "PATH: row N".
  std::string where(const Row& row) const;

 private:
  bool read_record(Row& row);
  struct Reader;
  std::unique_ptr<Reader> m_reader;
  int m_names_row = 0;
};

// A CSV file read whole: its first row and every data row.
struct CsvTable : CsvRows {
  std::vector<Row> rows;
  CsvTable(const std::string& file, const char* first_row);
};

// The cells of a row by column name, matched without regard to case; a column
// not given reads as empty. Two columns of one name are an error.
class NamedCells {
 public:
  explicit NamedCells(const CsvRows& table);
  bool has(const std::string& name) const { return m_column.count(lower_case(name)) != 0; }
  std::string get(const CsvTable::Row& row, const std::string& name) const;
  // The name as the file writes it (for messages); `name` when not given.
  std::string spelled(const std::string& name) const;

  static std::string lower_case(std::string text);

 private:
  const CsvRows& m_table;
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

// Writes one output whole as a set of its own (base/output_set.h): a new
// file under a temporary name, renamed onto `path` once complete; an output
// that is one of the inputs read is an error before anything is written.
void write_output(const std::string& path, const std::vector<std::uint8_t>& bytes);

// "1 row", "2 rows": a number of rows for messages.
std::string rows_text(long rows);

// The folder part of a path, ending in '/', or "" for a bare file name.
std::string folder_of(const std::string& path);

}  // namespace norax::tools
