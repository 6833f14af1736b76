// The analysis-mode measure pages: the 35 twelve-column tables and the two
// level-of-service pages (miles, then percent of all mileage).
#pragma once

#include <string>

#include "eval/stats.h"
#include "input/labels.h"
#include "base/report.h"

namespace norax {

// Writes every analysis-mode measure page of a completed evaluation, in order:
// the 35 twelve-column tables; the page of miles at each level of service (on
// a new page); and the page of percentages of all mileage, which continues the
// miles page unless the page would then pass its 50 lines.
//
// Leaves the line increment at 10 plus the number of facility-type lines of
// the miles page.
void write_analysis_tables(Report& report, const std::string& year_alt, const TypeMaps& types, const StatsBlock& stats,
                           const LosTable& los_miles, const LosTable& los_percent);

}  // namespace norax
