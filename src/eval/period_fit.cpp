/*
 * Matches the rows of a period count file to the network's link entries, then compares the model
 * volumes with the counts by period and vehicle class. PeriodCountWalk finds a link's rows. It
 * walks the row keys, which it takes as ascending, in step with the entries, and builds a hash
 * index once an entry comes out of that order. PeriodVolumeTaker holds entries in batches, and
 * settle writes each row's volume once into a per-row output. PeriodComparisons merges the rows of
 * one station and stratum in file order. period_fits turns those comparisons into each stratum's
 * fit statistics, GEH bins, error shares and scatter points.
 */
#include "eval/period_fit.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/huge_pages.h"
#include "eval/link_figures.h"
#include "input/network_format.h"

namespace norax {

PeriodCountWalk::PeriodCountWalk(const PeriodCounts& counts) : m_keys(counts.rows.size()) {
  static_assert(network_format::k_max_node_number <= k_largest_node);
  for (std::size_t i = 0; i < m_keys.size(); ++i) m_keys[i] = key_of(counts.rows[i].a_node, counts.rows[i].b_node);
}

void PeriodCountWalk::build_index() {
  std::size_t links = 0;
  // Equal keys sit next to each other, so each run of equal keys counts as one link.
  for (std::size_t i = 0; i < m_keys.size(); ++i) links += i == 0 || m_keys[i] != m_keys[i - 1];
  std::size_t slots = 2;
  m_shift = 63;
  // Doubles the table until the links fill at most three quarters of it, and m_shift drops by one
  // per doubling. Example: 10 links go through 2, 4 and 8 slots and stop at 16 (48 is not below
  // 40), leaving m_shift at 60.
  while (slots * 3 < links * 4) {
    slots *= 2;
    --m_shift;
  }
  reserve_huge(m_slots, slots);
  m_slots.assign(slots, 0);
  const std::size_t mask = slots - 1;
  for (std::size_t i = 0; i < m_keys.size(); ++i) {
    if (i > 0 && m_keys[i] == m_keys[i - 1]) continue;
    std::size_t slot = slot_of(m_keys[i]);
    while (m_slots[slot] != 0) slot = (slot + 1) & mask;
    // Each entry packs the key into the upper 32 bits and the run's first row into the lower bits.
    // Only the first row of each run is stored, in the first free slot found by stepping on from
    // slot_of.
    m_slots[slot] = static_cast<std::uint64_t>(m_keys[i]) << 32 | i;
  }
}

std::uint32_t PeriodCountWalk::first_row(std::int32_t a_node, std::int32_t b_node) {
  // A node outside the keyable range has no row.
  if (!in_range(a_node) || !in_range(b_node)) return k_no_row;
  const std::uint32_t key = key_of(a_node, b_node);
  if (m_slots.empty()) {
    // In order: the next row's link, or one between the last and the next.
    const std::size_t n = m_keys.size();
    // Without the index, a match is possible only when the next run's key is the one asked for.
    // The walk then steps past that whole run.
    if (m_next < n && m_keys[m_next] == key) {
      const std::size_t first = m_next;
      while (m_next < n && m_keys[m_next] == key) ++m_next;
      return static_cast<std::uint32_t>(first);
    }
    // A key strictly between the last run passed and the next one has no row, and the walk stays
    // ordered. Any other key builds the index, and every later call uses it. Example: with keys 3,
    // 5, 5, 9 and none passed, key 2 has no row, while key 5 builds the index because key 3 was
    // skipped.
    if ((m_next == 0 || m_keys[m_next - 1] < key) && (m_next == n || key < m_keys[m_next])) return k_no_row;
    build_index();
  }
  return first_row_indexed(a_node, b_node);
}

// Returns the half-open range of rows sharing the link's key, or {0, 0} when there are none.
std::pair<std::size_t, std::size_t> PeriodCountWalk::rows_of(std::int32_t a_node, std::int32_t b_node) {
  const std::uint32_t first = first_row(a_node, b_node);
  if (first == k_no_row) return {0, 0};
  std::size_t last = first;
  while (last < m_keys.size() && m_keys[last] == m_keys[first]) ++last;
  return {first, last};
}

namespace {

// Entries a batch holds: a few thousand, and no more than a mebibyte of
// their volumes.
std::size_t batch_entries(std::size_t cells) {
  constexpr std::size_t k_entries = 4096, k_bytes = std::size_t{1} << 20;
  // Example: 2 cells of 4 bytes allow 131072 entries, clamped to 4096; 1000 cells give 262.
  return std::clamp<std::size_t>(k_bytes / (cells * sizeof(std::int32_t)), 16, k_entries);
}

}  // namespace

PeriodVolumeTaker::PeriodVolumeTaker(const PeriodCounts& counts, std::vector<PeriodVolume>& volumes, int groups,
                                     int values, int counted)
    : m_counts(counts),
      m_out(volumes),
      m_walk(counts),
      m_groups(groups),
      m_values(values),
      m_counted(counted),
      m_cells(static_cast<std::size_t>(groups) * static_cast<std::size_t>(values)),
      m_held(batch_entries(m_cells)),
      m_held_volumes(m_held.size() * m_cells) {
  // Holds one output per count row, in the rows' order, so settle can write by row index.
  reserve_huge(m_out, counts.rows.size());
  m_out.assign(counts.rows.size(), PeriodVolume{});
}

// The volumes of the rows that count each held entry (stored_volume: of the
// row's group, all groups when none, and value column, columns 1..NORAXL
// when none, in double precision).
void PeriodVolumeTaker::settle() {
  const std::vector<PeriodCount>& rows = m_counts.rows;
  std::size_t e = 0;
  // Looks up first rows in the held order while the walk stays ordered. Once a lookup builds the
  // index, the remaining entries go straight to the hash index.
  for (; e < m_count && !m_walk.indexed(); ++e) m_held[e].first = m_walk.first_row(m_held[e].a_node, m_held[e].b_node);
  for (; e < m_count; ++e) m_held[e].first = m_walk.first_row_indexed(m_held[e].a_node, m_held[e].b_node);
  for (e = 0; e < m_count; ++e)
    if (m_held[e].first != PeriodCountWalk::k_no_row) {
      // Prefetches every matched row and its output before any write, so the memory loads of the
      // batch overlap.
      __builtin_prefetch(&rows[m_held[e].first]);
      __builtin_prefetch(&m_out[m_held[e].first]);
    }
  for (e = 0; e < m_count; ++e) {
    const Held& held = m_held[e];
    if (held.first == PeriodCountWalk::k_no_row) continue;
    const std::int32_t* volumes = m_held_volumes.data() + e * m_cells;
    // Covers every row of the entry's link, from its first row while the node pair stays the same.
    for (std::size_t i = held.first;
         i < rows.size() && rows[i].a_node == held.a_node && rows[i].b_node == held.b_node; ++i) {
      PeriodVolume& taken = m_out[i];
      // A row that is already found keeps its volume, so the first entry for that link in the pass
      // decides it.
      if (taken.found) continue;
      const PeriodCount& row = rows[i];
      taken.volume = stored_volume(volumes, m_groups, m_values, m_counted, row.group, row.value);
      taken.daily_count = static_cast<float>(held.count);
      taken.found = true;
    }
  }
  // Empties the batch so it can hold the next entries.
  m_count = 0;
}

PeriodComparisons::PeriodComparisons(const PeriodCounts& counts, const std::vector<PeriodVolume>& volumes)
    : m_sorted_of(counts.rows.size()), m_comparison_of(counts.rows.size()) {
  // Maps each row's file number to that row's index in rows.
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
      // A station's rows in one stratum share one comparison, keyed by station in the upper 32
      // bits and stratum in the lower. A row with a negative station gets its own comparison.
      const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(count.station)) << 32 |
                                static_cast<std::uint32_t>(count.stratum);
      const auto [it, is_new] = stations.emplace(key, index);
      index = it->second;
      added = is_new;
    }
    // A new comparison takes the count and daily count of its first row in file order; later rows
    // of the same station add only their volume.
    if (added) m_comparisons.push_back({count.stratum, 0.0, count.count, volume.daily_count, true});
    Comparison& comparison = m_comparisons[index];
    comparison.volume += volume.volume;
    // The comparison stays complete only if every one of its rows found a volume.
    comparison.complete = comparison.complete && volume.found;
    m_comparison_of[sorted] = index;
  }
}

