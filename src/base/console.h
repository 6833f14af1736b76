// The console of a run: progress lines and completion messages on standard
// output, file-layer errors on standard error, and the one prompt that reads
// standard input. Lines end with LF.
#pragma once

#include <iostream>
#include <string>
#include <string_view>

namespace norax {

struct Console {
  std::ostream& out;
  std::istream& in;
  std::ostream& err;
  // Standard error is a terminal: progress may be shown there (never on
  // standard output, which logs and tests compare).
  bool err_is_terminal = false;

  // Writes the text as one line.
  void message(std::string_view text) const;
  // On a terminal, replaces the progress line on standard error with `text`;
  // end_progress clears it.
  void progress(std::string_view text) const;
  void end_progress() const;
  // Writes the text with no line end and flushes it (a prompt).
  void prompt(std::string_view text) const;
  // Writes "norax: " and the text as one line on standard error, each byte
  // below 32 or above 126 written as \xNN: an error message quotes bytes of
  // the input, which must neither split the line nor reach the terminal.
  void error(std::string_view text) const;
};

// The text with every byte below 32 or above 126 written as \xNN.
std::string printable_text(std::string_view text);

// printable_text of a message line, cut in the middle when it holds more
// than `max_bytes` bytes (a huge cell quoted in a message): its start and its
// end kept, "[... N bytes ...]" between them.
std::string printable_line(std::string_view text, std::size_t max_bytes);

}  // namespace norax
