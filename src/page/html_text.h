// Colours of the classes NORAX.HTML draws, on its charts and its map; the
// classes themselves are the evaluation's (eval/link_figures.h).
#pragma once

#include <array>
#include <string_view>

#include "eval/link_figures.h"

namespace norax {

// Levels of service A to F.
inline constexpr std::array<std::string_view, k_los_levels> k_los_colors = {"#1a9850", "#91cf60", "#d9ef8b",
                                                                            "#fee08b", "#fc8d59", "#d73027"};

// GEH classes, in the order of k_geh_classes: below 5, 5 to 10, 10 and above.
inline constexpr std::array<std::string_view, k_geh_classes.size()> k_geh_colors = {"#4daf4a", "#ff7f00", "#e41a1c"};

}  // namespace norax
