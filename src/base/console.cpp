/*
 * Writes the run's console output: lines and prompts go to standard output, terminal-only progress
 * and the errors go to standard error, and input bytes are escaped before they reach an error
 * line.
 */
#include "base/console.h"

namespace norax {

// Each line is flushed, so a log that standard output is piped to follows the
// run as it goes.
void Console::message(std::string_view text) const { out << text << '\n' << std::flush; }

void Console::prompt(std::string_view text) const { out << text << std::flush; }

void Console::progress(std::string_view text) const {
  // The CR returns to column 0 and ESC [K erases the rest of the line, so a shorter text leaves no
  // tail of the previous one.
  if (err_is_terminal) err << '\r' << text << "\x1b[K" << std::flush;
}

void Console::end_progress() const {
  if (err_is_terminal) err << "\r\x1b[K" << std::flush;
}

void Console::error(std::string_view text) const {
  // Flushing standard output first keeps earlier lines ahead of the error when both reach one
  // terminal.
  out.flush();
  err << "norax: " << printable_text(text) << '\n';
}

std::string printable_text(std::string_view text) {
  static constexpr char k_hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte <= 126) {
      out += c;
    } else {
      out += "\\x";
      out += k_hex[byte >> 4];
      out += k_hex[byte & 0xF];
    }
  }
  return out;
}

std::string printable_line(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return printable_text(text);
  // Example: max_bytes 100 keeps 75 head and 25 tail bytes; a 1000-byte text shows "[... 900 bytes
  // ...]". Escaping happens afterwards and can lengthen the result.
  const std::size_t tail = max_bytes / 4;
  const std::size_t head = max_bytes - tail;
  return printable_text(text.substr(0, head)) + " [... " + std::to_string(text.size() - head - tail) + " bytes ...] " +
         printable_text(text.substr(text.size() - tail));
}

}  // namespace norax
