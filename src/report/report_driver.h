// The report driver: completes the statistics block after the link pass and
// writes every report page that follows the engine's own pages.
//
// Order of a run's last pages: totals and derived measures, then in a
// validation run the list of links without volume and the 24 lane tables, in an
// analysis run the analysis tables and level-of-service pages; then the
// screenline summary pages and last the statistics summary page.
#pragma once

#include <string>
#include <vector>

#include "eval/evaluation.h"
#include "eval/stats.h"
#include "input/labels.h"

namespace norax {

class Report;
struct RunSettings;

// The list of links with no assigned volume, eight pairs a line and 20 lines a
// page, each page under its title block, closed by a border line. An empty
// list writes only the border line.
void write_no_volume_list(Report& report, const std::vector<NodePair>& list);

// Writes the rest of the report from the completed evaluation; closes
// SCRNLINE.ASC at the end when the ASCII switch is on. `year_alt` is the
// network name's year and alternative, shown in the page titles.
void write_reports(Report& report, Evaluation& eval, const RunSettings& settings, const std::string& year_alt,
                  const TypeMaps& types);

}  // namespace norax
