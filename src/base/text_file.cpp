/*
 * Splits a text input into records once, when it is built, and then serves them one at a time
 * through a cursor (m_index) that starts before the first record. open reads the bytes through
 * read_input_text, whose size is bounded, and hands them to the private constructor; from_text
 * does the same for text already in memory. next, expect_next and read_free_int move the cursor,
 * while record, text and the field readers read the current record, so a successful next must come
 * first. Errors end the run through fail or file_error, naming the file and, where there is one,
 * the line.
 */
#include "base/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/number_fields.h"
#include "base/run_exit.h"
#include "base/run_files.h"

namespace norax {
namespace {

// Wraps the text in double quotes unchanged, so blanks at either end of a bad field stay visible
// in the message.
std::string quote_text(std::string_view text) {
  std::string out(1, '"');
  out.append(text);
  out += '"';
  return out;
}

}  // namespace

TextFile::TextFile(std::string_view contents, std::string display_name)
    : m_name(std::move(display_name)) {
  std::size_t start = 0;
  // A trailing LF adds no empty record: for "A\nB\n" the cursor reaches the size after "B" and the
  // loop ends with two records. Empty contents give no records.
  while (start < contents.size()) {
    std::size_t end = contents.find('\n', start);
    // A last line without a line end runs to the end of the contents.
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
      // Growth is capped at one byte past the bound, so a full buffer of that size stops the loop
      // with got above the bound.
      contents.resize(std::min<std::size_t>(contents.size() * 2, k_max_text_file_bytes + 1));
    }
    std::size_t n = std::fread(contents.data() + got, 1, contents.size() - got, file);
    got += n;
    // A zero read means the end of the file or an error; ferror below tells them apart.
    if (n == 0) break;
  }
  // The error flag is taken before fclose, after which the stream can no longer be asked.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) file_error(display_name + ": cannot read the file");
  if (got > k_max_text_file_bytes) {
    std::size_t line = 1;
    // The line named is the one holding the first byte past the bound: 1 plus the LFs within the
    // first k_max_text_file_bytes bytes.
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
  // At the end the cursor is parked one past the last record, so later calls keep returning false
  // and expect_next names the line after the last one.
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

// Puts the cursor back before the first record; the next call to next gives the first record
// again.
void TextFile::rewind() { m_index = -1; }

std::string TextFile::record(int width) const {
  // Cut to width, then padded with blanks: width 5 on "AB" gives "AB   ".
  std::string out = record().substr(0, static_cast<std::size_t>(width));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

std::string TextFile::text(int first, int last) const {
  const std::string& line = record();
  std::string out;
  for (int column = first; column <= last; ++column) {
    // Columns are 1-based; a column past the end of the record reads as a blank. A first column
    // above the last gives an empty string.
    std::size_t at = static_cast<std::size_t>(column - 1);
    out += at < line.size() ? line[at] : ' ';
  }
  return out;
}

std::int32_t TextFile::int_field(int first, int last) const { return int_field_of(record(), first, last); }

// Builds the field as text does, but from the given record, so errors still carry this file's name
// and current line.
std::int32_t TextFile::int_field_of(std::string_view record, int first, int last) const {
  std::string field;
  for (int column = first; column <= last; ++column) {
    std::size_t at = static_cast<std::size_t>(column - 1);
    field += at < record.size() ? record[at] : ' ';
  }
  std::int32_t value = 0;
  // On failure the message quotes the whole field, blanks included.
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
  // Blank records are passed over by reading on; the end of the file among them gives the
  // expect_next error.
  for (;;) {
    expect_next(what);
    const std::string& line = record();
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;  // a blank record holds no value
    // The token ends at the first blank, comma or slash: "  -12, 7" gives "-12".
    std::size_t end = line.find_first_of(" ,/", start);
    std::string token = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::int64_t value = 0;
    if (!parse_whole_number(token, value) || value < min || value > max)
      fail(quote_text(token) + " in " + std::string(what) + " is not a whole number from " + std::to_string(min) +
           " to " + std::to_string(max));
    return value;
  }
}

void TextFile::fail(std::string_view what) const {
  file_error(m_name + ": line " + std::to_string(m_index + 1) + ": " + std::string(what));
}

}  // namespace norax
