/*
 * Reads one CSV file of a run, one record at a time, against the names in its header row. The
 * constructor opens the file as a regular file with a size limit per record, and fails on an empty
 * file. column and required_column turn header names into indexes. next() then advances and
 * rejects any record whose field count differs from the header's. number and whole_number parse
 * fields of the current record. Each failure is passed to file_error, prefixed by the file's
 * display name and, for record faults, the line.
 */
#include "csv_reader.h"

#include <cstring>

#include "base/number_fields.h"
#include "base/run_exit.h"
#include "base/run_files.h"

namespace norax::compare {
namespace {

// Opened as the program opens its inputs: a regular file only, so that a
// FIFO or a device at the name fails at once instead of blocking.
std::FILE* open_file(const std::filesystem::path& path, const std::string& display_name) {
  std::uint64_t size_bytes = 0;
  return open_input(path, display_name, size_bytes);
}

// A record longer than any a run writes is an error, read in bounded memory.
CsvOptions bounded() {
  CsvOptions options;
  options.max_record_bytes = k_max_csv_record_bytes;
  return options;
}

}  // namespace

CsvReader::CsvReader(const std::filesystem::path& path, std::string display_name)
    : m_display_name(std::move(display_name)), m_records(open_file(path, m_display_name), bounded()) {
  // A read fault is checked before "empty" is assumed, so a failing read is reported as that
  // fault.
  if (!m_records.next()) {
    check_fault();
    file_error(m_display_name + ": no header row (the file is empty)");
  }
  // Copied because the field views last only until the next record is read.
  for (std::string_view name : m_records.fields()) m_names.emplace_back(name);
}

int CsvReader::column(std::string_view name) const {
  // With duplicate names the first column wins; -1 means absent.
  for (std::size_t i = 0; i < m_names.size(); ++i)
    if (m_names[i] == name) return static_cast<int>(i);
  return -1;
}

int CsvReader::required_column(std::string_view name) const {
  const int index = column(name);
  if (index < 0) file_error(m_display_name + ": no column " + std::string(name) + " in the header row");
  return index;
}

bool CsvReader::next() {
  // End of input returns false only after check_fault, so a fault never ends reading quietly.
  if (!m_records.next()) {
    check_fault();
    return false;
  }
  if (m_records.size() != m_names.size())
    fail(std::to_string(m_records.size()) + " fields, the header row has " + std::to_string(m_names.size()));
  return true;
}

void CsvReader::check_fault() const {
  // A read error is reported by file name alone; other faults, such as an overlong record, go
  // through fail and so carry the line.
  if (m_records.fault() == CsvFault::read_error) file_error(m_display_name + ": " + m_records.fault_text());
  if (m_records.fault() != CsvFault::none) fail(m_records.fault_text());
}

std::optional<double> CsvReader::number(int column) const {
  const std::string_view text = field(column);
  // An empty field is no value, which keeps a missing figure apart from zero.
  if (text.empty()) return std::nullopt;
  double value = 0.0;
  if (!parse_decimal_number(text, value))
    fail("column " + m_names[static_cast<std::size_t>(column)] + ": invalid number: \"" + std::string(text) + "\"");
  return value;
}

std::int64_t CsvReader::whole_number(int column) const {
  const std::string_view text = field(column);
  std::int64_t value = 0;
  if (!parse_whole_number(text, value))
    fail("column " + m_names[static_cast<std::size_t>(column)] + ": invalid whole number: \"" + std::string(text) +
         "\"");
  return value;
}

std::string CsvReader::where() const { return m_display_name + ": line " + std::to_string(m_records.line()); }

void CsvReader::fail(const std::string& what) const { file_error(where() + ": " + what); }

}  // namespace norax::compare
