// NXNODEMAP.CSV: the original id of every node number of a network that
// norax-net built with --renumber, one row "node,id" per node under the header
// row "node,id" (RFC 4180: an id may be quoted, and a quoted id may hold
// commas, doubled quotes and line ends). The run reads it from its folder to
// show the original ids beside the stored numbers; the report never uses it.
// The file is bounded as every text input is (base/text_file.h), and names no
// node past those a network holds. The ids are UTF-8: a byte that is not part
// of UTF-8 text, or a control character, is kept as U+FFFD, and counted
// (base/utf8_text.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace norax {

inline constexpr const char* k_node_map_file_name = "NXNODEMAP.CSV";

class NodeMap {
 public:
  bool empty() const { return m_ids.empty(); }
  // The original id of a node number; empty when the map does not name it.
  std::string_view id(std::int32_t node) const {
    auto it = m_ids.find(node);
    return it == m_ids.end() ? std::string_view() : std::string_view(it->second);
  }
  std::size_t size() const { return m_ids.size(); }
  // Gives a node its id; false when the node has one already.
  bool add(std::int32_t node, std::string id) { return m_ids.emplace(node, std::move(id)).second; }
  // Bytes of the file's ids that were not UTF-8, and control characters,
  // each now U+FFFD.
  std::size_t replaced_bytes() const { return m_replaced_bytes; }
  void count_replaced(std::size_t bytes) { m_replaced_bytes += bytes; }

 private:
  std::map<std::int32_t, std::string> m_ids;
  std::size_t m_replaced_bytes = 0;
};

// The node number a cell of a node file holds (NXNODEMAP.CSV, NXLINKMAP.CSV):
// digits only, at most k_max_node_number. Empty when it is one, else what is
// wrong, naming the cell as `column`.
std::string node_number_problem(std::string_view column, std::string_view text, std::int32_t& node);

// The map of NXNODEMAP.CSV in `dir`; an empty map when there is no such file.
// A malformed file ends the run with a file error naming the line.
NodeMap read_node_map(const std::filesystem::path& dir);
// The map in a file's contents (for tests).
NodeMap parse_node_map(std::string_view contents, const std::string& display_name);

}  // namespace norax
