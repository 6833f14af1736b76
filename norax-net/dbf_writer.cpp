/*
 * Builds dBASE III tables as bytes in memory and writes them to disk. check_dbf_table checks
 * columns and rows up front and returns the first problem as text. DbfTableBuilder collects the
 * columns, the records (each a deletion flag followed by fixed-width text) and optional overrides
 * of header fields. bytes() then lays out the file header, one descriptor per column, the
 * terminator, any extra bytes, the records and the end byte. An override left at -1 or SIZE_MAX is
 * derived from the contents, so a plain builder gives a consistent file and each override makes
 * one field disagree.
 */
#include "dbf_writer.h"

#include <fstream>
#include <stdexcept>

#include "input/dbf_reader.h"

namespace norax::tools {
namespace {

namespace f = dbf_format;

// The largest value a single header byte holds; a column's width and decimals are each stored in
// one byte.
constexpr int k_max_byte = 255;

// Stores little-endian, low byte first, keeping only the low 16 bits of `value`: 0x1234 is stored
// as 0x34, 0x12.
void store_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Stores four bytes little-endian as two 16-bit halves, the low half at `at` and the high half at
// `at + 2`.
void store_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  store_u16(out, at, value);
  store_u16(out, at + 2, value >> 16);
}

// Returns exactly `width` bytes. A longer value keeps its first `width` bytes; a shorter one is
// padded with spaces on the left for type 'N' and on the right otherwise. For example, "42" in an
// N column of width 5 becomes "   42", and in a C column "42   ".
std::string aligned(const std::string& value, const DbfColumnSpec& column) {
  const std::size_t width = static_cast<std::size_t>(column.width);
  if (value.size() >= width) return value.substr(0, width);
  const std::string pad(width - value.size(), ' ');
  return column.type == 'N' ? pad + value : value + pad;
}

}  // namespace

// The checks run in order (columns, record length, header length, then each row) and the first
// failure is returned. The record length starts from the deletion-flag bytes and adds each width,
// as record_length() derives it.
std::string check_dbf_table(const std::vector<DbfColumnSpec>& columns, const std::vector<std::vector<std::string>>& rows) {
  if (columns.empty()) return "a table needs at least one column";
  int record_bytes = f::k_deletion_flag_bytes;
  for (const DbfColumnSpec& column : columns) {
    if (column.name.empty() || column.name.size() > static_cast<std::size_t>(f::k_name_bytes))
      return "column name \"" + column.name + "\" must have 1 to 11 characters";
    if (column.width < 0 || column.width > k_max_byte)
      return "column " + column.name + ": width " + std::to_string(column.width) + " is outside 0..255";
    if (column.decimals < 0 || column.decimals > k_max_byte)
      return "column " + column.name + ": decimals " + std::to_string(column.decimals) + " is outside 0..255";
    record_bytes += column.width;
  }
  // bytes() stores the record length in a 16-bit field, so a larger sum could not be written.
  if (record_bytes > UINT16_MAX) return "records of " + std::to_string(record_bytes) + " bytes do not fit in 16 bits";
  // This is the header with no bytes after the terminator. With the 32-byte header and descriptors
  // and a 1-byte terminator, 2046 columns fit (65505 bytes) and 2047 columns do not (65537 bytes).
  if (f::k_file_header_bytes + f::k_descriptor_bytes * columns.size() + f::k_terminator_bytes > UINT16_MAX)
    return "a header of " + std::to_string(columns.size()) + " columns does not fit in 16 bits";
  // Rows are numbered from 1 in the messages. A value's width is its byte count, so each byte of a
  // multibyte UTF-8 character counts.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string where = "row " + std::to_string(r + 1) + ": ";
    if (rows[r].size() != columns.size())
      return where + std::to_string(rows[r].size()) + " values for " + std::to_string(columns.size()) + " columns";
    for (std::size_t c = 0; c < columns.size(); ++c)
      if (rows[r][c].size() > static_cast<std::size_t>(columns[c].width))
        return where + "value \"" + rows[r][c] + "\" is wider than column " + columns[c].name + " (" +
               std::to_string(columns[c].width) + ")";
  }
  return "";
}

// m_raw_names gets one empty string per column, so raw_name accepts exactly the column indices,
// and bytes() falls back to the column name wherever none was set.
DbfTableBuilder::DbfTableBuilder(std::vector<DbfColumnSpec> columns)
    : m_columns(std::move(columns)), m_raw_names(m_columns.size()) {}

DbfTableBuilder& DbfTableBuilder::version(std::uint8_t byte) {
  m_version = byte;
  return *this;
}

DbfTableBuilder& DbfTableBuilder::date(std::uint8_t year, std::uint8_t month, std::uint8_t day) {
  m_date[0] = year;
  m_date[1] = month;
  m_date[2] = day;
  return *this;
}

// A value missing past the end of `values` becomes a blank field, and values beyond the last
// column are ignored. A space as the flag marks a live record.
DbfTableBuilder& DbfTableBuilder::row(const std::vector<std::string>& values) {
  std::string bytes;
  for (std::size_t c = 0; c < m_columns.size(); ++c) bytes += aligned(c < values.size() ? values[c] : "", m_columns[c]);
  return raw_row(bytes, ' ');
}

// Builds the record as row() does, then overwrites its first byte, the deletion flag.
DbfTableBuilder& DbfTableBuilder::deleted_row(const std::vector<std::string>& values) {
  row(values);
  m_records.back()[0] = '*';
  return *this;
}

