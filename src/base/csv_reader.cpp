/*
 * Reads CSV records one at a time, either from a FILE the reader owns and closes or from text
 * already in memory, and exposes each record's fields as string views. next() skips a leading
 * UTF-8 byte-order mark and empty lines, and splits a line with no double quote (and no CR when CR
 * ends lines) in place at its commas; any other line goes to split_general, which copies the field
 * contents without their quotes into m_unquoted. When a record is not yet whole in the buffer,
 * fill() compacts and refills the buffer and the record is parsed again, so the views stay valid
 * only until the next call. A fault stops the reader for good, and fault_text words it.
 */
#include "base/csv_reader.h"

#include <cstring>

namespace norax {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Splits a line without quotes at its commas into `fields`, from its start,
// growing it only for a line of more fields than any before; the count.
std::size_t split_plain(const char* start, const char* end, std::vector<std::string_view>& fields) {
  std::string_view* out = fields.data();
  std::size_t room = fields.size();
  std::size_t count = 0;
  const char* field_start = start;
  for (const char* p = start;; ++p) {
    if (p == end || *p == ',') {
      // Room grows 16, 32, 64 and so on; resize can move the storage, so `out` is taken again.
      if (count == room) {
        room = room < 16 ? 16 : room * 2;
        fields.resize(room);
        out = fields.data();
      }
      // A trailing comma yields a final empty field: "a,b," gives three fields.
      out[count++] = std::string_view(field_start, static_cast<std::size_t>(p - field_start));
      if (p == end) break;
      field_start = p + 1;
    }
  }
  return count;
}

}  // namespace

CsvRecordReader::CsvRecordReader(std::FILE* file, CsvOptions options)
    : m_file(file), m_options(options), m_buffer(k_csv_block_bytes) {
  // m_data is set again after each fill, since a resize can move the buffer.
  m_data = m_buffer.data();
}

CsvRecordReader::CsvRecordReader(std::string_view text, CsvOptions options)
    : m_options(options), m_data(text.data()), m_end(text.size()), m_eof(true) {}

CsvRecordReader::~CsvRecordReader() {
  if (m_file != nullptr) std::fclose(m_file);
}

bool CsvRecordReader::blank() const {
  for (std::size_t i = 0; i < m_count; ++i)
    if (!m_fields[i].empty() || quoted(i)) return false;
  return true;
}

std::string CsvRecordReader::fault_text() const {
  switch (m_fault) {
    case CsvFault::none: return {};
    case CsvFault::quote_in_bare_field: return "a double quote inside an unquoted field";
    case CsvFault::text_after_quote: return "text after the closing double quote of a field";
    case CsvFault::unclosed_quote: return "a double quote is not closed";
    case CsvFault::record_too_long:
      return "a record of more than " + std::to_string(m_options.max_record_bytes) +
             " bytes; no record of this file uses more";
    case CsvFault::read_error: return "cannot read the file";
  }
  return {};
}

bool CsvRecordReader::stop(CsvFault fault) {
  m_fault = fault;
  // Clearing the count hides any fields of the failed record; returning false lets callers write
  // `return stop(...)`.
  m_count = 0;
  return false;
}

bool CsvRecordReader::fill() {
  if (m_eof) return false;
  // Unread bytes move to the front of the buffer; the buffer doubles only when an unfinished
  // record fills all of it.
  if (m_pos > 0) {
    std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
    m_end -= m_pos;
    m_pos = 0;
  }
  if (m_end == m_buffer.size()) m_buffer.resize(m_buffer.size() * 2);
  m_data = m_buffer.data();
  const std::size_t got = std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_file);
  // A read of zero bytes marks the end of the file; an error sets the fault as well.
  if (got == 0) {
    if (std::ferror(m_file)) m_fault = CsvFault::read_error;
    m_eof = true;
    return false;
  }
  m_end += got;
  return true;
}

