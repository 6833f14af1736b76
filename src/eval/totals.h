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
// In single precision for the report, in double for the exact tables.
template <typename Real>
void form_totals(Real* block, int F, int A, int L);

// The derived slots formed from two other slots of the same cell, in the order
// they are formed: the slot takes numerator / divisor (a ratio), times 60 (a
// speed from miles and minutes), or (numerator - divisor) / divisor * 100 (a
// percent change), in the precision of the block; where the divisor is 0 the slot
// keeps the value it summed (0) and the figure is undefined.
enum class Derivation { ratio, per_hour, percent_change };
struct DerivedSlot {
  Slot slot;
  Slot numerator;
  Slot divisor;
  Derivation how;
};
inline constexpr DerivedSlot k_derived_slots[] = {
    {Slot::vmt_ratio, Slot::vmt_vol_cnt, Slot::vmt_cnt, Derivation::ratio},
    {Slot::vht_ratio, Slot::vht_vol_cnt, Slot::vht_cnt, Derivation::ratio},
    {Slot::vol_ratio, Slot::vol_cnt, Slot::cnt, Derivation::ratio},
    {Slot::ff_speed, Slot::ff_miles, Slot::ff_time_sum, Derivation::per_hour},
    // Congested speed is the free-flow mileage over the congested time.
    {Slot::cong_speed, Slot::ff_miles, Slot::time_sum, Derivation::per_hour},
    {Slot::speed_change, Slot::cong_speed, Slot::ff_speed, Derivation::percent_change},
    {Slot::ff_speed_v54, Slot::vmt_v54, Slot::vht_ff_v54, Derivation::ratio},
    {Slot::cong_speed_v54, Slot::vmt_v54, Slot::vht_cong_v54, Derivation::ratio},
    {Slot::speed_change_v54, Slot::cong_speed_v54, Slot::ff_speed_v54, Derivation::percent_change},
};

// Whether the figure of `slot` at a cell is defined: a derived slot of
// k_derived_slots needs its divisor other than 0; every other slot is.
template <typename Real>
bool derived_figure_defined(const BasicStatsBlock<Real>& stats, int i, int j, int k, Slot slot);

// Computes the ratios, percentages, averages and speeds of the derived slots
// in every cell, totals included, so a total cell holds the ratio of its
// totals. A slot whose divisor is 0 keeps its value; `links_cnt` becomes the
// percentage of links with counts wherever `links` is not 0.
template <typename Real>
void derive_measures(BasicStatsBlock<Real>& stats);

// The emission slots (co, hc, nox) from grams to kilograms, every cell and
// lane class, totals included.
template <typename Real>
void convert_emissions_to_kilograms(BasicStatsBlock<Real>& stats);

// Every level-of-service mileage of facility-type cells 1..F as a share of
// the whole system's mileage (cell F, the total class), not of its own line's;
// left alone when the system has no mileage.
template <typename Real>
void compute_los_percent(const BasicLosTable<Real>& los_miles, BasicLosTable<Real>& los_percent, int F);

// The accident cost: the grand-total accidents, injuries and fatalities at the
// three accident-cost rates.
float accident_cost(const StatsBlock& stats, const Rates& rates);

// Completes the tables after the link pass: the totals of every slot and the
// derived measures; in an analysis run also the emissions in kilograms, the
// level-of-service percentages and the accident cost. The exact tables, when
// wanted, are completed the same way.
void complete_evaluation(Evaluation& eval, bool analysis);

}  // namespace norax
