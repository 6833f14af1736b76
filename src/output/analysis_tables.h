// The analysis-mode measure pages: the 35 twelve-column tables and the two
// level-of-service pages (miles, then percent of all mileage).
#pragma once

#include <string>

#include "eval/stats.h"
#include "input/labels.h"
#include "base/report.h"

namespace norax {

// Writes every analysis-mode measure page, in order: twelve-column tables 1 to
// 28; then converts the emission slots (CO, HC, NOx) from grams to kilograms in
// place, every cell and lane class, totals included; tables 29 to 35; the page
// of miles at each level of service (on a new page); the percentages of all
// mileage into `los_percent`; and the percent page, which continues the miles
// page unless the page would then pass its 50 lines.
//
// Leaves the emission slots in kilograms, `los_percent` filled and the line
// increment at 10 plus the number of facility-type lines of the miles page.
void write_analysis_tables(Report& report, const std::string& year_alt, const TypeMaps& types, StatsBlock& stats,
                         LosTable& los_miles, LosTable& los_percent);

}  // namespace norax
