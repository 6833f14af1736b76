#include "csv_reader.h"

#include <charconv>
#include <cstring>

#include "base/run_exit.h"

namespace norax::compare {
namespace {

constexpr std::size_t k_block_bytes = std::size_t{1} << 20;

}  // namespace

CsvReader::CsvReader(const std::filesystem::path& path, std::string display_name)
    : m_display_name(std::move(display_name)), m_buffer(k_block_bytes) {
  m_file = std::fopen(path.c_str(), "rb");
  if (m_file == nullptr) file_error(m_display_name + ": cannot open the file: " + std::strerror(errno));
  if (!read_record()) file_error(m_display_name + ": no header row (the file is empty)");
  for (std::string_view name : m_fields) m_names.emplace_back(name);
}

CsvReader::~CsvReader() {
  if (m_file != nullptr) std::fclose(m_file);
}

int CsvReader::column(std::string_view name) const {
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
  if (!read_record()) return false;
  if (m_fields.size() != m_names.size())
    fail(std::to_string(m_fields.size()) + " fields, the header row has " + std::to_string(m_names.size()));
  return true;
}

std::optional<double> CsvReader::number(int column) const {
  const std::string_view text = field(column);
  if (text.empty()) return std::nullopt;
  double value = 0.0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  std::from_chars_result result = std::from_chars(begin, end, value);
  if (result.ec != std::errc() || result.ptr != end)
    fail("column " + m_names[static_cast<std::size_t>(column)] + ": invalid number: \"" + std::string(text) + "\"");
  return value;
}

std::int64_t CsvReader::whole_number(int column) const {
  const std::string_view text = field(column);
  std::int64_t value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  std::from_chars_result result = std::from_chars(begin, end, value);
  if (text.empty() || result.ec != std::errc() || result.ptr != end)
    fail("column " + m_names[static_cast<std::size_t>(column)] + ": invalid whole number: \"" + std::string(text) +
         "\"");
  return value;
}

std::string CsvReader::where() const { return m_display_name + ": line " + std::to_string(m_record_line); }

void CsvReader::fail(const std::string& what) const { file_error(where() + ": " + what); }

bool CsvReader::fill() {
  if (m_eof) return false;
  if (m_pos > 0) {
    std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
    m_end -= m_pos;
    m_pos = 0;
  }
  if (m_end == m_buffer.size()) m_buffer.resize(m_buffer.size() * 2);
  const std::size_t got = std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_file);
  if (got == 0) {
    if (std::ferror(m_file)) file_error(m_display_name + ": read error");
    m_eof = true;
    return false;
  }
  m_end += got;
  return true;
}

bool CsvReader::read_record() {
  m_fields.clear();
  for (;;) {
    // A whole line must be in the buffer: one without quotes is the record.
    const char* start = m_buffer.data() + m_pos;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', m_end - m_pos));
    if (newline == nullptr && !m_eof) {
      fill();
      continue;
    }
    if (m_pos == m_end) return false;
    const char* line_end = newline != nullptr ? newline : m_buffer.data() + m_end;
    const std::size_t after = static_cast<std::size_t>(line_end - m_buffer.data()) + (newline != nullptr ? 1 : 0);
    const char* text_end = line_end > start && line_end[-1] == '\r' ? line_end - 1 : line_end;
    if (text_end == start) {  // an empty line
      m_pos = after;
      ++m_line;
      continue;
    }
    m_record_line = m_line;
    if (std::memchr(start, '"', static_cast<std::size_t>(text_end - start)) == nullptr) {
      const char* field_start = start;
      for (const char* p = start;; ++p) {
        if (p == text_end || *p == ',') {
          m_fields.emplace_back(field_start, static_cast<std::size_t>(p - field_start));
          if (p == text_end) break;
          field_start = p + 1;
        }
      }
      m_pos = after;
      ++m_line;
      return true;
    }

    // Quoted fields: unquote into m_unquoted; the record may run over lines.
    m_unquoted.clear();
    std::vector<std::pair<std::size_t, std::size_t>> bounds;  // offset, length in m_unquoted
    std::size_t field_start = 0;
    std::int64_t lines = 0;
    bool complete = false;
    bool in_quotes = false;
    bool was_quoted = false;
    std::size_t p = m_pos;
    for (; p < m_end; ++p) {
      const char c = m_buffer[p];
      if (in_quotes) {
        if (c == '"') {
          if (p + 1 == m_end && !m_eof) break;  // need the next byte to decide
          if (p + 1 < m_end && m_buffer[p + 1] == '"') {
            m_unquoted += '"';
            ++p;
          } else {
            in_quotes = false;
          }
        } else {
          if (c == '\n') ++lines;
          m_unquoted += c;
        }
        continue;
      }
      if (c == '"') {
        if (m_unquoted.size() != field_start || was_quoted) fail("a double quote inside an unquoted field");
        in_quotes = was_quoted = true;
      } else if (c == ',') {
        bounds.emplace_back(field_start, m_unquoted.size() - field_start);
        field_start = m_unquoted.size();
        was_quoted = false;
      } else if (c == '\n' || (c == '\r' && p + 1 < m_end && m_buffer[p + 1] == '\n')) {
        p += c == '\r' ? 2 : 1;
        complete = true;
        break;
      } else if (c == '\r' && p + 1 == m_end && !m_eof) {
        break;
      } else {
        if (was_quoted) fail("text after the closing double quote of a field");
        m_unquoted += c;
      }
    }
    if (!complete && p >= m_end && m_eof) {
      if (in_quotes) fail("a quoted field that is never closed");
      complete = true;
    }
    if (!complete) {
      fill();
      continue;  // read the record again with more of the file
    }
    bounds.emplace_back(field_start, m_unquoted.size() - field_start);
    for (const auto& [offset, length] : bounds) m_fields.emplace_back(m_unquoted.data() + offset, length);
    m_pos = p;
    m_line += lines + 1;
    return true;
  }
}

}  // namespace norax::compare
