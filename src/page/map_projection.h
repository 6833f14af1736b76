// How the pages place the points of NXNODES.CSV: north up, one scale for both
// axes, and, when every point is a longitude and latitude
// (NodeCoordinates::lon_lat), the longitude multiplied by the cosine of the
// middle latitude, so that a degree east is drawn as long as it is on the
// ground there. NORAX.HTML's map and COMPARE.HTML's map both draw with it, so
// a network has one shape on every page.
#pragma once

#include "input/node_coordinates.h"

namespace norax {

class MapProjection {
 public:
  // The bounding box of the points, scaled to fit `width` by `height` units
  // (the caller adds its margins). A box of no extent is taken as 1 by 1; a
  // side of no extent does not limit the scale.
  MapProjection(const NodeCoordinates& nodes, double width, double height);

  // Where a point lies, in units from the top left corner of the box.
  double x(double x) const { return (x - m_min_x) * m_kx * m_scale; }
  double y(double y) const { return (m_max_y - y) * m_scale; }
  // The size of the scaled box.
  double width() const { return m_dx * m_scale; }
  double height() const { return m_dy * m_scale; }
  double scale() const { return m_scale; }

 private:
  double m_min_x = 0.0, m_max_y = 0.0;
  double m_kx = 1.0;
  double m_dx = 1.0, m_dy = 1.0;  // the box, x corrected
  double m_scale = 1.0;
};

}  // namespace norax
