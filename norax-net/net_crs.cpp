/*
 * Checks a coordinate reference system code and converts node points from that system to longitude
 * and latitude through PROJ. epsg_code brings the user's text to the form "EPSG:N".
 * reproject_to_lon_lat compares that form with EPSG:4326 and otherwise builds a transformation in
 * a PROJ context of its own. It rewrites each point in place and finally marks the coordinates as
 * longitude/latitude. A point that comes out non-finite or beyond ±180/±90 stops the run with a
 * Failure naming the node; points converted before it stay converted.
 */
#include "net_crs.h"

#include <proj.h>

#include <cmath>
#include <memory>

#include "base/fixed_text.h"
#include "net_csv.h"

namespace norax::tools {

std::string epsg_code(const std::string& text, const std::string& where) {
  // Lower-cased first, so "EPSG:", "Epsg:" and "epsg:" all lose their prefix below.
  std::string code = NamedCells::lower_case(text);
  if (code.rfind("epsg:", 0) == 0) code = code.substr(5);
  // Only one to six digits pass; "3735x" or "EPSG:1234567" throws.
  if (!is_digits(code) || code.size() > 6)
    throw Failure{where + ": \"" + text + "\" is not a coordinate reference system as EPSG:N (--crs EPSG:N gives one)"};
  return "EPSG:" + code;
}

void reproject_to_lon_lat(NodeCoordinates& coordinates, const std::string& crs) {
  // An exact match, which relies on the caller passing the form epsg_code returns.
  if (crs == "EPSG:4326") {
    coordinates.lon_lat = true;
    return;
  }
  std::unique_ptr<PJ_CONTEXT, decltype(&proj_context_destroy)> context(proj_context_create(), proj_context_destroy);
  // PROJ's own log output is turned off, so the user sees its failures only as the Failure
  // messages below.
  proj_log_level(context.get(), PJ_LOG_NONE);
  std::unique_ptr<PJ, decltype(&proj_destroy)> raw(
      proj_create_crs_to_crs(context.get(), crs.c_str(), "EPSG:4326", nullptr), proj_destroy);
  if (!raw) throw Failure{crs + ": a coordinate reference system that PROJ does not know"};
  // Longitude first, as NXNODES.CSV and GeoJSON have it.
  std::unique_ptr<PJ, decltype(&proj_destroy)> to_lon_lat(proj_normalize_for_visualization(context.get(), raw.get()),
                                                         proj_destroy);
  if (!to_lon_lat) throw Failure{crs + ": PROJ finds no way to longitude and latitude"};
  for (auto& [node, point] : coordinates.points) {
    PJ_COORD lon_lat = proj_trans(to_lon_lat.get(), PJ_FWD, proj_coord(point.x, point.y, 0, 0));
    // Range check on the result: a point far outside the system's area can still come back as
    // finite numbers beyond longitude and latitude bounds.
    if (!std::isfinite(lon_lat.xy.x) || !std::isfinite(lon_lat.xy.y) || std::fabs(lon_lat.xy.x) > 180 ||
        std::fabs(lon_lat.xy.y) > 90)
      throw Failure{coordinates.path + ": node " + node + ": " + fixed_text(point.x, 6, Zeros::dropped) + "," +
                    fixed_text(point.y, 6, Zeros::dropped) + " lies outside the area of " + crs};
    point = Point{lon_lat.xy.x, lon_lat.xy.y};
  }
  coordinates.lon_lat = true;
}

}  // namespace norax::tools
