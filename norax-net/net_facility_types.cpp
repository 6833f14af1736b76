#include "net_facility_types.h"

#include <cmath>
#include <cstdint>

#include "base/number_fields.h"
#include "net_csv.h"

namespace norax::tools {

namespace {

struct OsmClass {
  const char* name;
  long ft;  // 0: not a road
};

// OSM road classes onto the facility types a run reports without a label
// file (1 freeway, 2 divided arterial, 3 undivided arterial, 4 collector,
// 5 local street); ramps take the class they lead to. The classes of rail and
// of people on foot or on bicycles are not roads.
constexpr OsmClass k_osm_classes[] = {
    {"motorway", 1},   {"motorway_link", 1},  {"trunk", 2},      {"trunk_link", 2},
    {"primary", 2},    {"primary_link", 2},   {"secondary", 3},  {"secondary_link", 3},
    {"tertiary", 4},   {"tertiary_link", 4},  {"residential", 5}, {"unclassified", 5},
    {"service", 5},    {"connector", 5},      {"rail", 0},        {"light_rail", 0},
    {"subway", 0},     {"tram", 0},           {"footway", 0},     {"cycleway", 0},
    {"path", 0},       {"pedestrian", 0},     {"steps", 0},
};

}  // namespace

void FacilityTypeMap::add_code(const std::string& name, const std::string& code_text, const std::string& where) {
  std::int64_t code = 0;
  if (!parse_whole_number(code_text, code) || code < 1 || code > 99)
    throw Failure{where + ": \"" + name + ":" + code_text + "\": FT codes lie in 1..99"};
  m_codes[NamedCells::lower_case(name)] = static_cast<long>(code);
}

void FacilityTypeMap::add(const std::string& value) {
  if (value == "osm") {
    m_osm = true;
    return;
  }
  if (value.find(':') != std::string::npos) {
    for (const std::string& pair : split_csv(value)) {
      std::size_t colon = pair.rfind(':');
      if (colon == std::string::npos || colon == 0) throw Failure{"--ft-map: \"" + pair + "\" is not NAME:FT"};
      add_code(pair.substr(0, colon), pair.substr(colon + 1), "--ft-map");
    }
    return;
  }
  // A file of name,code rows; a first row whose code is not a number names
  // the columns.
  CsvTable table(value, "name,code rows");
  std::vector<CsvTable::Row> rows = table.rows;
  std::int64_t first_code = 0;
  if (table.names.size() == 2 && parse_whole_number(table.names[1], first_code))
    rows.insert(rows.begin(), CsvTable::Row{1, table.names});
  for (const CsvTable::Row& row : rows) {
    if (row.cells.size() != 2) throw Failure{table.where(row) + ": not a name,code row"};
    add_code(row.cells[0], row.cells[1], table.where(row));
  }
}

FacilityTypeMap::Found FacilityTypeMap::find(const std::string& name, double& code) const {
  std::string key = NamedCells::lower_case(name);
  auto mapped = m_codes.find(key);
  if (mapped != m_codes.end()) {
    code = static_cast<double>(mapped->second);
    return Found::code;
  }
  if (m_osm)
    for (const OsmClass& osm : k_osm_classes)
      if (key == osm.name) {
        code = static_cast<double>(osm.ft);
        return osm.ft == 0 ? Found::not_road : Found::code;
      }
  code = 0;
  if (name.empty()) return Found::code;
  if (!parse_decimal_number(name, code)) return Found::none;
  code = std::round(code);
  return Found::code;
}

}  // namespace norax::tools
