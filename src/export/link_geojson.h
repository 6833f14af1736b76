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
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "export/output_files.h"
#include "eval/evaluated_link.h"
#include "input/node_coordinates.h"
#include "input/link_names.h"
#include "input/node_map.h"
#include "base/text_output.h"

namespace norax {


// A JSON string literal of `text` (UTF-8 passed through, controls escaped).
std::string json_string(std::string_view text);

// One feature of a record, without a line end.
std::string link_feature(const EvaluatedLink& link, const NodeCoordinates& nodes, const NodeMap& node_ids,
                         const LinkNames& link_names);

class LinkGeoJsonWriter : public LinkObserver {
 public:
  LinkGeoJsonWriter(const std::filesystem::path& dir, const NodeCoordinates& nodes, const NodeMap& node_ids,
                    const LinkNames& link_names);
  void add(const EvaluatedLink& link) override;
  void close();

 private:
  TextOutput m_file;
  const NodeCoordinates& m_nodes;
  const NodeMap& m_node_ids;
  const LinkNames& m_link_names;
  std::string m_pending;  // the last feature, written when the next one or the end shows what follows it
};

}  // namespace norax
