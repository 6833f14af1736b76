#include "base/console.h"

namespace norax {

// Each line is flushed, so a log that standard output is piped to follows the
// run as it goes.
void Console::message(std::string_view text) const { out << text << '\n' << std::flush; }

void Console::prompt(std::string_view text) const { out << text << std::flush; }

void Console::progress(std::string_view text) const {
  if (err_is_terminal) err << '\r' << text << "\x1b[K" << std::flush;
}

void Console::end_progress() const {
  if (err_is_terminal) err << "\r\x1b[K" << std::flush;
}

}  // namespace norax