double hourly_geh(double volume, double count, std::optional<double> hours) {
  // Example: volume 2400 and count 2000 over 2 hours become 1200 and 1000, giving sqrt(2 * 40000 /
  // 2200), about 6.03. With no hours, both values are taken as hourly flows.
  return hours ? geh_of_flows(volume / *hours, count / *hours) : geh_of_flows(volume, count);
}

namespace {

std::vector<GroupFit> group_fits(const std::vector<FitAccumulator>& sums, const std::vector<GroupFit>& groups) {
  std::vector<GroupFit> fits = groups;
  // Keeps each group's label and targets and sets its fit from the matching sum; the two vectors
  // were sized alike.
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
    // Only a truck vehicle class gets truck groups, so their sums stay empty for the others.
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
    // A comparison with an unmatched row enters no statistic and only adds to the unmatched tally.
    if (!c.complete) {
      ++fit.unmatched;
      continue;
    }
    const double g = hourly_geh(c.volume, c.count, fit.hours);
    sum.all.add(c.volume, c.count, g);
    if (c.count != 0.0) {
      // A comparison counts toward every bound its percent error is within, and toward none when
      // the count is 0.
      const double percent = std::fabs((c.volume - c.count) / c.count * 100.0);
      for (std::size_t b = 0; b < PeriodFit::k_within_bounds.size(); ++b)
        if (percent <= PeriodFit::k_within_bounds[b]) ++sum.within[b];
    }
    if (!sum.groups.empty()) {
      // Volume groups go by the daily count when it is positive, and otherwise by the compared
      // count.
      const double by = c.daily_count > 0.0f ? static_cast<double>(c.daily_count) : c.count;
      sum.groups[sum.targets.group_of(by)].add(c.volume, c.count, g);
    }
    if (!sum.truck_groups.empty()) sum.truck_groups[sum.targets.truck_group_of(c.count)].add(c.volume, c.count, g);
    // Example: a GEH of 3.7 falls in bin 3. A GEH at or above k_geh_bins - 1, a negative GEH or
    // one that is not a number falls in the last bin.
    const int bin = g >= 0.0 && g < k_geh_bins - 1 ? static_cast<int>(g) : k_geh_bins - 1;
    ++fit.geh_bins[static_cast<std::size_t>(bin)];
    sum.points.push_back(&c);
  }
  for (std::size_t s = 0; s < fits.size(); ++s) {
    PeriodFit& fit = fits[s];
    Sums& sum = sums[s];
    fit.fit = sum.all.summary();
    // Shares are percentages of the counted comparisons and are left untouched when there are
    // none.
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
      // Example: 10 points with 4 shown take indices 0, 2, 5 and 7.
      const PeriodComparisons::Comparison& c = *sum.points[i * n / shown];
      fit.scatter.push_back({c.count, c.volume});
    }
  }
  return fits;
}

}  // namespace norax
