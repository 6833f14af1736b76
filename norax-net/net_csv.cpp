/*
 * Shared plumbing for the norax-net tools: opening inputs, reading text lines and CSV tables with
 * a header row, looking cells up by column name, parsing arguments and numbers with units, and
 * writing an output. Three file-scope values are shared. The list of opened inputs is handed to
 * OutputSet when writing. The queue of notes is drained by take_notes. The stage text is set
 * before each read or write. CsvRows reads the header in its constructor, and each later next()
 * demands the header's cell count. NamedCells maps case-insensitive names onto that header.
 */
#include "net_csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <sstream>

#include "base/console.h"
#include "base/csv_reader.h"
#include "base/number_fields.h"
#include "base/output_set.h"
#include "base/run_exit.h"
#include "base/run_files.h"

namespace norax::tools {

namespace {

// Only spaces and tabs are trimmed; a cell of blanks alone gives "" because find_first_not_of
// returns npos.
std::string trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  std::size_t e = s.find_last_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// "1,000" or "-12,345.5": digits in groups of three.
bool has_thousands_separators(const std::string& text) {
  // One leading sign is skipped, so "-1,000" is judged on "1,000".
  std::size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  std::size_t point = text.find('.');
  // Only the whole part counts: "-12,345.5" gives "12,345".
  std::string whole = text.substr(start, point == std::string::npos ? std::string::npos : point - start);
  std::size_t comma = whole.find(',');
  // The first group needs one to three digits before its comma.
  if (comma == std::string::npos || comma == 0 || comma > 3) return false;
  // Each comma must be followed by exactly three digits: for "12,345" the comma at 2 passes (345),
  // then at=6 ends the loop; "1,00" fails since at+4 exceeds the size.
  for (std::size_t at = comma; at < whole.size(); at += 4)
    if (whole[at] != ',' || at + 4 > whole.size() ||
        !std::all_of(whole.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                     whole.begin() + static_cast<std::ptrdiff_t>(at) + 4, [](char c) { return c >= '0' && c <= '9'; }))
      return false;
  return std::all_of(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(comma),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::filesystem::path> g_inputs;
std::vector<std::string> g_notes;
std::string g_stage;

// The longest message line written whole; a longer one keeps its start and end.
constexpr std::size_t k_max_message_bytes = 600;

}  // namespace

std::FILE* open_input_file(const std::string& path) {
  set_stage("reading " + path);
  std::uint64_t size = 0;
  std::FILE* file = nullptr;
  try {
    // open_input's RunExit is rethrown as a Failure, so callers here handle one error type.
    file = open_input(path, path, size);
  } catch (const RunExit& exit) {
    throw Failure{exit.message()};
  }
  // Recorded only after the open succeeded; write_output passes this list to OutputSet.
  g_inputs.emplace_back(path);
  return file;
}

const std::vector<std::filesystem::path>& inputs_read() { return g_inputs; }

std::size_t max_line_bytes() { return k_max_csv_record_bytes; }

TextLines::TextLines(const std::string& path) : m_path(path), m_file(open_input_file(path)) {}

TextLines::~TextLines() { std::fclose(m_file); }

bool TextLines::next(std::string& line) {
  line.clear();
  bool any = false;
  for (int c; (c = getc_unlocked(m_file)) != EOF;) {
    any = true;
    if (c == '\n') break;
    // Checked before appending, so a line of exactly max_line_bytes passes and one more byte
    // throws; m_number is not yet incremented, hence the +1.
    if (line.size() == max_line_bytes())
      throw Failure{m_path + ": line " + std::to_string(m_number + 1) + ": longer than " +
                    std::to_string(max_line_bytes()) + " bytes; no line of such a file is that long"};
    line += static_cast<char>(c);
  }
  if (std::ferror(m_file)) throw Failure{m_path + ": cannot read the file"};
  // `any` tells an empty line (a bare newline, returned as "") from end of file; a last line
  // without a newline is still returned.
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++m_number;
  return true;
}

void note(const std::string& text) { g_notes.push_back(text); }

// One trailing newline is dropped, so text ended with a newline yields the same note as text
// without it.
NoteLine::~NoteLine() {
  std::string text = m_text.str();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  note(text);
}

std::vector<std::string> take_notes() {
  std::vector<std::string> notes;
  // The swap leaves the queue empty, so each note is handed out once.
  notes.swap(g_notes);
  return notes;
}

void set_stage(const std::string& stage) { g_stage = stage; }
const std::string& stage() { return g_stage; }

std::string message_line(const std::string& text) { return printable_line("norax-net: " + text, k_max_message_bytes); }

// No quoting: every comma splits and CRs anywhere vanish, so "a, b," gives "a", "b" and "".
std::vector<std::string> split_csv(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (char c : line) {
    if (c == ',') {
      cells.push_back(cell);
      cell.clear();
    } else if (c != '\r') {
      cell += c;
    }
  }
  cells.push_back(cell);
  for (std::string& s : cells) s = trimmed(s);
  return cells;
}

struct CsvRows::Reader {
  explicit Reader(std::FILE* file, CsvOptions options) : records(file, options) {}
  CsvRecordReader records;
};

CsvRows::CsvRows(const std::string& file, const char* first_row) : path(file) {
  std::FILE* opened = open_input_file(path);
  // As spreadsheets export tables: blanks around a cell dropped, a quote inside
  // a bare cell kept as text, and a CR alone ending a line.
  CsvOptions options;
  options.trim_blanks = true;
  options.bare_quotes = true;
  options.cr_ends_line = true;
  options.max_record_bytes = max_line_bytes();
  m_reader = std::make_unique<Reader>(opened, options);
  Row first;
  // Blank records are skipped, so a file of only blank lines counts as empty too.
  if (!read_record(first)) {
    throw Failure{path + ": the file is empty; a row of " + first_row + " was expected"};
  }
  names = std::move(first.cells);
  m_names_row = first.number;
}

CsvRows::~CsvRows() = default;

bool CsvRows::read_record(Row& row) {
  CsvRecordReader& records = m_reader->records;
  // row.number is the reader's line, so messages name the file's line even after skipped blank
  // rows.
  while (records.next()) {
    if (records.blank()) continue;
    row.number = static_cast<int>(records.line());
    row.cells.assign(records.fields().begin(), records.fields().end());
    return true;
  }
  // A read error carries no row number; a format fault names the row where reading stopped.
  if (records.fault() == CsvFault::read_error) throw Failure{path + ": " + records.fault_text()};
  if (records.fault() != CsvFault::none)
    throw Failure{path + ": row " + std::to_string(records.line()) + ": " + records.fault_text()};
  return false;
}

bool CsvRows::next(Row& row) {
  if (!read_record(row)) return false;
  // A row of more or fewer cells than the first is a fault of the file (an
  // unquoted thousands separator, a cut line), never read as if it fitted.
  if (row.cells.size() != names.size())
    throw Failure{path + ": row " + std::to_string(row.number) + ": " + std::to_string(row.cells.size()) +
                  " cells, but row " + std::to_string(m_names_row) + " has " + std::to_string(names.size())};
  return true;
}

CsvTable::CsvTable(const std::string& file, const char* first_row) : CsvRows(file, first_row) {
  // The whole file is loaded here, so a row count mismatch throws from the constructor.
  for (Row row; next(row);) rows.push_back(std::move(row));
}

std::string CsvRows::where(const Row& row, const std::string& name) const {
  return where(row) + ", column " + name;
}

std::string CsvRows::where(const Row& row) const { return path + ": row " + std::to_string(row.number); }

NamedCells::NamedCells(const CsvRows& table) : m_table(table) {
  for (std::size_t c = 0; c < table.names.size(); ++c) {
    std::string name = lower_case(table.names[c]);
    // Empty header cells are left unnamed, so several blank columns are allowed; names differing
    // only in case clash.
    if (name.empty()) continue;
    if (!m_column.emplace(name, c).second)
      throw Failure{table.path + ": row 1: the column \"" + table.names[c] + "\" is given twice"};
  }
}

std::string NamedCells::get(const CsvRow& row, const std::string& name) const {
  auto it = m_column.find(lower_case(name));
  // A missing column or a short row gives "", which number() reads as 0.
  if (it == m_column.end() || it->second >= row.cells.size()) return "";
  return row.cells[it->second];
}

std::string NamedCells::spelled(const std::string& name) const {
  auto it = m_column.find(lower_case(name));
  // The header's own spelling, for messages; an unknown name comes back as given.
  return it == m_column.end() ? name : m_table.names[it->second];
}

std::string NamedCells::lower_case(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

ParsedArguments parse_arguments(const std::vector<std::string>& args, const std::vector<std::string>& flags) {
  ParsedArguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "--" alone or anything not starting with "--" is a file, so {"--crs", "EPSG:3735", "a.csv"}
    // gives one option and the file a.csv.
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      parsed.files.push_back(arg);
      continue;
    }
    std::size_t equals = arg.find('=');
    std::string name = arg.substr(0, equals);
    bool flag = std::find(flags.begin(), flags.end(), name) != flags.end();
    if (equals != std::string::npos) {
      if (flag) throw Failure{name + ": takes no value"};
      parsed.options.emplace_back(name, arg.substr(equals + 1));
    } else if (flag) {
      parsed.options.emplace_back(name, "");
    } else {
      if (i + 1 >= args.size()) throw Failure{name + ": a value is missing"};
      // The next argument is taken as the value even if it starts with "--".
      parsed.options.emplace_back(name, args[++i]);
    }
  }
  return parsed;
}

// Splits on whitespace, drops a lone ";" and one trailing ";" per word: "1 2 3;" gives "1", "2",
// "3".
std::vector<std::string> tntp_words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;)
    if (word != ";") words.push_back(word.back() == ';' ? word.substr(0, word.size() - 1) : word);
  return words;
}

