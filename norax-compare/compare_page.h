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
//
// Every change is against the base (the first run). A percent change of more
// than the flag (--flag-change, 10 % unless given) is marked "flagged" in
// words and colour; a fit figure is coloured red when it lies further from
// its target than the base's, green when closer, and a verdict that differs
// from the base's says so in words ("now meets", "no longer meets"). A
// count (links) is written without decimals when it is whole; facility
// classes carry one name across the tables (compare_figures).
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
// A change from the base of more than this percentage is marked on the page
// (--flag-change).
inline constexpr double k_default_flag_change_percent = 10.0;

// The page's lines, without line ends. `nodes` are the base run's node
// coordinates (empty without NXNODES.CSV); a change of more than
// `flag_change_percent` % of the base's figure is marked.
std::vector<std::string> compare_page(const std::vector<RunOutputs>& runs, const std::vector<ComparedFigure>& figures,
                                      const LinkJoin& join, const NodeCoordinates& nodes,
                                      double flag_change_percent = k_default_flag_change_percent);

}  // namespace norax::compare
