/*
 * Reads the geography column of the link map into a table keyed by the A-B node pair.
 * parse_link_geography reads text held in memory and read_link_geography reads the file in a
 * folder. Both mark the result present and then fill it through read_rows. Lookups through of()
 * give an empty view when a node lies outside 1..0xFFFF or the pair has no row.
 */
#include "input/link_map.h"

#include "base/run_files.h"
#include "base/utf8_text.h"
#include "input/csv_rows.h"

namespace norax {
namespace {

std::uint32_t key_of(std::int32_t a_node, std::int32_t b_node) {
  // A goes in the high 16 bits and B in the low 16, so A-B and B-A get different keys; for example
  // A=3, B=7 gives 3 << 16 | 7 = 196615.
  return static_cast<std::uint32_t>(a_node) << 16 | static_cast<std::uint32_t>(b_node);
}

void read_rows(CsvRows& rows, std::unordered_map<std::uint32_t, std::string>& geography) {
  const std::size_t a = *rows.column("a", true);
  const std::size_t b = *rows.column("b", true);
  const std::optional<std::size_t> column = rows.column("geography", false);
  // Without a geography column no row is read, so the map stays empty and every link gives none.
  if (!column) return;
  while (rows.next()) {
    // The node numbers are read before the empty-cell test, so every row's a and b go through
    // rows.node even when its geography is empty.
    const std::int32_t a_node = rows.node(a, "a");
    const std::int32_t b_node = rows.node(b, "b");
    // An empty cell stores nothing, which gives the same empty result as a pair with no row.
    if (rows.cell(*column).empty()) continue;
    std::string name;
    append_clean_utf8(name, rows.cell(*column));
    // emplace keeps the first name and reports false for a key already stored, so a repeated A-B
    // pair goes to rows.fail.
    if (!geography.emplace(key_of(a_node, b_node), std::move(name)).second)
      rows.fail("link " + std::to_string(a_node) + "-" + std::to_string(b_node) + " is given twice");
  }
}

}  // namespace

std::string_view LinkGeography::of(std::int32_t a_node, std::int32_t b_node) const {
  // Rejecting nodes outside 1..0xFFFF before building the key stops one node's bits from spilling
  // into the other's half.
  if (a_node < 1 || b_node < 1 || a_node > 0xFFFF || b_node > 0xFFFF) return {};
  const auto at = m_geography.find(key_of(a_node, b_node));
  // The view points into the map's own string, so it is valid only while this LinkGeography is
  // alive and unchanged.
  return at == m_geography.end() ? std::string_view() : std::string_view(at->second);
}

LinkGeography parse_link_geography(std::string_view contents, const std::string& display_name) {
  LinkGeography map;
  // Giving contents counts as present even when the map ends up empty.
  map.m_present = true;
  CsvRows rows(contents, display_name);
  read_rows(rows, map.m_geography);
  return map;
}

LinkGeography read_link_geography(const std::filesystem::path& dir) {
  LinkGeography map;
  const std::filesystem::path path = dir / k_link_map_file_name;
  // With no file the map keeps m_present false.
  if (!input_present(path, k_link_map_file_name)) return map;
  map.m_present = true;
  CsvRows rows(path, k_link_map_file_name);
  read_rows(rows, map.m_geography);
  return map;
}

}  // namespace norax
