#include "eval/period_fit.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "eval/link_figures.h"
#include "input/network_format.h"

namespace norax {

PeriodCountWalk::PeriodCountWalk(const PeriodCounts& counts)
    : m_keys(counts.rows.size()), m_first_of_a(static_cast<std::size_t>(k_largest_node) + 2) {
  static_assert(network_format::k_max_node_number <= k_largest_node);
  for (std::size_t i = 0; i < m_keys.size(); ++i)
    m_keys[i] = static_cast<std::uint32_t>(counts.rows[i].a_node) << 16 | static_cast<std::uint32_t>(counts.rows[i].b_node);
  std::size_t row = 0;
  for (std::size_t a = 0; a < m_first_of_a.size(); ++a) {
    while (row < m_keys.size() && (m_keys[row] >> 16) < a) ++row;
    m_first_of_a[a] = static_cast<std::uint32_t>(row);
  }
}

std::size_t PeriodCountWalk::seek(std::int32_t a_node, std::uint32_t key) const {
  const auto first = m_keys.begin() + m_first_of_a[static_cast<std::size_t>(a_node)];
  const auto last = m_keys.begin() + m_first_of_a[static_cast<std::size_t>(a_node) + 1];
  return static_cast<std::size_t>(std::lower_bound(first, last, key) - m_keys.begin());
}

PeriodComparisons::PeriodComparisons(const PeriodCounts& counts, const std::vector<PeriodVolume>& volumes)
    : m_sorted_of(counts.rows.size()), m_comparison_of(counts.rows.size()) {
  for (std::size_t i = 0; i < counts.rows.size(); ++i) m_sorted_of[counts.rows[i].row] = static_cast<std::uint32_t>(i);
  // The rows in the file's order; a station's comparison is its first row's.
  std::unordered_map<std::uint64_t, std::uint32_t> stations;
  for (std::uint32_t row = 0; row < m_sorted_of.size(); ++row) {
    const std::uint32_t sorted = m_sorted_of[row];
    const PeriodCount& count = counts.rows[sorted];
    const PeriodVolume& volume = volumes[sorted];
    std::uint32_t index = static_cast<std::uint32_t>(m_comparisons.size());
    bool added = true;
    if (count.station >= 0) {
      const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(count.station)) << 32 |
                                static_cast<std::uint32_t>(count.stratum);
      const auto [it, is_new] = stations.emplace(key, index);
      index = it->second;
      added = is_new;
    }
    if (added) m_comparisons.push_back({count.stratum, 0.0, count.count, volume.daily_count, true});
    Comparison& comparison = m_comparisons[index];
    comparison.volume += volume.volume;
    comparison.complete = comparison.complete && volume.found;
    m_comparison_of[sorted] = index;
  }
}

double hourly_geh(double volume, double count, std::optional<double> hours) {
  return hours ? geh_of_flows(volume / *hours, count / *hours) : geh_of_flows(volume, count);
}

namespace {

std::vector<GroupFit> group_fits(const std::vector<FitAccumulator>& sums, const std::vector<GroupFit>& groups) {
  std::vector<GroupFit> fits = groups;
  for (std::size_t g = 0; g < fits.size(); ++g) fits[g].fit = sums[g].summary();
  return fits;
}

}  // namespace

std::vector<PeriodFit> period_fits(const PeriodCounts& counts, const PeriodComparisons& comparisons,
                                   const FitTargets& targets) {
  struct Sums {
    FitTargets targets;
    FitAccumulator all;
    std::array<int, 3> within{};
    std::vector<FitAccumulator> groups, truck_groups;
    std::vector<const PeriodComparisons::Comparison*> points;
  };
  std::vector<PeriodFit> fits(counts.strata.size());
  std::vector<Sums> sums(counts.strata.size());
  for (std::size_t s = 0; s < fits.size(); ++s) {
    const CountStratum& stratum = counts.strata[s];
    PeriodFit& fit = fits[s];
    fit.period = stratum.period;
    fit.vehicle_class = stratum.vehicle_class;
    fit.hours = counts.hours_of(stratum.period);
    fit.trucks = targets.is_truck_class(stratum.vehicle_class);
    sums[s].targets = targets.for_period(stratum.period);
    const FitTargets& own = sums[s].targets;
    for (std::size_t g = 0; g < own.groups.size(); ++g)
      fit.by_group.push_back({own.group_label(g), own.groups[g].rmse_target, own.groups[g].rmse_target_given, {}});
    if (fit.trucks)
      for (std::size_t g = 0; g < own.truck_groups.size(); ++g)
        fit.by_truck_group.push_back(
            {own.truck_group_label(g), own.truck_groups[g].rmse_target, own.truck_groups[g].rmse_target_given, {}});
    sums[s].groups.resize(fit.by_group.size());
    sums[s].truck_groups.resize(fit.by_truck_group.size());
    fit.band = own.band_for(0);
    fit.geh_share_target = own.geh_share_target;
    fit.geh_share_target_given = own.geh_share_target_given;
  }
  for (const PeriodComparisons::Comparison& c : comparisons.comparisons()) {
    const std::size_t s = static_cast<std::size_t>(c.stratum);
    PeriodFit& fit = fits[s];
    Sums& sum = sums[s];
    if (!c.complete) {
      ++fit.unmatched;
      continue;
    }
    const double g = hourly_geh(c.volume, c.count, fit.hours);
    sum.all.add(c.volume, c.count, g);
    if (c.count != 0.0) {
      const double percent = std::fabs((c.volume - c.count) / c.count * 100.0);
      for (std::size_t b = 0; b < PeriodFit::k_within_bounds.size(); ++b)
        if (percent <= PeriodFit::k_within_bounds[b]) ++sum.within[b];
    }
    if (!sum.groups.empty()) {
      const double by = c.daily_count > 0.0f ? static_cast<double>(c.daily_count) : c.count;
      sum.groups[sum.targets.group_of(by)].add(c.volume, c.count, g);
    }
    if (!sum.truck_groups.empty()) sum.truck_groups[sum.targets.truck_group_of(c.count)].add(c.volume, c.count, g);
    const int bin = g >= 0.0 && g < k_geh_bins - 1 ? static_cast<int>(g) : k_geh_bins - 1;
    ++fit.geh_bins[static_cast<std::size_t>(bin)];
    sum.points.push_back(&c);
  }
  for (std::size_t s = 0; s < fits.size(); ++s) {
    PeriodFit& fit = fits[s];
    Sums& sum = sums[s];
    fit.fit = sum.all.summary();
    if (fit.fit.counts > 0)
      for (std::size_t b = 0; b < fit.within_share.size(); ++b)
        fit.within_share[b] = 100.0 * sum.within[b] / fit.fit.counts;
    fit.by_group = group_fits(sum.groups, fit.by_group);
    fit.by_truck_group = group_fits(sum.truck_groups, fit.by_truck_group);
    // The plot's points, evenly spread over the file's order.
    const std::size_t n = sum.points.size();
    fit.scatter_sampled = n > k_period_scatter_points;
    const std::size_t shown = std::min(n, k_period_scatter_points);
    for (std::size_t i = 0; i < shown; ++i) {
      const PeriodComparisons::Comparison& c = *sum.points[i * n / shown];
      fit.scatter.push_back({c.count, c.volume});
    }
  }
  return fits;
}

}  // namespace norax
