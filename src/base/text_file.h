// Fixed-column text input: the records of a text file and the fields in them.
//
// A record is one line without its line end (LF, or CR LF: the CR is not part
// of the record); a last line without a line end is still a record. Fields are
// taken by 1-based columns; a record shorter than a field reads as if padded
// with blanks. Every error ends the run with a file-layer error naming the file
// and the line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace norax {

// Bounds on what a text input may hold, far above what any file of these
// kinds needs (the longest layout uses some 130 columns, the largest file some
// hundreds of lines): a file beyond them is an error naming the line.
inline constexpr std::size_t k_max_text_line_bytes = 4096;
inline constexpr std::size_t k_max_text_file_bytes = std::size_t{1} << 20;

// The bytes of an existing regular file of at most k_max_text_file_bytes; a
// file-layer error when it is missing, not a regular file, unreadable or
// larger (naming the line at the bound).
std::string read_input_text(const std::filesystem::path& path, const std::string& display_name);

class TextFile {
 public:
  // Reads an existing regular file; a file-layer error when it is missing,
  // not a regular file, unreadable or beyond the bounds above.
  static TextFile open(const std::filesystem::path& path, std::string display_name);
  // A file's contents given as text (for tests and in-memory use).
  static TextFile from_text(std::string_view contents, std::string display_name);

  // Moves to the next record; false at the end of the file.
  bool next();
  // Moves to the next record; a file-layer error at the end of the file, saying
  // that `what` was expected.
  void expect_next(std::string_view what);
  void rewind();

  // The current record as read, and padded or cut to `width` characters.
  const std::string& record() const { return m_lines[m_index]; }
  std::string record(int width) const;
  // Columns first..last of the current record, blank padded.
  std::string text(int first, int last) const;
  std::int32_t int_field(int first, int last) const;
  // As int_field, from a record the caller has reshaped (the label file's
  // end-of-file mark shifts its record); errors still name this line.
  std::int32_t int_field_of(std::string_view record, int first, int last) const;
  float real_field(int first, int last) const;

  // A free-form whole number, read from the next records on: blank records are
  // passed over; the first token (ended by a blank, comma, slash or the line
  // end) must be an optionally signed whole number within [min, max].
  std::int64_t read_free_int(std::int64_t min, std::int64_t max, std::string_view what);

  int line_number() const { return m_index + 1; }
  const std::string& name() const { return m_name; }

  // Ends the run with "NAME: line N: what".
  [[noreturn]] void fail(std::string_view what) const;

 private:
  TextFile(std::string_view contents, std::string display_name);

  std::vector<std::string> m_lines;
  int m_index = -1;
  std::string m_name;
};

}  // namespace norax