bool is_digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

double number(const std::string& text, const std::string& where) {
  // An empty cell counts as zero, not as an error.
  if (text.empty()) return 0.0;
  std::string plain = text;
  // Commas are removed only when grouped correctly: "1,000" reads 1000, while "1,00" keeps its
  // comma and fails to parse.
  if (has_thousands_separators(text)) plain.erase(std::remove(plain.begin(), plain.end(), ','), plain.end());
  double value = 0.0;
  if (!parse_decimal_number(plain, value)) throw Failure{where + ": \"" + text + "\" is not a number"};
  return value;
}

std::uint32_t unsigned_field(const std::string& text, double scale, const std::string& where) {
  // Scaled, then rounded: "12.5" with scale 100 gives 1250; results outside 0 to 4294967295 throw.
  double value = std::round(number(text, where) * scale);
  if (value < 0 || value > 4294967295.0) throw Failure{where + ": " + text + " is out of range"};
  return static_cast<std::uint32_t>(value);
}

long option_number(const std::string& text, const std::string& option) {
  std::int64_t value = 0;
  // Parsed as 64 bits, then checked against long, whose width differs between platforms.
  if (!parse_whole_number(text, value) || value < std::numeric_limits<long>::min() ||
      value > std::numeric_limits<long>::max())
    throw Failure{option + ": \"" + text + "\" is not a whole number"};
  return value;
}

