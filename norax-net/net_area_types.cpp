/*
 * Parses the three area-type options and assigns ring-based area types to links. apply_area_option
 * fills AreaOptions. AreaRings fixes a centre, an x scale and the largest node distance once from
 * the node coordinates. area_type then maps each link's midpoint to 1 plus the number of ring
 * bounds it reaches.
 */
#include "net_area_types.h"

#include <algorithm>
#include <cmath>

#include "net_csv.h"

namespace norax::tools {

// --area-rings replaces the default bounds instead of adding to them. Each bound must be above 0
// and above the one before it: "0.2,0.5" is accepted and "0.5,0.2" throws.
bool apply_area_option(const std::string& option, const std::string& value, AreaOptions& area) {
  if (option == "--area-type") {
    long type = option_number(value, option);
    if (type < 0 || type > 255) throw Failure{"--area-type: " + value + " is not in 0..255"};
    area.area_type = type;
  } else if (option == "--area-rings") {
    area.rings.clear();
    area.rings_given = true;
    for (const std::string& ring : split_csv(value)) {
      double bound = option_real(ring, option);
      if (bound <= 0 || (!area.rings.empty() && bound <= area.rings.back()))
        throw Failure{"--area-rings: the bounds must be above 0 and ascending (" + value + ")"};
      area.rings.push_back(bound);
    }
  } else if (option == "--area-center") {
    std::vector<std::string> xy = split_csv(value);
    if (xy.size() != 2) throw Failure{"--area-center: \"" + value + "\" is not X,Y"};
    area.center = Point{option_real(xy[0], option), option_real(xy[1], option)};
  } else {
    return false;
  }
  return true;
}

// The centroid adds point / n for each node. With no nodes the loops never run, m_largest stays 0
// and every share is 0. The x scale uses the centroid's latitude even when --area-center is given.
AreaRings::AreaRings(const NodeCoordinates& coordinates, const AreaOptions& options) : m_rings(options.rings) {
  const double nodes = static_cast<double>(coordinates.points.size());
  Point centroid{0, 0};
  for (const auto& [node, point] : coordinates.points) {
    centroid.x += point.x / nodes;
    centroid.y += point.y / nodes;
  }
  m_center = options.center.value_or(centroid);
  if (coordinates.lon_lat) m_x_scale = std::cos(centroid.y * 3.14159265358979323846 / 180.0);
  for (const auto& [node, point] : coordinates.points)
    m_largest = std::max(m_largest, std::hypot((point.x - m_center.x) * m_x_scale, point.y - m_center.y));
}

// For example, with bounds 0.1, 0.25, 0.5 and 0.75, a share of 0.3 reaches two bounds and gives
// type 3. A share of 1 gives type 5, and so does a midpoint beyond the largest node distance.
long AreaRings::area_type(const Point& a, const Point& b) const {
  double x = (a.x + b.x) / 2 - m_center.x;
  double y = (a.y + b.y) / 2 - m_center.y;
  double share = m_largest > 0 ? std::hypot(x * m_x_scale, y) / m_largest : 0.0;
  return 1 + std::count_if(m_rings.begin(), m_rings.end(), [&](double ring) { return share >= ring; });
}

}  // namespace norax::tools
