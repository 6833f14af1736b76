// Node coordinates of a projected coordinate reference system (a state
// plane, UTM) turned into longitude and latitude on WGS 84 through PROJ, the
// projection library of Debian's libproj-dev: NXNODES.CSV and the GeoJSON of a
// run hold longitude and latitude.
#pragma once

#include <string>

#include "net_nodes.h"

namespace norax::tools {

// "EPSG:3735", "epsg:3735" or "3735" as "EPSG:3735"; a Failure naming `where`
// for anything else.
std::string epsg_code(const std::string& text, const std::string& where);

// Every point of `coordinates`, given in `crs` ("EPSG:N"), to longitude and
// latitude; EPSG:4326 leaves them as they are. Errors name the node.
void reproject_to_lon_lat(NodeCoordinates& coordinates, const std::string& crs);

}  // namespace norax::tools
