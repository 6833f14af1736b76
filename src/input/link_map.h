// NXLINKMAP.CSV: what norax-net build knows of each stored link entry beyond
// the network file: `a,b,link_id,name,station,geography`, one row per entry
// that has any of them. The run reads the geography (a county, a district)
// that the comparison with the road inventory (NXHPMS.CSV) is made by;
// columns are found by name, and a file without a geography column gives
// every link none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace norax {

inline constexpr const char* k_link_map_file_name = "NXLINKMAP.CSV";

class LinkGeography {
 public:
  bool present() const { return m_present; }
  // The link's geography; empty when it has none.
  std::string_view of(std::int32_t a_node, std::int32_t b_node) const;

  friend LinkGeography parse_link_geography(std::string_view contents, const std::string& display_name);
  friend LinkGeography read_link_geography(const std::filesystem::path& dir);

 private:
  bool m_present = false;
  std::unordered_map<std::uint32_t, std::string> m_geography;
};

LinkGeography parse_link_geography(std::string_view contents, const std::string& display_name);
// The geography column of NXLINKMAP.CSV in `dir`, when the file is there.
LinkGeography read_link_geography(const std::filesystem::path& dir);

}  // namespace norax
