#include "base/text_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "base/run_exit.h"
#include "base/run_files.h"

namespace norax {
namespace {

std::string without_blanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

std::string quote_text(std::string_view text) {
  std::string out(1, '"');
  out.append(text);
  out += '"';
  return out;
}

}  // namespace

bool parse_int_field(std::string_view text, std::int32_t& value) {
  std::string digits = without_blanks(text);
  if (digits.empty()) {
    value = 0;
    return true;
  }
  std::size_t start = (digits[0] == '+') ? 1 : 0;
  if (start == digits.size()) return false;
  const char* first = digits.data() + start;
  const char* last = digits.data() + digits.size();
  if (*first == '-' && start == 1) return false;
  auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last;
}

bool parse_real_field(std::string_view text, float& value) {
  std::string number = without_blanks(text);
  if (number.empty()) {
    value = 0.0f;
    return true;
  }
  bool negative = false;
  std::size_t pos = 0;
  if (number[0] == '+' || number[0] == '-') {
    negative = number[0] == '-';
    pos = 1;
  }
  // Check the shape: digits, an optional point with digits, at least one digit,
  // an optional exponent.
  std::size_t digits = 0;
  std::size_t i = pos;
  while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i, ++digits;
  if (i < number.size() && number[i] == '.') {
    ++i;
    while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < number.size() && (number[i] == 'E' || number[i] == 'e' || number[i] == 'D' || number[i] == 'd')) {
    number[i] = 'e';
    ++i;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  if (i != number.size()) return false;
  float magnitude = 0.0f;
  auto [end, error] = std::from_chars(number.data() + pos, number.data() + number.size(), magnitude,
                                      std::chars_format::general);
  if (error != std::errc() || end != number.data() + number.size()) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

TextFile::TextFile(std::string_view contents, std::string display_name)
    : m_name(std::move(display_name)) {
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find('\n', start);
    std::size_t stop = end == std::string_view::npos ? contents.size() : end;
    std::string_view line = contents.substr(start, stop - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > k_max_text_line_bytes) {
      m_index = static_cast<int>(m_lines.size());
      fail("a line of " + std::to_string(line.size()) + " characters; no record of this file uses more than " +
           std::to_string(k_max_text_line_bytes));
    }
    m_lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

std::string read_input_text(const std::filesystem::path& path, const std::string& display_name) {
  std::uint64_t size_bytes = 0;
  std::FILE* file = open_input(path, display_name, size_bytes);
  // Read at most one byte past the bound: the file may have grown since its
  // size was taken, and a device or a growing file must not fill the memory.
  std::string contents;
  contents.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size_bytes, k_max_text_file_bytes) + 1));
  std::size_t got = 0;
  for (;;) {
    if (got == contents.size()) {
      if (contents.size() > k_max_text_file_bytes) break;
      contents.resize(std::min<std::size_t>(contents.size() * 2, k_max_text_file_bytes + 1));
    }
    std::size_t n = std::fread(contents.data() + got, 1, contents.size() - got, file);
    got += n;
    if (n == 0) break;
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) file_error(display_name + ": cannot read the file");
  if (got > k_max_text_file_bytes) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < k_max_text_file_bytes; ++i) line += contents[i] == '\n';
    file_error(display_name + ": line " + std::to_string(line) + ": the file goes on past " +
               std::to_string(k_max_text_file_bytes) + " bytes, more than any input of its kind holds");
  }
  contents.resize(got);
  return contents;
}

TextFile TextFile::open(const std::filesystem::path& path, std::string display_name) {
  const std::string contents = read_input_text(path, display_name);
  return TextFile(contents, std::move(display_name));
}

TextFile TextFile::from_text(std::string_view contents, std::string display_name) {
  return TextFile(contents, std::move(display_name));
}

bool TextFile::next() {
  if (m_index + 1 >= static_cast<int>(m_lines.size())) {
    m_index = static_cast<int>(m_lines.size());
    return false;
  }
  ++m_index;
  return true;
}

void TextFile::expect_next(std::string_view what) {
  if (!next()) file_error(m_name + ": line " + std::to_string(m_index + 1) + ": end of file; expected " + std::string(what));
}

void TextFile::rewind() { m_index = -1; }

std::string TextFile::record(int width) const {
  std::string out = record().substr(0, static_cast<std::size_t>(width));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

std::string TextFile::text(int first, int last) const {
  const std::string& line = record();
  std::string out;
  for (int column = first; column <= last; ++column) {
    std::size_t at = static_cast<std::size_t>(column - 1);
    out += at < line.size() ? line[at] : ' ';
  }
  return out;
}

std::int32_t TextFile::int_field(int first, int last) const { return int_field_of(record(), first, last); }

std::int32_t TextFile::int_field_of(std::string_view record, int first, int last) const {
  std::string field;
  for (int column = first; column <= last; ++column) {
    std::size_t at = static_cast<std::size_t>(column - 1);
    field += at < record.size() ? record[at] : ' ';
  }
  std::int32_t value = 0;
  if (!parse_int_field(field, value))
    fail("columns " + std::to_string(first) + "-" + std::to_string(last) + ": invalid whole number: " + quote_text(field));
  return value;
}

float TextFile::real_field(int first, int last) const {
  std::string field = text(first, last);
  float value = 0.0f;
  if (!parse_real_field(field, value))
    fail("columns " + std::to_string(first) + "-" + std::to_string(last) + ": invalid number: " + quote_text(field));
  return value;
}

std::int64_t TextFile::read_free_int(std::int64_t min, std::int64_t max, std::string_view what) {
  for (;;) {
    expect_next(what);
    const std::string& line = record();
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;  // a blank record holds no value
    std::size_t end = line.find_first_of(" ,/", start);
    std::string token = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::size_t pos = (!token.empty() && (token[0] == '+' || token[0] == '-')) ? 1 : 0;
    bool ok = pos < token.size();
    for (std::size_t i = pos; ok && i < token.size(); ++i) ok = token[i] >= '0' && token[i] <= '9';
    std::int64_t value = 0;
    if (ok) {
      std::string digits = token.substr(pos);
      auto [ptr, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      ok = error == std::errc() && ptr == digits.data() + digits.size();
      if (ok && token[0] == '-') value = -value;
      ok = ok && value >= min && value <= max;
    }
    if (!ok)
      fail(quote_text(token) + " in " + std::string(what) + " is not a whole number from " + std::to_string(min) +
           " to " + std::to_string(max));
    return value;
  }
}

void TextFile::fail(std::string_view what) const {
  file_error(m_name + ": line " + std::to_string(m_index + 1) + ": " + std::string(what));
}

}  // namespace norax