double option_real(const std::string& text, const std::string& option) {
  double value = 0.0;
  if (!parse_decimal_number(text, value))
    throw Failure{option + ": \"" + text + "\" is not a number"};
  return value;
}

namespace {

struct Unit {
  const char* name;
  double factor;
};

constexpr Unit k_length_units[] = {
    {"miles", 1.0},          {"mile", 1.0},         {"mi", 1.0},
    {"feet", 1.0 / 5280.0},  {"foot", 1.0 / 5280.0}, {"ft", 1.0 / 5280.0},
    {"km", 1.0 / 1.609344},  {"kilometers", 1.0 / 1.609344}, {"kilometres", 1.0 / 1.609344},
    {"kilometer", 1.0 / 1.609344}, {"kilometre", 1.0 / 1.609344},
    {"meters", 1.0 / 1609.344}, {"metres", 1.0 / 1609.344}, {"meter", 1.0 / 1609.344},
    {"metre", 1.0 / 1609.344}, {"m", 1.0 / 1609.344},
};

constexpr Unit k_speed_units[] = {
    {"mph", 1.0}, {"mi/h", 1.0}, {"kmh", 1.0 / 1.609344}, {"km/h", 1.0 / 1.609344}, {"kph", 1.0 / 1.609344},
};

// The name is trimmed and lower-cased before matching; an unknown unit yields 0, which callers can
// test for. Factors are miles or mph per unit: "ft" gives 1/5280.
template <std::size_t N>
double unit_factor(const Unit (&units)[N], const std::string& name) {
  std::string key = NamedCells::lower_case(trimmed(name));
  for (const Unit& unit : units)
    if (key == unit.name) return unit.factor;
  return 0.0;
}

}  // namespace

double miles_per(const std::string& unit) { return unit_factor(k_length_units, unit); }
double mph_per(const std::string& unit) { return unit_factor(k_speed_units, unit); }

// Exact double comparison works because the factor came from the same table; any other value falls
// back to "miles".
std::string length_unit_name(double miles_per_unit) {
  for (const char* name : {"miles", "feet", "km", "meters"})
    if (miles_per(name) == miles_per_unit) return name;
  return "miles";
}

void write_output(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // OutputSet is given every input read so far before the write; nothing is final until commit.
  OutputSet outputs(inputs_read());
  set_stage("writing " + path);
  outputs.write(path, path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  outputs.commit();
}

// "1 row", otherwise "N rows", including "0 rows".
std::string rows_text(long rows) { return std::to_string(rows) + (rows == 1 ? " row" : " rows"); }

std::string folder_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  // The trailing slash is kept: "data/net.csv" gives "data/", a bare name gives "".
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace norax::tools
