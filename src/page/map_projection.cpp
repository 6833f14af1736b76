#include "page/map_projection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace norax {

MapProjection::MapProjection(const NodeCoordinates& nodes, double width, double height)
    : m_min_x(nodes.min_x()), m_max_y(nodes.max_y()) {
  if (nodes.lon_lat()) m_kx = std::cos((nodes.min_y() + nodes.max_y()) / 2.0 * std::numbers::pi / 180.0);
  m_dx = (nodes.max_x() - nodes.min_x()) * m_kx;
  m_dy = nodes.max_y() - nodes.min_y();
  if (m_dx <= 0.0 && m_dy <= 0.0) m_dx = m_dy = 1.0;
  // NXNODES.CSV holds points whose spans are finite; a span so small that the
  // scale it asks for is not is no limit either.
  const double x_scale = width / m_dx, y_scale = height / m_dy;
  m_scale = m_dx > 0.0 && std::isfinite(x_scale) ? x_scale : 1e300;
  if (m_dy > 0.0 && std::isfinite(y_scale)) m_scale = std::min(m_scale, y_scale);
}

}  // namespace norax
