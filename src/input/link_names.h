// NXLINKMAP.CSV: what norax-net build keeps of a link table's rows beside the
// network, one row per stored network entry that has any of it, under the
// header row "a,b,link_id,name,station,geography":
//   a, b       the entry's A and B node numbers as the network stores them
//   link_id    the row's link id; for a two-way entry made of the rows A-B
//              and B-A both ids, the A-B row's first, joined by ";"
//   name       the street name
//   station    the count station's id
//   geography  the area the link lies in
// Empty cells are not given. The columns are found by name in the header row
// (a and b are required, any other column is passed over), so a file with
// fewer or more columns reads too. The run reads the file from its folder when
// it is there and shows the texts beside the node numbers (NXLINKS.CSV,
// NXLINKS.GEOJSON, the page); the report never uses it. The file is bounded as
// every text input is (a record of at most k_max_text_line_bytes), names no
// node past those a network holds and no entry twice. The texts are UTF-8 as
// NXNODEMAP.CSV's ids are: a byte that is not, or a control character, is
// kept as U+FFFD and counted (base/utf8_text.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace norax {

inline constexpr const char* k_link_names_file_name = "NXLINKMAP.CSV";

struct LinkName {
  std::string link_id;
  std::string name;
  std::string station;
  std::string geography;
};

class LinkNames {
 public:
  bool empty() const { return m_names.empty(); }
  std::size_t size() const { return m_names.size(); }
  // The texts of the entry A-B; for a direction of a two-way entry those of
  // B-A when A-B has none. Null when the file names neither.
  const LinkName* find(std::int32_t a, std::int32_t b, bool two_way) const {
    if (const LinkName* name = find_exact(a, b)) return name;
    return two_way ? find_exact(b, a) : nullptr;
  }
  // Gives the entry A-B its texts; false when it has them already.
  bool add(std::int32_t a, std::int32_t b, LinkName name) { return m_names.emplace(key(a, b), std::move(name)).second; }
  // Bytes that were not UTF-8 text, and control characters, each now U+FFFD.
  std::size_t replaced_bytes() const { return m_replaced_bytes; }
  void count_replaced(std::size_t bytes) { m_replaced_bytes += bytes; }

 private:
  static std::uint32_t key(std::int32_t a, std::int32_t b) {
    return static_cast<std::uint32_t>(a) << 16 | static_cast<std::uint32_t>(b);
  }
  const LinkName* find_exact(std::int32_t a, std::int32_t b) const {
    if (a < 0 || b < 0 || a > 0xffff || b > 0xffff) return nullptr;
    auto it = m_names.find(key(a, b));
    return it == m_names.end() ? nullptr : &it->second;
  }
  std::unordered_map<std::uint32_t, LinkName> m_names;
  std::size_t m_replaced_bytes = 0;
};

// The texts of NXLINKMAP.CSV in `dir`; none when there is no such file. A
// malformed file ends the run with a file error naming the line.
LinkNames read_link_names(const std::filesystem::path& dir);
// The texts in a file's contents (for tests).
LinkNames parse_link_names(std::string_view contents, const std::string& display_name);

}  // namespace norax
