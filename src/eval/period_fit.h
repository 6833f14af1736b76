// The validation by time period and vehicle class: the counts of
// NXCOUNTS.CSV (input/period_counts.h) set against the volumes of the
// network's groups and value columns.
//
// The link pass walks the rows, sorted by A and B, beside the link entries
// (PeriodCountWalk): for a network in A-B order each entry costs a comparison
// of two keys; from the first entry out of order on, a look-up in a hash
// index of the links (PeriodVolumeTaker looks the entries up in batches).
// Each row of an evaluated link takes the volume of its group and value
// column in double precision: one group's volume, or the sum over the groups for the
// total period (group empty); one value column's, or the sum of the columns
// 1..NORAXL that make the link volume for the total class (value empty).
// A row also takes the link's own (daily) count.
//
// After the pass the rows become comparisons (PeriodComparisons): each row
// one, except that the rows of one station, period and class are one, with
// their volumes summed and the count taken once. A comparison with a link
// the pass did not evaluate (not in the network, or passed over) is left out
// of the figures and counted as unmatched. For each period and class
// (period_fits), with v and c the comparison's volume and count:
//   the figures of eval/fit_statistics.h (count_links, total volume and
//   count, volume/count, percent difference, RMSE (n - 1), %RMSE, R^2, slope,
//   intercept);
//   GEH on hourly flows: v / hours and c / hours with the hours of the period
//   in NXPERIODMAP.CSV (v and c as they are without), and its share below 5;
//   the shares within +-10, +-20 and +-30 %: |(v - c) / c * 100| at most the
//   bound (a count of 0 is within none);
//   %RMSE by volume group (NXTARGET.SYN's groups, the period's own where it
//   sets them), the group found by the link's daily count where it has one
//   (above 0: a peak-period count keeps its link's daily range) and by the
//   comparison's count otherwise;
//   for a truck class (TRK records) also by truck volume group, found by the
//   comparison's count.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "eval/fit_statistics.h"
#include "input/fit_targets.h"
#include "input/network.h"
#include "input/period_counts.h"

namespace norax {

// What the link pass found for one row of NXCOUNTS.CSV (in the rows' sorted
// order).
struct PeriodVolume {
  double volume = 0.0;
  float daily_count = 0.0f;  // the link's own count field
  bool found = false;        // the link was evaluated
};

// Finds the rows of a link among the sorted rows. While the entries come in
// A-B order, an entry finds its rows at the walk's place (a comparison of
// keys, the rows' links kept as 4-byte keys: both node numbers fit 16 bits).
// The first entry out of order decides, once for the pass, to build a hash
// index of the links with rows (8 bytes a slot, from 4/3 to 8/3 slots a
// link, linear probing), through which every later entry finds its first
// row: a network in any order then costs about one slot a look-up, which the
// link pass asks for ahead of time (prefetch()).
class PeriodCountWalk {
 public:
  static constexpr std::uint32_t k_no_row = UINT32_MAX;

  explicit PeriodCountWalk(const PeriodCounts& counts);

  // The first sorted row of link A-B; k_no_row when it has none. The rows of
  // the link follow it.
  std::uint32_t first_row(std::int32_t a_node, std::int32_t b_node);
  // The rows of link A-B, as [first, last) of the sorted rows.
  std::pair<std::size_t, std::size_t> rows_of(std::int32_t a_node, std::int32_t b_node);
  // Asks the processor for the slot link A-B will be looked up in.
  void prefetch(std::int32_t a_node, std::int32_t b_node) const {
    if (!m_slots.empty() && in_range(a_node) && in_range(b_node))
      __builtin_prefetch(&m_slots[slot_of(key_of(a_node, b_node))]);
  }
  bool indexed() const { return !m_slots.empty(); }
  // first_row() once indexed().
  std::uint32_t first_row_indexed(std::int32_t a_node, std::int32_t b_node) const {
    if (!in_range(a_node) || !in_range(b_node)) return k_no_row;
    const std::uint32_t key = key_of(a_node, b_node);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = slot_of(key);; slot = (slot + 1) & mask) {
      const std::uint64_t entry = m_slots[slot];
      if (entry == 0) return k_no_row;
      if (static_cast<std::uint32_t>(entry >> 32) == key) return static_cast<std::uint32_t>(entry);
    }
  }

 private:
  static constexpr std::int32_t k_largest_node = 0xFFFF;
  static bool in_range(std::int32_t node) { return node >= 0 && node <= k_largest_node; }
  static std::uint32_t key_of(std::int32_t a_node, std::int32_t b_node) {
    return static_cast<std::uint32_t>(a_node) << 16 | static_cast<std::uint32_t>(b_node);
  }
  // The keys' bits mixed (a multiplication alone leaves the keys of one A
  // node's links in clusters), the slot from the top bits.
  std::size_t slot_of(std::uint32_t key) const {
    std::uint64_t mixed = key * UINT64_C(0xFF51AFD7ED558CCD);
    mixed ^= mixed >> 32;
    return static_cast<std::size_t>((mixed * UINT64_C(0x9E3779B97F4A7C15)) >> m_shift);
  }
  void build_index();

