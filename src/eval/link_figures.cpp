/*
 * Computes the GEH statistic and fills in an evaluated link's derived figures. Volume over
 * capacity is set when the link has a capacity. Difference, ratio and GEH against the count are
 * set when the link is counted. Any figure whose condition fails is NaN.
 */
#include "eval/link_figures.h"

#include <cmath>

namespace norax {

double geh_of_flows(double v, double c) {
  if (v + c <= 0.0) return 0.0;
  // Example: v = 120 and c = 100 give sqrt(2 * 400 / 220), about 1.91.
  return std::sqrt(2.0 * (v - c) * (v - c) / (v + c));
}

double geh(double volume, double count, double hour_percent) {
  return geh_of_flows(volume * hour_percent / 100.0, count * hour_percent / 100.0);
}

void form_link_figures(EvaluatedLink& link, double hour_percent) {
  const double v = static_cast<double>(link.volume);
  const double c = static_cast<double>(link.count);
  constexpr double undefined = std::numeric_limits<double>::quiet_NaN();
  link.volume_capacity = link.has_capacity() ? v / static_cast<double>(link.capacity) : undefined;
  if (link.counted()) {
    link.volume_minus_count = v - c;
    link.volume_count = v / c;
    link.geh = geh(v, c, hour_percent);
  } else {
    link.volume_minus_count = link.volume_count = link.geh = undefined;
  }
}

}  // namespace norax
