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

// Fills the total cells of one slot's F x A x L block (facility-type cell F,
// area-type cell A, lane class L) with the sums of the inner cells they cover.
// The totals must hold 0.0 on entry; the sums run in increasing index order.
void form_totals(float* block, int F, int A, int L);

// Computes the ratios, percentages, averages and speeds of the derived slots
// in every cell, totals included, so a total cell holds the ratio of its
// totals. A slot whose divisor is 0 keeps its value; `LINKS_CNT` becomes the
// percentage of links with counts wherever `LINKS` is not 0.
void derive_measures(StatsBlock& stats);

// The list of links with no assigned volume, eight pairs a line and 20 lines a
// page, each page under its title block, closed by a border line. An empty
// list writes only the border line.
void write_no_volume_list(Report& report, const std::vector<NodePair>& list);

// Completes `eval.stats` and writes the rest of the report; closes
// SCRNLINE.ASC at the end when the ASCII switch is on. `year_alt` is the
// network name's year and alternative, shown in the page titles.
void write_reports(Report& report, Evaluation& eval, const RunSettings& settings, const std::string& year_alt,
                  const TypeMaps& types);

}  // namespace norax
