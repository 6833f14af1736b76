#include "base/console.h"

namespace norax {

// Each line is flushed, so a log that standard output is piped to follows the
// run as it goes.
void Console::message(std::string_view text) const { out << text << '\n' << std::flush; }

void Console::prompt(std::string_view text) const { out << text << std::flush; }

}  // namespace norax
