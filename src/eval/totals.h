// The evaluation's last step after the link pass: totals, derived measures and
// the conversions every output shows, so that the writers of the report, the
// CSV files and the HTML page only read the tables.
#pragma once

#include "eval/evaluation.h"
#include "eval/stats.h"
#include "input/rates.h"

namespace norax {

// Fills the total cells of one slot's F x A x L block (facility-type cell F,
// area-type cell A, lane class L) with the sums of the inner cells they cover.
// The totals must hold 0.0 on entry; the sums run in increasing index order.
void form_totals(float* block, int F, int A, int L);

// Computes the ratios, percentages, averages and speeds of the derived slots
// in every cell, totals included, so a total cell holds the ratio of its
// totals. A slot whose divisor is 0 keeps its value; `links_cnt` becomes the
// percentage of links with counts wherever `links` is not 0.
void derive_measures(StatsBlock& stats);

// The emission slots (co, hc, nox) from grams to kilograms, every cell and
// lane class, totals included.
void convert_emissions_to_kilograms(StatsBlock& stats);

// Every level-of-service mileage of facility-type cells 1..F as a share of
// the whole system's mileage (cell F, the total class), not of its own line's;
// left alone when the system has no mileage.
void compute_los_percent(const LosTable& los_miles, LosTable& los_percent, int F);

// The accident cost: the grand-total accidents, injuries and fatalities at the
// three accident-cost rates.
float accident_cost(const StatsBlock& stats, const Rates& rates);

// Completes the tables after the link pass: the totals of every slot and the
// derived measures; in an analysis run also the emissions in kilograms, the
// level-of-service percentages and the accident cost.
void complete_evaluation(Evaluation& eval, bool analysis);

}  // namespace norax
