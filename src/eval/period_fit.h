// The validation by time period and vehicle class: the counts of
// NXCOUNTS.CSV (input/period_counts.h) set against the volumes of the
// network's groups and value columns.
//
// The link pass walks the rows, sorted by A and B, beside the link entries
// (PeriodCountWalk): for a network in A-B order each entry costs a comparison
// of two keys; an entry out of order finds its rows among those of its A
// node. Each
// row of an evaluated link takes the volume of its group and value column in
// double precision: one group's volume, or the sum over the groups for the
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

#include <cstdint>
#include <optional>
#include <vector>

#include "eval/fit_statistics.h"
#include "input/fit_targets.h"
#include "input/period_counts.h"

namespace norax {

// What the link pass found for one row of NXCOUNTS.CSV (in the rows' sorted
// order).
struct PeriodVolume {
  double volume = 0.0;
  float daily_count = 0.0f;  // the link's own count field
  bool found = false;        // the link was evaluated
};

// The link pass's walk beside the sorted rows. An entry in A-B order finds
// its rows at the walk's place; any other entry looks among the rows of its
// A node, found through a table of where each A node's rows start (a quarter
// of a megabyte for the 65,535 node numbers a network may use). The walk
// compares the rows' links in a copy of their keys, 4 bytes a row (both
// node numbers fit 16 bits), so that a look-up touches few cache lines.
class PeriodCountWalk {
 public:
  explicit PeriodCountWalk(const PeriodCounts& counts);

  // The rows of link A-B, as [first, last) of the sorted rows.
  std::pair<std::size_t, std::size_t> rows_of(std::int32_t a_node, std::int32_t b_node) {
    if (a_node < 0 || a_node > k_largest_node || b_node < 0 || b_node > k_largest_node) return {m_next, m_next};
    const std::uint32_t key = static_cast<std::uint32_t>(a_node) << 16 | static_cast<std::uint32_t>(b_node);
    const std::size_t n = m_keys.size();
    // In order: the next row's link, or one between the last and the next.
    if (!(m_next < n && m_keys[m_next] == key) &&
        !((m_next == 0 || m_keys[m_next - 1] < key) && (m_next == n || key < m_keys[m_next])))
      m_next = seek(a_node, key);
    const std::size_t first = m_next;
    while (m_next < n && m_keys[m_next] == key) ++m_next;
    return {first, m_next};
  }

 private:
  static constexpr std::int32_t k_largest_node = 0xFFFF;
  // The first row whose key is not below `key`.
  std::size_t seek(std::int32_t a_node, std::uint32_t key) const;

  std::vector<std::uint32_t> m_keys;  // A in the high 16 bits, B in the low
  std::size_t m_next = 0;
  std::vector<std::uint32_t> m_first_of_a;  // [a]: the first row of A node a or above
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
