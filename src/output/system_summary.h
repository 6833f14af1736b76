// The statistics summary page, the last page of every report: the grand totals
// of the run under a heading of block letters. The page starts with a form
// feed of its own and carries no page header.
#pragma once

namespace norax {

class Report;
class StatsBlock;
struct Rates;

// Writes the validation form (16 lines, values from column 35) or, with
// `analysis`, the analysis form (29 lines, values from column 45). The analysis
// form first stores the accident cost, formed from the grand-total accidents,
// injuries and fatalities and the three accident-cost rates, in
// `accident_cost`.
void write_system_summary(Report& report, const StatsBlock& stats, const Rates& rates, float users_cost, float maint_cost,
                        float& accident_cost, bool analysis);

}  // namespace norax
