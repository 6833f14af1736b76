// NXNODES.CSV: where the nodes of the network lie.
//
// A CSV file (RFC 4180, UTF-8) whose first row names its columns; the columns
// node, x and y are read and any others are passed over, in any order:
//
//   node,x,y
//   1,-93.2650,44.9778
//
// node is the network's node number (a whole number), x and y are decimal
// numbers: longitude and latitude in degrees, or the easting and northing of a
// projected system. A node whose place is not known has x and y both empty;
// it is counted, and has no point. Blank rows are passed over, blanks around a
// cell are dropped, and a quoted cell may hold commas and line ends. A row that
// cannot be read, a node given twice, a point so far from the others that the
// span of x or y is not a finite number (1e308 beside -1e308), or a file
// without a data row ends the run with a file error naming the line. The file is opened as every input is
// (base/run_files.h): a directory, FIFO or device at its name is an error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace norax {

class CsvRecordReader;

inline constexpr const char* k_node_coordinates_file_name = "NXNODES.CSV";

struct NodePoint {
  std::int32_t node = 0;
  double x = 0.0;
  double y = 0.0;
};

class NodeCoordinates {
 public:
  // Reads the file's contents; errors name the file as `display_name`.
  static NodeCoordinates parse(std::string_view contents, const std::string& display_name);
  // Reads NXNODES.CSV from `dir`; empty (no nodes) when the file is absent.
  static NodeCoordinates load(const std::filesystem::path& dir);
  // Reads the file at `path`, named `display_name` in errors; empty when absent.
  static NodeCoordinates load(const std::filesystem::path& path, const std::string& display_name);

  // Whether the file was there.
  bool present() const { return m_present; }
  // No point at all (no file, or only nodes without a place).
  bool empty() const { return m_points.empty(); }
  // Nodes with a point, and nodes without a place.
  std::size_t size() const { return m_points.size(); }
  std::size_t unplaced() const { return m_unplaced; }
  // The point of `node`, or null when the file does not place it.
  const NodePoint* find(std::int32_t node) const;

  // Bounds of every point.
  double min_x() const { return m_min_x; }
  double max_x() const { return m_max_x; }
  double min_y() const { return m_min_y; }
  double max_y() const { return m_max_y; }
  // Every x within -180..180 and every y within -90..90: longitude and latitude.
  bool lon_lat() const;

 private:
  static NodeCoordinates read(CsvRecordReader& records, const std::string& display_name);

  std::vector<NodePoint> m_points;  // by node number
  std::size_t m_unplaced = 0;
  bool m_present = false;
  double m_min_x = 0.0, m_max_x = 0.0, m_min_y = 0.0, m_max_y = 0.0;
};

}  // namespace norax
