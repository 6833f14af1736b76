// Facility-type codes of link types given by name (--ft-map): pairs on the
// command line, a file of name,code rows, or the built-in map of the OSM road
// classes that OSM converters write (--ft-map osm).
#pragma once

#include <map>
#include <string>

namespace norax::tools {

class FacilityTypeMap {
 public:
  // One --ft-map value: "osm", "NAME:FT,...", or the path of a name,code file.
  void add(const std::string& value);
  bool given() const { return m_osm || !m_codes.empty(); }

  enum class Found { code, not_road, none };
  // The FT code of `name` (any case): from the map, or the name itself when
  // it is a number; not_road for a class of the osm map that is not a road.
  Found find(const std::string& name, double& code) const;

 private:
  void add_code(const std::string& name, const std::string& code_text, const std::string& where);
  bool m_osm = false;
  std::map<std::string, long> m_codes;  // by lower-case name
};

}  // namespace norax::tools
