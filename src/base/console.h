// The console of a run: progress lines and completion messages on standard
// output, file-layer errors on standard error, and the one prompt that reads
// standard input. Lines end with LF.
#pragma once

#include <iostream>
#include <string_view>

namespace norax {

struct Console {
  std::ostream& out;
  std::istream& in;
  std::ostream& err;

  // Writes the text as one line.
  void message(std::string_view text) const;
  // Writes the text with no line end and flushes it (a prompt).
  void prompt(std::string_view text) const;
};

}  // namespace norax
