// CSV records, read one at a time: the one splitter of every CSV file the
// programs read (NXNODES.CSV, NXNODEMAP.CSV, the tables of norax-net and the
// outputs norax-compare reads back).
//
// Records follow RFC 4180: fields separated by commas; a field in double
// quotes may hold commas, doubled quotes and line ends; lines end in LF or
// CR LF (a CR at the very end of the text ends the last line too). A UTF-8
// byte-order mark at the start is dropped, and empty lines are passed over.
// A file is read in large blocks and a record's fields point into the block
// (or, for a record with quoted fields, into the reader's own copy), so a file
// of millions of records costs no allocation per record.
//
// A malformed record stops the reader with a fault and the line the record
// starts on. The reader words each fault, one wording for every file
// (fault_text()); the caller adds the file's name and the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norax {

// The bound on a record of the CSV files the programs write and read back
// (NXLINKS.CSV, NXSTATS.CSV, NXFIT.CSV, NXNODES.CSV): far above any record of
// theirs, so that a longer one is an error rather than memory without end.
inline constexpr std::size_t k_max_csv_record_bytes = std::size_t{1} << 20;

// Bytes read from the file at a time.
inline constexpr std::size_t k_csv_block_bytes = std::size_t{1} << 20;

// How far a file may stray from the plain form above.
struct CsvOptions {
  // Blanks (spaces, tabs) around a bare field are dropped, and allowed before
  // the opening and after the closing quote of a quoted one.
  bool trim_blanks = false;
  // A double quote inside a bare field is text ("12" wide") rather than a fault.
  bool bare_quotes = false;
  // A quoted field may run over lines; otherwise a line end inside quotes is
  // an unclosed quote.
  bool quoted_line_ends = true;
  // A CR on its own ends a line too (files of old spreadsheets).
  bool cr_ends_line = false;
  // A record of more bytes than this is a fault; 0 sets no bound.
  std::size_t max_record_bytes = 0;
};

enum class CsvFault {
  none,
  quote_in_bare_field,  // a double quote inside a bare field
  text_after_quote,     // text after the closing quote of a field
  unclosed_quote,       // a quote never closed (by the end of the text, or of the line)
  record_too_long,      // beyond CsvOptions::max_record_bytes
  read_error,           // the file could not be read
};

class CsvRecordReader {
 public:
  // Reads an open file from where it stands to its end; the reader closes it.
  explicit CsvRecordReader(std::FILE* file, CsvOptions options = {});
  // Reads text in memory, which must outlive the reader.
  explicit CsvRecordReader(std::string_view text, CsvOptions options = {});
  ~CsvRecordReader();
  CsvRecordReader(const CsvRecordReader&) = delete;
  CsvRecordReader& operator=(const CsvRecordReader&) = delete;

  // Moves to the next record. False at the end of the text, and on a fault:
  // fault() then tells which, and line() is the line of the faulty record.
  bool next();
  CsvFault fault() const { return m_fault; }
  // The wording of the fault, without file or line: "a double quote is not
  // closed", "a record of more than 4096 bytes; no record of this file uses
  // more", ...; empty without a fault. A read_error concerns the file, not a
  // line.
  std::string fault_text() const;

  // The fields of the current record, valid until the next call of next().
  std::size_t size() const { return m_count; }
  std::string_view field(std::size_t index) const { return m_fields[index]; }
  std::span<const std::string_view> fields() const { return {m_fields.data(), m_count}; }
  // Whether a field was written in quotes ("" is an empty quoted field).
  bool quoted(std::size_t index) const { return !m_all_bare && m_quoted[index] != 0; }
  // Every field bare and empty: a line of nothing but commas (and, with
  // trim_blanks, blanks).
  bool blank() const;

  // The line on which the current record starts, from 1.
  std::int64_t line() const { return m_record_line; }

 private:
  // Makes more of the file available after m_pos; false at the end.
  bool fill();
  // Splits a record holding quotes (or a lone CR) into m_unquoted; false when
  // the record runs past the bytes read so far, or on a fault.
  bool split_general();
  bool stop(CsvFault fault);

  std::FILE* m_file = nullptr;
  CsvOptions m_options;
  std::vector<char> m_buffer;
  const char* m_data = nullptr;  // the text: m_buffer's bytes, or the text in memory
  std::size_t m_pos = 0;         // next unread byte
  std::size_t m_end = 0;         // end of the bytes read
  bool m_eof = false;
  bool m_started = false;            // the byte-order mark has been looked for
  CsvFault m_fault = CsvFault::none;
  std::int64_t m_line = 1;         // line of the next unread byte
  std::int64_t m_record_line = 0;  // line of the current record
  std::vector<std::string_view> m_fields;  // the first m_count are the record's
  std::size_t m_count = 0;
  std::vector<char> m_quoted;  // per field, when not m_all_bare
  bool m_all_bare = true;
  std::string m_unquoted;  // the text of a record with quoted fields
  std::vector<std::pair<std::size_t, std::size_t>> m_bounds;  // fields in m_unquoted
};

}  // namespace norax
