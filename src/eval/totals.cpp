#include "eval/totals.h"

#include <cstddef>

namespace norax {
namespace {

constexpr float k_kilograms_per_gram = 0.001f;

}  // namespace

void form_totals(float* block, int F, int A, int L) {
  auto x = [&](int i, int j, int k) -> float& {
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
  for (int j = 1; j <= A; ++j)
    for (int i = 1; i <= F - 1; ++i) x(F, j, L) += x(i, j, L);
  for (int i = 1; i <= F; ++i)
    for (int k = 1; k <= L - 1; ++k) x(i, A, L) += x(i, A, k);
}

bool derived_figure_defined(const StatsBlock& stats, int i, int j, int k, Slot slot) {
  for (const DerivedSlot& derived : k_derived_slots)
    if (derived.slot == slot) return stats.at(i, j, k, derived.divisor) != 0.0f;
  return true;
}

void derive_measures(StatsBlock& stats) {
  const int ft_cells = stats.ft_cells();
  const int at_cells = stats.at_cells();
  if (ft_cells < 1 || at_cells < 1) return;
  const float g_links = stats.at(ft_cells, at_cells, k_lane_classes, Slot::links);
  const float g_volume = stats.at(ft_cells, at_cells, k_lane_classes, Slot::vol_all);

  for (int k = 1; k <= k_lane_classes; ++k) {
    for (int j = 1; j <= at_cells; ++j) {
      for (int i = 1; i <= ft_cells; ++i) {
        auto v = [&](Slot slot) -> float& { return stats.at(i, j, k, slot); };
        if (g_links != 0.0f) v(Slot::links_pct) = v(Slot::links) / (g_links * 0.01f);
        const float links = v(Slot::links);
        if (links != 0.0f) {
          v(Slot::links_cnt) = v(Slot::links_cnt) * 100.0f / links;
          v(Slot::avg_length) = v(Slot::sys_miles) / links;
          v(Slot::avg_vol) = v(Slot::vol_all) / links;
        }
        if (g_volume != 0.0f) v(Slot::vol_pct) = (100.0f / g_volume) * v(Slot::vol_all);
        for (const DerivedSlot& derived : k_derived_slots) {
          const float divisor = v(derived.divisor);
          if (divisor == 0.0f) continue;
          const float numerator = v(derived.numerator);
          switch (derived.how) {
            case Derivation::ratio: v(derived.slot) = numerator / divisor; break;
            case Derivation::per_hour: v(derived.slot) = numerator / divisor * 60.0f; break;
            case Derivation::percent_change: v(derived.slot) = (numerator - divisor) / divisor * 100.0f; break;
          }
        }
      }
    }
  }
}

void convert_emissions_to_kilograms(StatsBlock& stats) {
  const std::size_t count = static_cast<std::size_t>(stats.ft_cells()) * static_cast<std::size_t>(stats.at_cells()) *
                            static_cast<std::size_t>(k_lane_classes);
  for (Slot slot : {Slot::co, Slot::hc, Slot::nox}) {
    float* values = stats.block(slot);
    for (std::size_t n = 0; n < count; ++n) values[n] = values[n] * k_kilograms_per_gram;
  }
}

// Every value as a share of the whole system's mileage, not of its own line's.
void compute_los_percent(const LosTable& los_miles, LosTable& los_percent, int F) {
  float system_miles = los_miles.at(F, k_los_classes);
  if (system_miles == 0.0f) return;
  float factor = 100.0f / system_miles;
  for (int i = 1; i <= F; ++i)
    for (int m = 1; m <= k_los_classes; ++m) los_percent.at(i, m) = factor * los_miles.at(i, m);
}

float accident_cost(const StatsBlock& stats, const Rates& rates) {
  auto grand_total = [&](Slot slot) { return stats.at(stats.ft_cells(), stats.at_cells(), k_lane_classes, slot); };
  return rates.accident_costs[1] * grand_total(Slot::accidents) + rates.accident_costs[2] * grand_total(Slot::injuries) +
         rates.accident_costs[3] * grand_total(Slot::fatalities);
}

void complete_evaluation(Evaluation& eval, bool analysis) {
  StatsBlock& stats = eval.stats;
  for (int slot = 1; slot <= k_slot_count; ++slot)
    form_totals(stats.block(static_cast<Slot>(slot)), stats.ft_cells(), stats.at_cells(), k_lane_classes);
  derive_measures(stats);
  if (!analysis) return;
  convert_emissions_to_kilograms(stats);
  compute_los_percent(eval.los_miles, eval.los_percent, stats.ft_cells());
  eval.accident_cost = accident_cost(stats, eval.rates);
}

}  // namespace norax
