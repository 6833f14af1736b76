/*
 * Finishes the tables after the link pass. complete_evaluation runs complete_tables on the float
 * tables and, when wanted, on the double ones. Totals of every slot come first, because
 * derive_measures divides total cells too. In analysis runs, emissions are then converted, the
 * level-of-service percentages formed and the accident cost taken from the float grand totals. The
 * templates are instantiated explicitly for float and double at the end.
 */
#include "eval/totals.h"

#include <cstddef>

namespace norax {
namespace {

// In the precision of the sums: 0.001f for the report's.
template <typename Real>
constexpr Real k_kilograms_per_gram = Real(0.001);

}  // namespace

template <typename Real>
void form_totals(Real* block, int F, int A, int L) {
  // Indices count from 1 and the first index runs fastest, as in block_value.
  auto x = [&](int i, int j, int k) -> Real& {
    return block[static_cast<std::size_t>((i - 1) + F * ((j - 1) + A * (k - 1)))];
  };
  // Facility-type totals of the inner area-type cells and lanes.
  for (int k = 1; k <= L - 1; ++k)
    for (int j = 1; j <= A - 1; ++j)
      for (int i = 1; i <= F - 1; ++i) x(F, j, k) += x(i, j, k);
  // Area-type totals of the inner facility-type cells.
  for (int k = 1; k <= L - 1; ++k)
    for (int j = 1; j <= A - 1; ++j)
      for (int i = 1; i <= F - 1; ++i) x(i, A, k) += x(i, j, k);
  // All-lanes totals of the inner cells.
  for (int k = 1; k <= L - 1; ++k)
    for (int j = 1; j <= A - 1; ++j)
      for (int i = 1; i <= F - 1; ++i) x(i, j, L) += x(i, j, k);
  // Totals of totals: facility-type totals of the area-type totals, then of
  // the all-lanes totals, then the all-lanes totals of the area-type totals,
  // which completes the grand total. Sources not yet formed add 0.0.
  for (int k = 1; k <= L; ++k)
    for (int i = 1; i <= F - 1; ++i) x(F, A, k) += x(i, A, k);
  // x(i, A, L) is still 0 at this point, so the grand total gains nothing here; rows j < A receive
  // their facility-type all-lanes totals.
  for (int j = 1; j <= A; ++j)
    for (int i = 1; i <= F - 1; ++i) x(F, j, L) += x(i, j, L);
  // With i = F this adds the x(F, A, k) formed above, so x(F, A, L) ends up holding each inner
  // cell exactly once. For F = A = L = 2 and one inner value 5, every total becomes 5.
  for (int i = 1; i <= F; ++i)
    for (int k = 1; k <= L - 1; ++k) x(i, A, L) += x(i, A, k);
}

template <typename Real>
bool derived_figure_defined(const BasicStatsBlock<Real>& stats, int i, int j, int k, Slot slot) {
  // The first matching entry decides.
  for (const DerivedSlot& derived : k_derived_slots)
    if (derived.slot == slot) return stats.at(i, j, k, derived.divisor) != Real(0);
  return true;
}

template <typename Real>
void derive_measures(BasicStatsBlock<Real>& stats) {
  constexpr Real zero = 0;
  const int ft_cells = stats.ft_cells();
  const int at_cells = stats.at_cells();
  if (ft_cells < 1 || at_cells < 1) return;
  // These come from the grand-total cell, which form_totals must already have filled; a zero
  // leaves links_pct or vol_pct as summed.
  const Real g_links = stats.at(ft_cells, at_cells, k_lane_classes, Slot::links);
  const Real g_volume = stats.at(ft_cells, at_cells, k_lane_classes, Slot::vol_all);

  for (int k = 1; k <= k_lane_classes; ++k) {
    for (int j = 1; j <= at_cells; ++j) {
      for (int i = 1; i <= ft_cells; ++i) {
        auto v = [&](Slot slot) -> Real& { return stats.at(i, j, k, slot); };
        if (g_links != zero) v(Slot::links_pct) = v(Slot::links) / (g_links * Real(0.01));
        const Real links = v(Slot::links);
        if (links != zero) {
          // This works in place, turning a count into a percent (3 of 12 links gives 25), so it
          // must run only once per completion.
          v(Slot::links_cnt) = v(Slot::links_cnt) * Real(100) / links;
          v(Slot::avg_length) = v(Slot::sys_miles) / links;
          v(Slot::avg_vol) = v(Slot::vol_all) / links;
        }
        if (g_volume != zero) v(Slot::vol_pct) = (Real(100) / g_volume) * v(Slot::vol_all);
        // The table order matters: speed_change reads the ff_speed and cong_speed already formed
        // for this cell in this pass. For ff_miles 10, ff_time_sum 12 and time_sum 15, the speeds
        // are 50 and 40 mph and the change is -20.
        for (const DerivedSlot& derived : k_derived_slots) {
          const Real divisor = v(derived.divisor);
          if (divisor == zero) continue;
          const Real numerator = v(derived.numerator);
          switch (derived.how) {
            case Derivation::ratio: v(derived.slot) = numerator / divisor; break;
            case Derivation::per_hour: v(derived.slot) = numerator / divisor * Real(60); break;
            case Derivation::percent_change: v(derived.slot) = (numerator - divisor) / divisor * Real(100); break;
          }
        }
      }
    }
  }
}

template <typename Real>
void convert_emissions_to_kilograms(BasicStatsBlock<Real>& stats) {
  const std::size_t count = static_cast<std::size_t>(stats.ft_cells()) * static_cast<std::size_t>(stats.at_cells()) *
                            static_cast<std::size_t>(k_lane_classes);
  for (Slot slot : {Slot::co, Slot::hc, Slot::nox}) {
    Real* values = stats.block(slot);
    // block(slot) starts the contiguous F x A x 10 values of one slot.
    for (std::size_t n = 0; n < count; ++n) values[n] = values[n] * k_kilograms_per_gram<Real>;
  }
}

// Every value as a share of the whole system's mileage, not of its own line's.
template <typename Real>
void compute_los_percent(const BasicLosTable<Real>& los_miles, BasicLosTable<Real>& los_percent, int F) {
  // This reads cell F in the total class, which must already hold the summed mileage.
  Real system_miles = los_miles.at(F, k_los_classes);
  if (system_miles == Real(0)) return;
  // With 200 system miles the factor is 0.5, so a 30-mile entry becomes 15.
  Real factor = Real(100) / system_miles;
  for (int i = 1; i <= F; ++i)
    for (int m = 1; m <= k_los_classes; ++m) los_percent.at(i, m) = factor * los_miles.at(i, m);
}

float accident_cost(const StatsBlock& stats, const Rates& rates) {
  auto grand_total = [&](Slot slot) { return stats.at(stats.ft_cells(), stats.at_cells(), k_lane_classes, slot); };
  // Elements 1..3 of the rates are used; only the float grand totals are read.
  return rates.accident_costs[1] * grand_total(Slot::accidents) + rates.accident_costs[2] * grand_total(Slot::injuries) +
         rates.accident_costs[3] * grand_total(Slot::fatalities);
}

namespace {

template <typename Real>
void complete_tables(BasicStatsBlock<Real>& stats, const BasicLosTable<Real>& los_miles,
                     BasicLosTable<Real>& los_percent, bool analysis) {
  // Slots are numbered 1..k_slot_count.
  for (int slot = 1; slot <= k_slot_count; ++slot)
    form_totals(stats.block(static_cast<Slot>(slot)), stats.ft_cells(), stats.at_cells(), k_lane_classes);
  derive_measures(stats);
  // Outside analysis runs, emissions stay in grams and los_percent is untouched.
  if (!analysis) return;
  convert_emissions_to_kilograms(stats);
  compute_los_percent(los_miles, los_percent, stats.ft_cells());
}

}  // namespace

void complete_evaluation(Evaluation& eval, bool analysis) {
  complete_tables(eval.stats, eval.los_miles, eval.los_percent, analysis);
  // The exact tables follow the same analysis flag, while the accident cost comes from the float
  // ones alone.
  if (eval.exact.wanted) complete_tables(eval.exact.stats, eval.exact.los_miles, eval.exact.los_percent, analysis);
  if (analysis) eval.accident_cost = accident_cost(eval.stats, eval.rates);
}

// These instantiations let the header declare templates that are defined here.
template void form_totals(float*, int, int, int);
template void form_totals(double*, int, int, int);
template bool derived_figure_defined(const StatsBlock&, int, int, int, Slot);
template bool derived_figure_defined(const ExactStatsBlock&, int, int, int, Slot);
template void derive_measures(StatsBlock&);
template void derive_measures(ExactStatsBlock&);
template void convert_emissions_to_kilograms(StatsBlock&);
template void convert_emissions_to_kilograms(ExactStatsBlock&);
template void compute_los_percent(const LosTable&, LosTable&, int);
template void compute_los_percent(const ExactLosTable&, ExactLosTable&, int);

}  // namespace norax
