// The road inventory the modelled VMT is compared with, and the map that puts
// each link of the network in a functional system.
//
// NXHPMS.CSV (run folder, optional): the inventory's daily VMT and lane miles
//   f_system,geography,urban_rural,daily_vmt,lane_miles
// f_system 1..7 (1 Interstate, 2 other freeways and expressways, 3 other
// principal arterials, 4 minor arterials, 5 major collectors, 6 minor
// collectors, 7 local); geography (a county, a district: any name) and
// urban_rural ("urban" or "rural", any case) may be empty, for a row of the
// whole network; daily_vmt at least 0; lane_miles at least 0, or empty.
// Columns are found by name; lane_miles may be missing.
//
// NXFSYS.SYN (run folder, needed with NXHPMS.CSV): one record a line, words
// separated by blanks; blank lines and lines starting with "*" are comments.
//   FT    code system    facility-type code (as the network holds it, 0-255)
//                        and its functional system 1..7
//   URBAN code ...       area-type codes whose links are urban
//   RURAL code ...       area-type codes whose links are rural
// A facility type without an FT record is in no functional system: its links
// are left out of the comparison (and counted); an area type in neither
// URBAN nor RURAL is neither, and its links count only towards rows without
// urban_rural. A code given twice is an error.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norax {

class TextFile;

inline constexpr const char* k_inventory_file_name = "NXHPMS.CSV";
inline constexpr const char* k_functional_systems_file_name = "NXFSYS.SYN";
inline constexpr int k_map_codes = 256;  // codes a link entry holds: 8 bits at most

struct InventoryRow {
  int f_system = 0;
  std::string geography;    // empty: every geography
  std::string urban_rural;  // "urban", "rural", or empty: both
  double daily_vmt = 0.0;
  std::optional<double> lane_miles;
};

struct Inventory {
  bool present = false;
  std::vector<InventoryRow> rows;
};

struct FunctionalSystems {
  bool present = false;
  std::array<std::int8_t, k_map_codes> f_system{};  // by facility-type code; 0 none
  std::array<std::string_view, k_map_codes> urban_rural{};  // by area-type code: "urban", "rural" or empty
};

Inventory parse_inventory(std::string_view contents, const std::string& display_name);
// NXHPMS.CSV of `dir` when it is there.
Inventory read_inventory(const std::filesystem::path& dir);

FunctionalSystems read_functional_systems(TextFile& file);
// NXFSYS.SYN of `dir`; `required`: its absence is a file-layer error naming
// NXHPMS.CSV, which needs it.
FunctionalSystems load_functional_systems(const std::filesystem::path& dir, bool required);

}  // namespace norax