bool CsvRecordReader::next() {
  m_count = 0;
  m_all_bare = true;
  // Once a fault is set, every later call returns false at once.
  if (m_fault != CsvFault::none) return false;
  if (!m_started) {
    // Reads until three bytes are present or the file ends, so a short first read cannot hide the
    // byte-order mark.
    while (m_end - m_pos < 3 && fill()) {
    }
    if (m_fault != CsvFault::none) return stop(m_fault);
    if (m_end - m_pos >= 3 && std::memcmp(m_data + m_pos, "\xEF\xBB\xBF", 3) == 0) m_pos += 3;
    m_started = true;
  }
  const std::size_t max_bytes = m_options.max_record_bytes;
  for (;;) {
    // A whole line must be in the buffer: one without quotes is the record.
    m_record_line = m_line;
    if (m_pos == m_end && m_eof) return false;
    const char* start = m_data + m_pos;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', m_end - m_pos));
    if (newline == nullptr && !m_eof) {
      // With no line end yet, once the buffered bytes exceed the limit the record is refused
      // without reading further.
      if (max_bytes != 0 && m_end - m_pos > max_bytes) return stop(CsvFault::record_too_long);
      fill();
      if (m_fault != CsvFault::none) return stop(m_fault);
      continue;
    }
    const char* line_end = newline != nullptr ? newline : m_data + m_end;
    const std::size_t after = static_cast<std::size_t>(line_end - m_data) + (newline != nullptr ? 1 : 0);
    // A CRLF ending loses its CR, so "\r\n" alone is an empty line.
    const char* text_end = line_end > start && line_end[-1] == '\r' ? line_end - 1 : line_end;
    if (text_end == start) {  // an empty line
      m_pos = after;
      ++m_line;
      continue;
    }
    // Only that CR is consumed; the rest of the line is read on the next pass.
    if (m_options.cr_ends_line && *start == '\r') {  // an empty line ended by a CR alone
      ++m_pos;
      ++m_line;
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(text_end - start);
    const bool plain = std::memchr(start, '"', length) == nullptr &&
                       !(m_options.cr_ends_line && std::memchr(start, '\r', length) != nullptr);
    if (plain) {
      if (max_bytes != 0 && length > max_bytes) return stop(CsvFault::record_too_long);
      m_count = split_plain(start, text_end, m_fields);
      if (m_options.trim_blanks)
        for (std::size_t i = 0; i < m_count; ++i) m_fields[i] = without_blanks(m_fields[i]);
      m_pos = after;
      ++m_line;
      return true;
    }
    // false with no fault means the record ran past the buffered bytes; the loop refills and
    // parses again from m_pos.
    if (split_general()) return true;
    if (m_fault != CsvFault::none) return stop(m_fault);
    if (max_bytes != 0 && m_end - m_pos > max_bytes) return stop(CsvFault::record_too_long);
    fill();  // read the record again with more of the file
    if (m_fault != CsvFault::none) return stop(m_fault);
  }
}

// A state machine from m_pos: each field's text is appended to m_unquoted, its offset and length
// go to m_bounds, and whether it was quoted goes to m_quoted. It returns false with no fault when
// the buffer ends before the record does and the file has not ended.
bool CsvRecordReader::split_general() {
  enum class State { start, bare, quoted, closed };
  const bool trim = m_options.trim_blanks;
  m_unquoted.clear();
  m_bounds.clear();
  m_quoted.clear();
  std::size_t field_start = 0;
  std::int64_t lines = 0;
  State state = State::start;
  auto end_field = [&] {
    // Only a bare field loses its trailing blanks; a quoted field keeps its blanks.
    if (state == State::bare && trim)
      while (m_unquoted.size() > field_start && is_blank(m_unquoted.back())) m_unquoted.pop_back();
    m_bounds.emplace_back(field_start, m_unquoted.size() - field_start);
    m_quoted.push_back(state == State::closed ? 1 : 0);
    field_start = m_unquoted.size();
    state = State::start;
  };
  bool ended = false;
  std::size_t p = m_pos;
  std::size_t text_stop = m_end;  // where the record's text ends, before its line end
  // Runs of ordinary bytes are copied whole.
  auto run_end = [&](std::size_t from, bool quoted) {
    while (from < m_end) {
      const char b = m_data[from];
      if (b == '"' || b == '\n' || (!quoted && (b == ',' || b == '\r'))) break;
      ++from;
    }
    return from;
  };
  while (p < m_end) {
    const char c = m_data[p];
    if (state == State::quoted) {
      if (c == '"') {
        // A quote at the end of the buffer could be either half of an escaped pair, so the parse
        // waits for more.
        if (p + 1 == m_end && !m_eof) return false;  // the next byte decides
        // A doubled quote gives one quote: "a""b" becomes a"b.
        if (p + 1 < m_end && m_data[p + 1] == '"') {
          m_unquoted += '"';
          p += 2;
        } else {
          state = State::closed;
          ++p;
        }
      } else if (c == '\n') {
        // A line end inside quotes is kept only when quoted_line_ends allows it; `lines` counts
        // such line ends for m_line.
        if (!m_options.quoted_line_ends) return stop(CsvFault::unclosed_quote);
        ++lines;
        m_unquoted += c;
        ++p;
      } else {
        const std::size_t stop_at = run_end(p + 1, true);
        m_unquoted.append(m_data + p, stop_at - p);
        p = stop_at;
      }
      continue;
    }
    if (c == '\n') {
      end_field();
      text_stop = p++;
      ended = true;
      break;
    }
    if (c == '\r') {
      if (p + 1 == m_end && !m_eof) return false;
      // A CR ends the record when it is the last byte, is followed by LF, or when cr_ends_line is
      // set; a following LF is consumed with it.
      if (p + 1 == m_end || m_data[p + 1] == '\n' || m_options.cr_ends_line) {
        end_field();
        text_stop = p;
        p += p + 1 < m_end && m_data[p + 1] == '\n' ? 2 : 1;
        ended = true;
        break;
      }
      // Otherwise a CR on its own is text.
    }
    if (c == ',') {
      end_field();
      ++p;
      continue;
    }
    switch (state) {
      case State::start:
        if (c == '"') {
          state = State::quoted;
          ++p;
          break;
        }
        // Leading blanks are skipped when trimming, so  "x" is still a quoted field.
        if (trim && is_blank(c)) {
          ++p;
          break;
        }
        state = State::bare;
        [[fallthrough]];
      case State::bare:
        if (c == '"') {
          if (!m_options.bare_quotes) return stop(CsvFault::quote_in_bare_field);
          m_unquoted += c;
          ++p;
        } else {
          const std::size_t stop_at = run_end(p + 1, false);
          m_unquoted.append(m_data + p, stop_at - p);
          p = stop_at;
        }
        break;
      case State::closed:
        // After the closing quote only blanks (and only when trimming) may come before the comma
        // or line end, so "x"y is a fault.
        if (!(trim && is_blank(c))) return stop(CsvFault::text_after_quote);
        ++p;
        break;
      case State::quoted:
        break;
    }
  }
  if (!ended) {
    if (!m_eof) return false;
    // At end of file the last record may lack a line end, but a quote still open there is a fault.
    if (state == State::quoted) return stop(CsvFault::unclosed_quote);
    end_field();
  }
  // The limit counts the raw bytes of the record, quotes included, up to its line end.
  if (m_options.max_record_bytes != 0 && text_stop - m_pos > m_options.max_record_bytes)
    return stop(CsvFault::record_too_long);
  if (m_fields.size() < m_bounds.size()) m_fields.resize(m_bounds.size());
  // Views are made only after all appends, since appending can move m_unquoted's storage.
  for (const auto& [offset, length] : m_bounds) m_fields[m_count++] = std::string_view(m_unquoted.data() + offset, length);
  m_all_bare = false;
  m_pos = p;
  // One for the record's own line end plus one for each line end inside its quotes.
  m_line += lines + 1;
  return true;
}

}  // namespace norax
