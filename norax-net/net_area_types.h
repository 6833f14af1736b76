// Area types of a built network from its node coordinates, shared by build
// and tntp: one area type for every link (--area-type N), or rings of the
// distance of a link's midpoint from a centre (--area-rings, --area-center).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "net_nodes.h"

namespace norax::tools {

struct AreaOptions {
  std::optional<long> area_type;                 // --area-type N
  bool rings_given = false;                      // --area-rings was given
  std::vector<double> rings{0.1, 0.25, 0.5, 0.75};  // ring bounds, shares of the largest node distance
  std::optional<Point> center;                   // --area-center X,Y; else the centroid of the nodes
};

// Takes --area-type, --area-rings and --area-center into `area`; false for
// another option.
bool apply_area_option(const std::string& option, const std::string& value, AreaOptions& area);

// The rings of `options` over the nodes of `coordinates`: the centre is
// --area-center or the centroid of the nodes, and a link's area type is 1 plus
// the number of ring bounds at or below the distance of its midpoint from the
// centre as a share of the largest node distance. Longitude and latitude
// (coordinates.lon_lat) have the x distance scaled by the cosine of the mean
// latitude; projected coordinates are measured in their own units.
class AreaRings {
 public:
  AreaRings(const NodeCoordinates& coordinates, const AreaOptions& options);
  long area_type(const Point& a, const Point& b) const;

 private:
  std::vector<double> m_rings;
  Point m_center;
  double m_x_scale = 1.0;
  double m_largest = 0.0;
};

}  // namespace norax::tools
