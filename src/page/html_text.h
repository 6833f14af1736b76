// Colours of the classes NORAX.HTML draws, on its charts and its map.
#pragma once

#include <array>
#include <string_view>

namespace norax {

// Levels of service A to F.
inline constexpr std::array<std::string_view, 6> k_los_colors = {"#1a9850", "#91cf60", "#d9ef8b",
                                                                 "#fee08b", "#fc8d59", "#d73027"};

// GEH classes: below 5, 5 to 10, 10 and above.
inline constexpr std::array<std::string_view, 3> k_geh_colors = {"#4daf4a", "#ff7f00", "#e41a1c"};
inline int geh_class(double geh) { return geh < 5.0 ? 0 : geh < 10.0 ? 1 : 2; }

}  // namespace norax
