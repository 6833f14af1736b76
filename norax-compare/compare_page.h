// COMPARE.HTML: the runs side by side on one self-contained page.
//
// Like NORAX.HTML the page carries its style and its charts (inline SVG),
// has no script and refers to no other file or address, so it opens offline
// and prints. Sections: the runs (title, mode, date); system figures with
// differences from the base; figures by facility class; screenline volumes
// and counts or capacities; a scatter of each run's link volumes against the
// base's; the links of largest change in volume and in volume/capacity; links
// added and removed; the fit figures of validation runs with their criteria;
// with node coordinates in the base's folder, a map of volume change. What
// the runs do not share is listed, not silently dropped.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "figure_table.h"
#include "input/node_coordinates.h"
#include "link_join.h"
#include "run_outputs.h"

namespace norax::compare {

inline constexpr const char* k_compare_page_file = "COMPARE.HTML";

// The page's lines, without line ends. `nodes` are the base run's node
// coordinates (empty without NXNODES.CSV).
std::vector<std::string> compare_page(const std::vector<RunOutputs>& runs, const std::vector<ComparedFigure>& figures,
                                      const LinkJoin& join, const NodeCoordinates& nodes);

}  // namespace norax::compare