// The bytes are taken with no length check, so a record can be shorter or longer than
// record_length().
DbfTableBuilder& DbfTableBuilder::raw_row(const std::string& bytes, char deletion_flag) {
  m_records.push_back(std::string(1, deletion_flag) + bytes);
  return *this;
}

// Any index past the last column makes at() throw std::out_of_range.
DbfTableBuilder& DbfTableBuilder::raw_name(std::size_t column_index, const std::string& bytes) {
  m_raw_names.at(column_index) = bytes;
  return *this;
}

DbfTableBuilder& DbfTableBuilder::after_terminator(const std::string& bytes) {
  m_after_terminator = bytes;
  return *this;
}

DbfTableBuilder& DbfTableBuilder::set_record_count(std::uint32_t count) {
  m_record_count = count;
  return *this;
}

DbfTableBuilder& DbfTableBuilder::set_header_length(std::uint16_t length) {
  m_header_length = length;
  return *this;
}

DbfTableBuilder& DbfTableBuilder::set_record_length(std::uint16_t length) {
  m_record_length = length;
  return *this;
}

DbfTableBuilder& DbfTableBuilder::without_end_byte() {
  m_end_byte = false;
  return *this;
}

DbfTableBuilder& DbfTableBuilder::cut_to(std::size_t bytes) {
  m_cut = bytes;
  return *this;
}

// -1 means "not set"; a set value comes from a uint16 and is never negative. The derived length
// includes the after-terminator bytes, so the records start right after them. For example, 3
// columns with no extra bytes give 32 + 96 + 1 = 129.
std::uint16_t DbfTableBuilder::header_length() const {
  if (m_header_length >= 0) return static_cast<std::uint16_t>(m_header_length);
  return static_cast<std::uint16_t>(f::k_file_header_bytes + f::k_descriptor_bytes * m_columns.size() +
                                    f::k_terminator_bytes + m_after_terminator.size());
}

// For example, widths 5, 5 and 10 give 1 + 20 = 21.
std::uint16_t DbfTableBuilder::record_length() const {
  if (m_record_length >= 0) return static_cast<std::uint16_t>(m_record_length);
  std::size_t length = f::k_deletion_flag_bytes;
  for (const DbfColumnSpec& column : m_columns) length += static_cast<std::size_t>(column.width);
  return static_cast<std::uint16_t>(length);
}

// The vector starts zero-filled, so unused header bytes and the padding after a name are NUL.
// Descriptor c sits at (c + 1) descriptor sizes because the file header fills the first slot of
// the same size.
std::vector<std::uint8_t> DbfTableBuilder::bytes() const {
  std::vector<std::uint8_t> out(f::k_file_header_bytes + f::k_descriptor_bytes * m_columns.size());
  out[f::k_version_offset] = m_version;
  for (int i = 0; i < 3; ++i) out[f::k_date_offset + i] = m_date[i];
  store_u32(out, f::k_record_count_offset,
            m_record_count >= 0 ? static_cast<std::uint32_t>(m_record_count) : static_cast<std::uint32_t>(m_records.size()));
  store_u16(out, f::k_header_length_offset, header_length());
  store_u16(out, f::k_record_length_offset, record_length());
  for (std::size_t c = 0; c < m_columns.size(); ++c) {
    const std::size_t at = f::k_descriptor_bytes * (c + 1);
    const DbfColumnSpec& column = m_columns[c];
    // A raw name replaces the column name. Either one is copied only up to the name-byte limit,
    // and the rest stays NUL.
    const std::string& name = m_raw_names[c].empty() ? column.name : m_raw_names[c];
    for (std::size_t i = 0; i < name.size() && i < static_cast<std::size_t>(f::k_name_bytes); ++i)
      out[at + i] = static_cast<std::uint8_t>(name[i]);
    // Width and decimals are narrowed to one byte each; check_dbf_table is what keeps them within
    // 0..255.
    out[at + f::k_type_offset] = static_cast<std::uint8_t>(column.type);
    out[at + f::k_width_offset] = static_cast<std::uint8_t>(column.width);
    out[at + f::k_decimals_offset] = static_cast<std::uint8_t>(column.decimals);
  }
  out.push_back(f::k_terminator);
  out.insert(out.end(), m_after_terminator.begin(), m_after_terminator.end());
  for (const std::string& record : m_records) out.insert(out.end(), record.begin(), record.end());
  if (m_end_byte) out.push_back(f::k_end_of_file);
  // m_cut defaults to SIZE_MAX, so nothing is cut unless cut_to was called. A cut can drop the end
  // byte, records or even part of the header.
  if (m_cut < out.size()) out.resize(m_cut);
  return out;
}

// The whole table is built before the file is opened with truncation. Close runs before the stream
// check, so a failure to open, write or flush on close all end in the same exception.
void DbfTableBuilder::write(const std::filesystem::path& path) const {
  const std::vector<std::uint8_t> data = bytes();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Nothing is checked here: aligned() cuts values that are too wide, and row() blanks the missing
// ones.
std::vector<std::uint8_t> build_dbf_table(const std::vector<DbfColumnSpec>& columns,
                                          const std::vector<std::vector<std::string>>& rows) {
  DbfTableBuilder builder(columns);
  for (const std::vector<std::string>& values : rows) builder.row(values);
  return builder.bytes();
}

}  // namespace norax::tools
