/*
 * Wraps a CsvRecordReader over a file or over text in memory. The header row is read at
 * construction, and every later row is checked against its width. Whenever the reader stops, its
 * split fault is checked first, so a broken record reports its own problem rather than looking
 * like the end of the file. Every failure ends the run through file_error with the display name
 * and a line number.
 */
#include "input/csv_rows.h"

#include "base/number_fields.h"
#include "base/run_exit.h"
#include "base/run_files.h"
#include "base/text_file.h"
#include "input/network_format.h"

namespace norax {
namespace {

// Both constructors share these options: cells trimmed of blanks, and records bounded by
// k_max_text_line_bytes.
CsvOptions row_options() {
  CsvOptions options;
  options.trim_blanks = true;
  options.max_record_bytes = k_max_text_line_bytes;
  return options;
}

}  // namespace

CsvRows::CsvRows(std::string_view contents, std::string display_name)
    : m_records(std::make_unique<CsvRecordReader>(contents, row_options())), m_name(std::move(display_name)) {
  read_header();
}

CsvRows::CsvRows(const std::filesystem::path& path, std::string display_name) : m_name(std::move(display_name)) {
  // The size that open_input reports is not used here.
  std::uint64_t size_bytes = 0;
  m_records = std::make_unique<CsvRecordReader>(open_input(path, m_name, size_bytes), row_options());
  read_header();
}

void CsvRows::fail(const std::string& what) const {
  const std::string line = std::to_string(m_records->line());
  file_error(m_name + ": " + (m_rows_named ? "row " + std::to_string(m_row) + " (line " + line + ")" : "line " + line) +
             ": " + what);
}

// A fault of the splitting concerns the line, whose row may not be one.
void CsvRows::check_fault() const {
  // A read error is reported without a line number; any other fault gives the line where the
  // reader stopped.
  if (m_records->fault() == CsvFault::read_error) file_error(m_name + ": " + m_records->fault_text());
  if (m_records->fault() != CsvFault::none)
    file_error(m_name + ": line " + std::to_string(m_records->line()) + ": " + m_records->fault_text());
}

void CsvRows::read_header() {
  if (!m_records->next()) {
    check_fault();
    // With no first record, a reader fault is reported ahead of the empty-file message.
    file_error(m_name + ": the file is empty; a header row naming the columns expected");
  }
  for (std::size_t c = 0; c < m_records->size(); ++c) m_header.emplace_back(m_records->field(c));
}

std::optional<std::size_t> CsvRows::column(std::string_view name, bool required) {
  // The first header cell equal to the name wins, with case respected; a duplicate name hides the
  // later column.
  for (std::size_t c = 0; c < m_header.size(); ++c)
    if (m_header[c] == name) return c;
  if (required) file_error(m_name + ": line 1: no column named \"" + std::string(name) + "\"");
  return std::nullopt;
}

bool CsvRows::next() {
  if (!m_records->next()) {
    check_fault();
    return false;
  }
  // The row is counted before the width check so that the error names this row.
  ++m_row;
  if (m_records->size() != m_header.size())
    fail(std::to_string(m_records->size()) + " cells, " + std::to_string(m_header.size()) +
         " expected as in the header row");
  return true;
}

// Read in place: a file of millions of rows costs no copy of a cell.
std::int32_t CsvRows::node(std::size_t column, std::string_view what) {
  const std::string_view text = cell(column);
  std::int32_t node = 0;
  // Only plain digits, at most nine, are accepted before parsing, so signs, blanks and decimals
  // all fail; nine digits keep the parse within 32 bits. The value must then lie from 1 to
  // k_max_node_number, so with 65535 both "0" and "070000" fail.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos ||
      !parse_whole_number(text, node) || node < 1 || node > network_format::k_max_node_number)
    fail(std::string(what) + " \"" + std::string(text) + "\" is not a node number of a network (1 to " +
         std::to_string(network_format::k_max_node_number) + ")");
  return node;
}

std::optional<double> CsvRows::number(std::size_t column, std::string_view what) {
  const std::string_view text = cell(column);
  // An empty cell, after trimming, gives no value rather than zero.
  if (text.empty()) return std::nullopt;
  double value = 0.0;
  if (!parse_decimal_number(text, value)) fail(std::string(what) + " \"" + std::string(text) + "\" is not a number");
  return value;
}

}  // namespace norax
