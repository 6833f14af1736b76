#include "input/node_map.h"

#include <vector>

#include "base/run_exit.h"
#include "base/run_files.h"
#include "base/text_file.h"

namespace norax {
namespace {

// The cells of one CSV line; false when a quote is never closed or text
// follows a closing quote.
bool split_line(std::string_view line, std::vector<std::string>& cells) {
  cells.assign(1, std::string());
  bool quoted = false;
  bool closed = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c != '"')
        cells.back() += c;
      else if (i + 1 < line.size() && line[i + 1] == '"')
        cells.back() += line[++i];
      else {
        quoted = false;
        closed = true;
      }
    } else if (c == ',') {
      cells.emplace_back();
      closed = false;
    } else if (closed) {
      return false;
    } else if (c == '"' && cells.back().empty()) {
      quoted = true;
    } else {
      cells.back() += c;
    }
  }
  return !quoted;
}

}  // namespace

NodeMap node_map_from(TextFile& file) {
  NodeMap map;
  std::vector<std::string> cells;
  if (!file.next()) file_error(file.name() + ": the file is empty; the header row \"node,id\" expected");
  std::string header = file.record();
  if (header.compare(0, 3, "\xEF\xBB\xBF") == 0) header.erase(0, 3);  // a byte-order mark
  if (!split_line(header, cells) || cells.size() != 2 || cells[0] != "node" || cells[1] != "id")
    file.fail("the header row \"node,id\" expected");
  while (file.next()) {
    if (file.record().empty()) continue;
    if (!split_line(file.record(), cells)) file.fail("a quote out of place");
    if (cells.size() != 2) file.fail(std::to_string(cells.size()) + " cells, 2 expected (node,id)");
    std::int32_t node = 0;
    if (cells[0].empty() || cells[0].size() > 9 || cells[0].find_first_not_of("0123456789") != std::string::npos ||
        !parse_int_field(cells[0], node))
      file.fail("node \"" + cells[0] + "\" is not a node number");
    if (cells[1].empty()) file.fail("node " + cells[0] + " has no id");
    if (!map.m_ids.emplace(node, cells[1]).second) file.fail("node " + cells[0] + " is given twice");
  }
  return map;
}

NodeMap parse_node_map(std::string_view contents, const std::string& display_name) {
  TextFile file = TextFile::from_text(contents, display_name);
  return node_map_from(file);
}

NodeMap read_node_map(const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / k_node_map_file_name;
  if (!input_present(path, k_node_map_file_name)) return NodeMap();
  TextFile file = TextFile::open(path, k_node_map_file_name);
  return node_map_from(file);
}

}  // namespace norax
