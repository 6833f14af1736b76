#include "input/node_coordinates.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <tuple>

#include "base/csv_reader.h"
#include "base/number_fields.h"
#include "base/run_exit.h"
#include "base/run_files.h"
#include "input/network_format.h"

namespace norax {
namespace {

std::string_view strip_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Far above any row of node, x and y with a few more columns beside them.
constexpr std::size_t k_max_row_bytes = k_max_csv_record_bytes;

// How the rows are split: blanks around a cell are dropped (inside quotes
// too, below), and a quote inside a bare cell is text.
CsvOptions row_options() {
  CsvOptions options;
  options.trim_blanks = true;
  options.bare_quotes = true;
  options.max_record_bytes = k_max_row_bytes;
  return options;
}

class RowError {
 public:
  RowError(const std::string& file, long line) : m_where(file + ": line " + std::to_string(line) + ": ") {}
  [[noreturn]] void fail(const std::string& what) const { file_error(m_where + what); }

 private:
  std::string m_where;
};

}  // namespace

NodeCoordinates NodeCoordinates::read(CsvRecordReader& records, const std::string& display_name) {
  NodeCoordinates nodes;
  // The line of each node given so far, by node number, 0 for none: a node
  // given twice is found as it is read, so the points held never outnumber
  // the nodes a network can have.
  std::vector<long> line_of_node(static_cast<std::size_t>(network_format::k_max_node_number) + 1, 0);
  std::size_t node_column = 0, x_column = 0, y_column = 0, columns = 0;
  bool header_read = false;
  std::vector<std::string> cells;
  bool placed = false;  // a point has set the bounds
  for (;;) {
    const bool more = records.next();
    const RowError error(display_name, records.line());
    if (records.fault() == CsvFault::read_error) file_error(display_name + ": " + records.fault_text());
    if (records.fault() != CsvFault::none) error.fail(records.fault_text());
    if (!more) break;
    // A line of blanks is a blank row.
    if (records.size() == 1 && !records.quoted(0) && records.field(0).empty()) continue;
    cells.clear();
    for (std::string_view cell : records.fields()) cells.emplace_back(strip_blanks(cell));
    if (!header_read) {
      auto column_of = [&](std::string_view name) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
          std::string lower = cells[c];
          for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          if (lower == name) return c;
        }
        error.fail("no column named \"" + std::string(name) +
                   "\" (the first row names the columns node, x and y)");
      };
      node_column = column_of("node");
      x_column = column_of("x");
      y_column = column_of("y");
      columns = cells.size();
      header_read = true;
      continue;
    }
    if (cells.size() != columns)
      error.fail(std::to_string(cells.size()) + " fields, expected " + std::to_string(columns) + " as in the first row");
    NodePoint point;
    const std::string& node_text = cells[node_column];
    if (!parse_whole_number(node_text, point.node) || point.node <= 0)
      error.fail("node \"" + node_text + "\" is not a node number");
    if (point.node > network_format::k_max_node_number)
      error.fail("node " + node_text + " is past " + std::to_string(network_format::k_max_node_number) +
                 ", the largest node number of a network");
    long& first_line = line_of_node[static_cast<std::size_t>(point.node)];
    if (first_line != 0)
      error.fail("node " + std::to_string(point.node) + " is given again (first on line " + std::to_string(first_line) +
                 ")");
    first_line = static_cast<long>(records.line());
    auto coordinate = [&](std::size_t column, const char* name) {
      const std::string& text = cells[column];
      double value = 0.0;
      if (!parse_decimal_number(text, value))
        error.fail(std::string(name) + " \"" + text + "\" is not a number");
      return value;
    };
    // A node whose place is not known keeps its row with x and y empty.
    if (cells[x_column].empty() && cells[y_column].empty()) {
      point.x = point.y = std::nan("");
    } else {
      point.x = coordinate(x_column, "x");
      point.y = coordinate(y_column, "y");
      // The bounds of the points, in file order: the row that stretches a
      // span beyond a finite number is the one named.
      if (!placed) {
        nodes.m_min_x = nodes.m_max_x = point.x;
        nodes.m_min_y = nodes.m_max_y = point.y;
        placed = true;
      }
      nodes.m_min_x = std::min(nodes.m_min_x, point.x);
      nodes.m_max_x = std::max(nodes.m_max_x, point.x);
      nodes.m_min_y = std::min(nodes.m_min_y, point.y);
      nodes.m_max_y = std::max(nodes.m_max_y, point.y);
      for (const auto& [name, column, low, high] :
           {std::tuple{"x", x_column, nodes.m_min_x, nodes.m_max_x}, std::tuple{"y", y_column, nodes.m_min_y, nodes.m_max_y}})
        if (!std::isfinite(high - low))
          error.fail(std::string(name) + " \"" + cells[column] + "\" lies too far from the other nodes: the span of " +
                     name + " would not be a finite number");
    }
    nodes.m_points.push_back(point);
  }
  if (nodes.m_points.empty()) file_error(display_name + ": no node rows after the first row");

  std::vector<NodePoint> sorted = std::move(nodes.m_points);
  std::sort(sorted.begin(), sorted.end(), [](const NodePoint& a, const NodePoint& b) { return a.node < b.node; });
  nodes.m_points.clear();
  nodes.m_present = true;
  for (const NodePoint& p : sorted) {
    if (std::isnan(p.x)) {
      ++nodes.m_unplaced;
      continue;
    }
    nodes.m_points.push_back(p);
  }
  return nodes;
}

NodeCoordinates NodeCoordinates::parse(std::string_view contents, const std::string& display_name) {
  CsvRecordReader records(contents, row_options());
  return read(records, display_name);
}

NodeCoordinates NodeCoordinates::load(const std::filesystem::path& dir) {
  return load(dir / k_node_coordinates_file_name, k_node_coordinates_file_name);
}

NodeCoordinates NodeCoordinates::load(const std::filesystem::path& path, const std::string& display_name) {
  if (!input_present(path, display_name)) return NodeCoordinates{};
  std::uint64_t size_bytes = 0;
  CsvRecordReader records(open_input(path, display_name, size_bytes), row_options());
  return read(records, display_name);
}

const NodePoint* NodeCoordinates::find(std::int32_t node) const {
  auto it = std::lower_bound(m_points.begin(), m_points.end(), node,
                             [](const NodePoint& p, std::int32_t n) { return p.node < n; });
  return it != m_points.end() && it->node == node ? &*it : nullptr;
}

bool NodeCoordinates::lon_lat() const {
  return !empty() && m_min_x >= -180.0 && m_max_x <= 180.0 && m_min_y >= -90.0 && m_max_y <= 90.0;
}

}  // namespace norax