  std::vector<std::uint32_t> m_keys;  // A in the high 16 bits, B in the low
  std::size_t m_next = 0;
  // The hash index: key in the high 32 bits, first row in the low; 0 empty
  // (no link has key 0, node numbers starting at 1).
  std::vector<std::uint64_t> m_slots;
  int m_shift = 64;
};

// The link pass's taking of the volumes of the rows of each evaluated entry
// (in the rows' sorted order into `volumes`, one per row). The entries are
// handed over in the order of the pass and held, with their own volumes, in
// batches of a few thousand: a batch is looked up as a whole (the slot of
// each entry asked for when it was handed over), the rows of its entries
// asked for, then their volumes taken, each step in a loop of its own, so
// that the processor has many look-ups under way at once where the pass
// would wait for each in turn. The volumes are taken in the order of the
// entries: a link the network holds twice keeps those of its first entry.
class PeriodVolumeTaker {
 public:
  // G, V and the value columns 1..`counted` that make the link volume.
  PeriodVolumeTaker(const PeriodCounts& counts, std::vector<PeriodVolume>& volumes, int groups, int values,
                    int counted);
  void take(const Link& link) {
    Held& held = m_held[m_count];
    held = {link.a_node, link.b_node, link.count, PeriodCountWalk::k_no_row};
    std::copy_n(link.volumes.begin(), m_cells, m_held_volumes.begin() + static_cast<std::ptrdiff_t>(m_count * m_cells));
    m_walk.prefetch(link.a_node, link.b_node);
    if (++m_count == m_held.size()) settle();
  }
  // Takes the entries still held; the pass's end.
  void finish() { settle(); }

 private:
  struct Held {
    std::int32_t a_node = 0;
    std::int32_t b_node = 0;
    std::int32_t count = 0;
    std::uint32_t first = PeriodCountWalk::k_no_row;
  };
  void settle();

  const PeriodCounts& m_counts;
  std::vector<PeriodVolume>& m_out;
  PeriodCountWalk m_walk;
  int m_groups, m_values, m_counted;
  std::size_t m_cells;  // G x V
  std::vector<Held> m_held;                  // a batch
  std::vector<std::int32_t> m_held_volumes;  // G x V a held entry
  std::size_t m_count = 0;                   // entries held
};

// Each row's comparison.
class PeriodComparisons {
 public:
  struct Comparison {
    std::int32_t stratum = 0;
    double volume = 0.0;  // summed over the rows' links
    double count = 0.0;
    float daily_count = 0.0f;  // the first row's link's own count
    bool complete = true;      // every row's link evaluated
  };

  PeriodComparisons(const PeriodCounts& counts, const std::vector<PeriodVolume>& volumes);

  const std::vector<Comparison>& comparisons() const { return m_comparisons; }
  // The sorted position of the row of the file's data row `row` (from 0).
  std::uint32_t sorted_of(std::uint32_t row) const { return m_sorted_of[row]; }
  // The comparison of the row at sorted position `sorted`.
  const Comparison& comparison_of(std::uint32_t sorted) const { return m_comparisons[m_comparison_of[sorted]]; }

 private:
  std::vector<Comparison> m_comparisons;  // in the order of their first rows in the file
  std::vector<std::uint32_t> m_sorted_of;
  std::vector<std::uint32_t> m_comparison_of;
};

// The volume of group `group` (0-based; -1: the sum over the `groups`) and
// value column `value` (0-based; -1: the sum of the columns 0..counted - 1
// that make the link volume) of an entry's stored volumes (group g, column v
// at g * values + v), in double precision: the volume a row of NXCOUNTS.CSV
// is compared with, and the page's map shows for a period.
inline double stored_volume(const std::int32_t* volumes, int groups, int values, int counted, int group, int value) {
  const int g0 = group < 0 ? 0 : group, g1 = group < 0 ? groups : group + 1;
  const int v0 = value < 0 ? 0 : value, v1 = value < 0 ? counted : value + 1;
  double volume = 0.0;
  for (int g = g0; g < g1; ++g)
    for (int v = v0; v < v1; ++v) volume += static_cast<double>(volumes[g * values + v]);
  return volume;
}

// The GEH of a comparison on hourly flows: volume and count over `hours`, or
// as they are without.
double hourly_geh(double volume, double count, std::optional<double> hours);

// The figures of every period and class of the file, in the order first named.
std::vector<PeriodFit> period_fits(const PeriodCounts& counts, const PeriodComparisons& comparisons,
                                   const FitTargets& targets);

}  // namespace norax
