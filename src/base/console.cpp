#include "base/console.h"

namespace norax {

void Console::message(std::string_view text) const { out << text << '\n'; }

void Console::prompt(std::string_view text) const { out << text << std::flush; }

}  // namespace norax
