// Text and colours shared by the writers of NORAX.HTML.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace norax {

// Text with &, <, > and " escaped for HTML content and attribute values.
std::string escape(std::string_view text);

// A number for reading: `decimals` places, thousands separated by commas;
// "-" when not finite or not given.
std::string num(double value, int decimals);
std::string num(const std::optional<double>& value, int decimals);

// Levels of service A to F.
inline constexpr std::array<std::string_view, 6> k_los_colors = {"#1a9850", "#91cf60", "#d9ef8b",
                                                                 "#fee08b", "#fc8d59", "#d73027"};

// GEH classes: below 5, 5 to 10, 10 and above.
inline constexpr std::array<std::string_view, 3> k_geh_colors = {"#4daf4a", "#ff7f00", "#e41a1c"};
inline int geh_class(double geh) { return geh < 5.0 ? 0 : geh < 10.0 ? 1 : 2; }

}  // namespace norax
