// NXLINKS.GEOJSON: the evaluated link records for a GIS, one LineString
// feature per record, in file order, from the A node's point to the B node's.
//
// Each feature's properties are the columns of NXLINKS.CSV, with the same
// numbers (shortest text that reads back) and the original ids as texts when
// the run's folder holds NXNODEMAP.CSV; an undefined value is null. link_id,
// name and station (NXLINKMAP.CSV) are texts or null in every feature. A
// record whose node has no point in NXNODES.CSV keeps its feature with a null
// geometry, so the file holds every record NXLINKS.CSV holds. Coordinates are
// written as NXNODES.CSV gives them: longitude and latitude make a file as
// RFC 7946 describes; other coordinates need their coordinate system assigned
// in the GIS. One feature a line, lines ending in CR LF.
//
// The writer forms each feature in place in the file's buffer, from the one
// attribute table NXLINKS.CSV is written from (export/link_values.h): each
// property name's text and each node's position are formed once, when it
// starts, and copied into every feature with the constant runs between them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/output_files.h"
#include "eval/evaluated_link.h"
#include "input/node_coordinates.h"
#include "input/link_names.h"
#include "input/node_map.h"
#include "base/text_output.h"

namespace norax {


// A JSON string literal of `text` (UTF-8 passed through, controls escaped).
std::string json_string(std::string_view text);

class LinkGeoJsonWriter : public LinkObserver {
 public:
  LinkGeoJsonWriter(const std::filesystem::path& dir, const NodeCoordinates& nodes, const NodeMap& node_ids,
                    const LinkNames& link_names);
  ~LinkGeoJsonWriter();
  void add(const EvaluatedLink& link) override;
  void close();

 private:
  class Properties;
  // The text of a node's position, [x,y], empty for a node without a point.
  std::string_view position(std::int32_t node) const;

  TextOutput m_file;
  const NodeCoordinates& m_nodes;
  const NodeMap& m_node_ids;
  const LinkNames& m_link_names;
  // Features are formed in place in the file's buffer; a feature after the
  // first starts by ending the line of the one before it with a comma.
  std::size_t m_features = 0;
  std::unique_ptr<Properties> m_properties;
  // The positions' texts one after another (padded at the end for a short
  // run's copy), and where each node's starts, by node number (the next
  // entry's start is its end).
  std::string m_positions;
  std::vector<std::uint32_t> m_position_at;
};

}  // namespace norax
