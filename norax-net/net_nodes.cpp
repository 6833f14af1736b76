/*
 * Reads node coordinates from one of three kinds of file and assigns the numbers that the
 * network's links use. read_node_coordinates takes GeoJSON by file extension, a CSV table when the
 * first line holds a comma, and otherwise a TNTP node list. It keys each node through node_key, so
 * "0012" in one file matches "12" in another. NodeNumbers gathers keys with add, then settle
 * either numbers them 1..N or takes each key as its own number. The CSV writers walk the settled
 * numbers in ascending order, and write_node_files hands their text to the output set.
 */
#include "net_nodes.h"

#include <algorithm>
#include <cmath>

#include "net_csv.h"
#include "base/csv_text.h"

namespace norax::tools {

namespace {

// The end of text is lower-cased before comparing, so ".GEOJSON" matches; tail itself must be
// given in lower case.
bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && NamedCells::lower_case(text.substr(text.size() - tail.size())) == tail;
}

// Reads line by line, not as parsed JSON: a point counts only when "id" and "coordinates" stand on
// the same line, and other lines are skipped. A later point with the same key replaces an earlier
// one.
void read_geojson_points(const std::string& path, NodeCoordinates& nodes) {
  TextLines in(path);
  std::string line;
  while (in.next(line)) {
    const int line_number = in.number();
    std::string where = path + ": row " + std::to_string(line_number) + ", column ";
    std::size_t id = line.find("\"id\"");
    std::size_t coordinates = line.find("\"coordinates\"");
    if (id == std::string::npos || coordinates == std::string::npos) continue;
    // Skips the 4 characters of the quoted "id", then any blanks, colon and opening quote, so both
    // "id": "A7" and "id": 12 start at the value.
    std::size_t id_start = line.find_first_not_of(" :\"", id + 4);
    std::size_t open = line.find('[', coordinates);
    std::size_t comma = line.find(',', open);
    std::size_t close = line.find(']', comma);
    if (id_start == std::string::npos || open == std::string::npos || comma == std::string::npos ||
        close == std::string::npos)
      throw Failure{path + ": row " + std::to_string(line_number) + ": a point without an id and two coordinates"};
    auto cell = [](std::string s) {
      s.erase(0, s.find_first_not_of(" "));
      s.erase(s.find_last_not_of(" ") + 1);
      return s;
    };
    // The id ends at a comma, quote or closing brace; with none, npos as the length takes the rest
    // of the line.
    std::size_t id_end = line.find_first_of(",\"}", id_start);
    std::string key = node_key(cell(line.substr(id_start, id_end == std::string::npos ? id_end : id_end - id_start)));
    // x lies between the bracket and the first comma after it, and y between that comma and the
    // next closing bracket.
    nodes.points[key] = {number(cell(line.substr(open + 1, comma - open - 1)), where + "coordinates"),
                         number(cell(line.substr(comma + 1, close - comma - 1)), where + "coordinates")};
  }
}

void read_node_table(const std::string& path, NodeCoordinates& nodes) {
  CsvTable table(path, "column names");
  NamedCells named(table);
  // Prefers the GMNS name and falls back to the plain one; the error names only the GMNS column.
  auto column = [&](const char* gmns, const char* plain) {
    if (named.has(gmns)) return std::string(gmns);
    if (named.has(plain)) return std::string(plain);
    throw Failure{path + ": row 1: no column " + gmns};
  };
  std::string id = column("node_id", "node");
  std::string x = column("x_coord", "x");
  std::string y = column("y_coord", "y");
  for (const CsvTable::Row& row : table.rows) {
    std::string key = node_key(named.get(row, id));
    if (key.empty()) throw Failure{table.where(row, named.spelled(id)) + ": no node id"};
    // An area_type is recorded even for a node that is skipped below for lacking a position. It
    // must be a whole number in 0..255, so 3.5 and 256 both fail.
    if (named.has("area_type") && !named.get(row, "area_type").empty()) {
      std::string where = table.where(row, named.spelled("area_type"));
      double area_type = number(named.get(row, "area_type"), where);
      if (area_type < 0 || area_type > 255 || area_type != std::round(area_type))
        throw Failure{where + ": " + named.get(row, "area_type") + " is not an area type (0..255)"};
      nodes.area_types[key] = static_cast<long>(area_type);
    }
    if (named.get(row, x).empty() || named.get(row, y).empty()) continue;  // a node without a position
    Point point{number(named.get(row, x), table.where(row, named.spelled(x))),
                number(named.get(row, y), table.where(row, named.spelled(y)))};
    // Unlike the GeoJSON and TNTP readers, a table that gives the same key twice is an error.
    if (!nodes.points.emplace(key, point).second)
      throw Failure{table.where(row, named.spelled(id)) + ": node " + key + " is given twice"};
  }
}

void read_tntp_nodes(const std::string& path, NodeCoordinates& nodes) {
  TextLines in(path);
  std::string line;
  while (in.next(line)) {
    const int line_number = in.number();
    std::string where = path + ": row " + std::to_string(line_number) + ", column ";
    std::vector<std::string> cells = tntp_words(line);
    // Rows with fewer than three words, or whose first word is not digits, are skipped.
    if (cells.size() < 3 || !is_digits(cells[0])) continue;  // the heading
    nodes.points[node_key(cells[0])] = {number(cells[1], where + "X"), number(cells[2], where + "Y")};
  }
}

// Whole numbers by value, then text ids in byte order.
bool id_before(const std::string& a, const std::string& b) {
  // Keys from node_key have no leading zeros, so among whole numbers the shorter is smaller and
  // equal lengths compare as text: "9" before "10" before "11", and any of them before "A".
  bool a_number = is_digits(a), b_number = is_digits(b);
  if (a_number != b_number) return a_number;
  if (a_number && a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

std::string node_key(const std::string& id) {
  std::string text = id;
  // A trailing ".0" is dropped only when digits come before it: "12.0" becomes "12", while "12.5"
  // and "A.0" are returned as given.
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0 && is_digits(text.substr(0, text.size() - 2)))
    text.resize(text.size() - 2);
  if (!is_digits(text)) return id;
  // Leading zeros are stripped, and an id of only zeros becomes "0".
  std::size_t first = text.find_first_not_of('0');
  return first == std::string::npos ? "0" : text.substr(first);
}

NodeCoordinates read_node_coordinates(const std::string& path) {
  NodeCoordinates nodes;
  nodes.path = path;
  if (ends_with(path, ".geojson") || ends_with(path, ".json")) {
    read_geojson_points(path, nodes);
    nodes.lon_lat = true;
  } else {
    std::string first;
    {
      TextLines in(path);
      in.next(first);
    }
    if (first.find(',') != std::string::npos)
      read_node_table(path, nodes);
    else
      read_tntp_nodes(path, nodes);
    // For tables and TNTP files, lon_lat stays true only if every point has |x| ≤ 180 and |y| ≤
    // 90; GeoJSON sets it without a check.
    nodes.lon_lat = true;
    for (const auto& [node, point] : nodes.points)
      nodes.lon_lat = nodes.lon_lat && std::fabs(point.x) <= 180 && std::fabs(point.y) <= 90;
  }
  if (nodes.points.empty()) throw Failure{path + ": no node coordinates"};
  return nodes;
}

// try_emplace keeps the place of the first use; a later add of the same key changes nothing.
void NodeNumbers::add(const std::string& key, const std::string& where_used) { m_where.try_emplace(key, where_used); }

void NodeNumbers::settle() {
  std::vector<std::string> keys;
  // m_where is a map, so the keys come out in byte order; renumbering sorts them again with
  // id_before.
  for (const auto& [key, where] : m_where) keys.push_back(key);
  if (m_renumber) {
    std::sort(keys.begin(), keys.end(), id_before);
    // The count is checked before numbering, so numbers run 1..N with N at most m_largest. For
    // keys "b", "10", "9" this gives 9→1, 10→2, b→3.
    if (keys.size() > m_largest)
      throw Failure{std::to_string(keys.size()) + " nodes are more than the " + std::to_string(m_largest) +
                    " node numbers the network holds"};
    std::uint32_t next = 1;
    for (const std::string& key : keys) {
      m_number[key] = next;
      m_id[next++] = key;
    }
    return;
  }
  // Without renumbering, each key must be a whole number from 1 up to m_largest.
  for (const std::string& key : keys) {
    const std::string& where = m_where.at(key);
    if (!is_digits(key))
      throw Failure{where + ": node \"" + key + "\" is not a node number (--renumber numbers the nodes 1..N)"};
    if (key == "0")
      throw Failure{where + ": node 0 is not a node number: a network numbers its nodes from 1 (--renumber numbers "
                    "the nodes 1..N)"};
    // The length test comes first: m_largest is a uint32_t of at most 10 digits, so longer keys
    // are refused before stoull could overflow on them.
    if (key.size() > 10 || std::stoull(key) > m_largest)
      throw Failure{where + ": node " + key + " is past " + std::to_string(m_largest) +
                    ", the largest node number the network holds (--renumber numbers the nodes 1..N)"};
    auto node = static_cast<std::uint32_t>(std::stoul(key));
    m_number[key] = node;
    m_id[node] = key;
  }
}

std::string nodes_csv_text(const NodeNumbers& nodes, const NodeCoordinates& coordinates) {
  // Rows end in CRLF; a node with no coordinates gets both cells empty, e.g. "5,,".
  std::string text = "node,x,y\r\n";
  for (const auto& [node, id] : nodes.ids()) {
    text += std::to_string(node) + ",";
    auto point = coordinates.points.find(id);
    if (point != coordinates.points.end())
      text += csv_number(point->second.x) + "," + csv_number(point->second.y);
    else
      text += ",";
    text += "\r\n";
  }
  return text;
}

std::string node_map_csv_text(const NodeNumbers& nodes) {
  std::string text = "node,id\r\n";
  // Ids go through csv_field because they may be any text.
  for (const auto& [node, id] : nodes.ids()) text += std::to_string(node) + "," + csv_field(id) + "\r\n";
  return text;
}

void write_node_files(NetworkOutputs& outputs, const NodeNumbers& nodes, const NodeCoordinates* coordinates,
                      bool renumbered) {
  // A side file not written here is not left in place: commit removes any earlier copy.
  if (coordinates != nullptr) outputs.side_file(k_nodes_file_name, nodes_csv_text(nodes, *coordinates));
  if (renumbered) outputs.side_file(k_node_map_file_name, node_map_csv_text(nodes));
}

}  // namespace norax::tools
