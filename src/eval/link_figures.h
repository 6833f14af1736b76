// The figures of one evaluated link record that the outputs show beside its
// volume, count and capacity, and the classes they fall in: each formed in
// one place. The link pass forms the figures of every record it hands over
// (form_link_figures); NXLINKS.CSV, NXLINKS.GEOJSON, the fit statistics and
// the page read them from the record.
//
// All are formed in double precision from the single-precision volume, count
// and capacity of the record:
//   volume_capacity     volume / capacity            (capacity other than 0)
//   volume_minus_count  volume - count               (count other than 0)
//   volume_count        volume / count               (count other than 0)
//   geh                 sqrt(2 (V - C)^2 / (V + C)) on the hourly values
//                       V = volume * GEHPCT / 100 and C = count * GEHPCT / 100,
//                       0 when V + C is not above 0  (count other than 0)
// A figure whose condition does not hold is undefined (NaN). The level of
// service of the record is the class of volume over capacity of the mileage
// table (eval/stats.h), so a record without capacity is at level A there.
#pragma once

#include <array>
#include <limits>
#include <string_view>

#include "eval/evaluated_link.h"
#include "eval/stats.h"

namespace norax {

// GEH of a volume and count as they are (hourly flows): sqrt(2 (v - c)^2 /
// (v + c)), 0 when v + c is not above 0.
double geh_of_flows(double v, double c);

// GEH of a daily volume and count, both taken as `hour_percent` % in the hour.
double geh(double volume, double count, double hour_percent);

// Sets the figures of `link` from its volume, count and capacity; the hourly
// share is GEHPCT, percent.
void form_link_figures(EvaluatedLink& link, double hour_percent);

// The GEH classes, in order: a GEH below the bound of a class and not below
// the bound of the one before falls in it.
struct GehClass {
  double below;
  std::string_view name;
};
inline constexpr std::array<GehClass, 3> k_geh_classes = {{
    {5.0, "GEH below 5"},
    {10.0, "GEH 5 to 10"},
    {std::numeric_limits<double>::infinity(), "GEH 10 and above"},
}};
// The GEH below which a record counts as fitting its count (the fit
// statistics' share "GEH < 5"): the bound of the first class.
inline constexpr double k_geh_limit = k_geh_classes[0].below;

// The index in k_geh_classes of a GEH; one that is not a number is in the last.
inline int geh_class(double geh) {
  for (int c = 0; c + 1 < static_cast<int>(k_geh_classes.size()); ++c)
    if (geh < k_geh_classes[static_cast<std::size_t>(c)].below) return c;
  return static_cast<int>(k_geh_classes.size()) - 1;
}

// The names of the level-of-service classes 1..7: the letters A to F, and
// TOTAL for the sum of the six.
inline constexpr std::array<std::string_view, k_los_classes> k_los_names = {"A", "B", "C", "D", "E", "F", "TOTAL"};
inline constexpr int k_los_levels = k_los_classes - 1;

// The letter of a level-of-service class 1..6; empty for any other number.
inline std::string_view los_letter(int los_class) {
  return los_class >= 1 && los_class <= k_los_levels ? k_los_names[static_cast<std::size_t>(los_class - 1)]
                                                     : std::string_view();
}

}  // namespace norax
