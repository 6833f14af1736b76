// The statistics summary page, the last page of every report: the grand totals
// of the run under a heading of block letters. The page starts with a form
// feed of its own and carries no page header.
#pragma once

#include "eval/stats.h"

namespace norax {

class Report;

// Writes the validation form (16 lines, values from column 35) or, with
// `analysis`, the analysis form (29 lines, values from column 45), from the
// grand totals of `stats` and the three costs of the run.
void write_system_summary(Report& report, const StatsBlock& stats, float users_cost, float maint_cost,
                          float accident_cost, bool analysis);

}  // namespace norax
