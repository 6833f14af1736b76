/*
 * Accumulates how well link volumes match their counts, record by record, and turns the sums into
 * fit figures. FitAccumulator keeps counts, totals, running means and centred sums of products,
 * and `summary` derives the ratios, RMSE, least-squares line and R^2 from them. FitCollector is
 * handed every evaluated record by the link pass through `add`: it tallies screenline crossings,
 * then routes counted records into the system accumulator, the per-code and per-group
 * accumulators, the GEH bins and two bounded heaps. `report` is meant for after the pass, and it
 * reads the screenline totals the pass formed.
 */
#include "eval/fit_statistics.h"

#include <algorithm>
#include <cmath>

#include "eval/screenlines.h"

namespace norax {
namespace {

constexpr int k_max_type_code = 99;

}  // namespace

// Each call is one observation. Worked example: (v,c) = (10,8) then (20,12) gives means 15 and 10,
// m_s_vv = 0 + 10*(20-15) = 50, m_s_cc = 8, m_s_vc = 0 + 10*(12-10) = 20. These are the centred
// sums a two-pass computation would give.
void FitAccumulator::add(double volume, double count, double geh_value) {
  ++m_n;
  m_sum_v += volume;
  m_sum_c += count;
  // Running means and sums of products of deviations from them (Welford's
  // update), so that counts clustered about a large mean lose no digits.
  const double n = m_n;
  const double dv = volume - m_mean_v;
  const double dc = count - m_mean_c;
  m_mean_v += dv / n;
  m_mean_c += dc / n;
  m_s_vv += dv * (volume - m_mean_v);
  m_s_cc += dc * (count - m_mean_c);
  m_s_vc += dv * (count - m_mean_c);
  m_sum_sq_diff += (volume - count) * (volume - count);
  // The comparison is strict, so a GEH of exactly the limit is not counted. A GEH that is not a
  // number fails the comparison and is not counted either.
  if (geh_value < k_geh_limit) ++m_geh_below_5;
}

// With no observations only the zero totals are set and every optional stays empty. The ratios
// need a non-zero count total, and RMSE needs n >= 2 for its n-1 divisor. For the two observations
// above: RMSE = sqrt((4+64)/1) ≈ 8.25, %RMSE ≈ 82.5, slope = 20/8 = 2.5, intercept = 15 - 25 =
// -10, R^2 = 400/(8*50) = 1.
FitSummary FitAccumulator::summary() const {
  FitSummary fit;
  fit.counts = m_n;
  fit.total_volume = m_sum_v;
  fit.total_count = m_sum_c;
  if (m_n == 0) return fit;
  const double n = m_n;
  fit.geh_below_5_share = 100.0 * m_geh_below_5 / n;
  if (m_sum_c != 0.0) {
    fit.volume_over_count = m_sum_v / m_sum_c;
    fit.percent_difference = (m_sum_v - m_sum_c) / m_sum_c * 100.0;
  }
  // Slope and intercept need counts that vary (m_s_cc > 0). R^2 additionally needs volumes that
  // vary.
  if (m_n >= 2) {
    fit.rmse = std::sqrt(m_sum_sq_diff / (n - 1.0));
    if (m_sum_c != 0.0) fit.percent_rmse = *fit.rmse / (m_sum_c / n) * 100.0;
    // The least-squares line and the correlation from the centred sums; R^2
    // cannot exceed 1, and rounding is kept from making it.
    if (m_s_cc > 0.0) {
      fit.slope = m_s_vc / m_s_cc;
      fit.intercept = m_mean_v - *fit.slope * m_mean_c;
      if (m_s_vv > 0.0) fit.r_squared = std::min(1.0, m_s_vc * m_s_vc / (m_s_cc * m_s_vv));
    }
  }
  return fit;
}

namespace {

// A well-mixed 64-bit hash (splitmix64), for a sample that is the same on
// every run.
std::uint64_t mix(std::uint64_t x) {
  // The record's position is the input, so a given record always draws the same rank.
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// Keeps the `limit` entries with the smallest Ranked values in a max-heap whose front is the
// largest one kept. A new entry replaces the front only if it ranks strictly lower, so memory
// stays at `limit` entries. On equal keys the smaller position wins.
template <typename T>
void keep_smallest(std::vector<std::pair<FitCollector::Ranked, T>>& heap, std::size_t limit,
                   FitCollector::Ranked rank, const T& value) {
  auto less = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (heap.size() < limit) {
    heap.emplace_back(rank, value);
    std::push_heap(heap.begin(), heap.end(), less);
  } else if (rank < heap.front().first) {
    std::pop_heap(heap.begin(), heap.end(), less);
    heap.back() = {rank, value};
    std::push_heap(heap.begin(), heap.end(), less);
  }
}

}  // namespace

// m_by_group has one accumulator per target group; it is empty when the targets define none.
FitCollector::FitCollector(const FitTargets& targets) : m_targets(targets), m_by_group(targets.groups.size()) {}

void FitCollector::add(const EvaluatedLink& link) {
  // The position is taken before the counted test, so it reflects every record handed over.
  const std::uint64_t order = m_records++;
  const bool crossing = link.screenline >= 1 && link.screenline < k_screenlines;
  if (crossing) ++m_crossings[static_cast<std::size_t>(link.screenline)];
  if (!link.counted()) return;
  if (crossing) ++m_counted_crossings[static_cast<std::size_t>(link.screenline)];
  const double v = static_cast<double>(link.volume);
  const double c = static_cast<double>(link.count);
  const double g = link.geh;
  m_system.add(v, c, g);
  // Codes outside 1..99 go to the system figures only.
  if (link.ft_code >= 1 && link.ft_code <= k_max_type_code) m_by_ft[static_cast<std::size_t>(link.ft_code)].add(v, c, g);
  if (link.at_code >= 1 && link.at_code <= k_max_type_code) m_by_at[static_cast<std::size_t>(link.at_code)].add(v, c, g);
  if (!m_by_group.empty()) m_by_group[m_targets.group_of(c)].add(v, c, g);
  // A GEH that is not a number counts in the last bin.
  const int bin = g >= 0.0 && g < k_geh_bins - 1 ? static_cast<int>(g) : k_geh_bins - 1;
  // For example, a GEH of 4.7 goes to bin 4 and a GEH of 12 to bin 10. A negative GEH also lands
  // in the last bin.
  m_geh_bins[static_cast<std::size_t>(bin)] += 1;
  // Shifting off 11 bits leaves 53, which a double holds exactly, so distinct hashes stay distinct
  // keys.
  keep_smallest(m_sample, k_scatter_points, Ranked{static_cast<double>(mix(order) >> 11), order}, CountPoint{c, v});
  // The difference is negated so that the largest differences are the smallest ranks and are the
  // ones kept.
  keep_smallest(m_largest, k_largest_differences, Ranked{-std::fabs(v - c), order}, link);
}

FitReport FitCollector::report(const ScreenlineTables& screenlines) const {
  FitReport report;
  report.system = m_system.summary();
  // Only codes with at least one counted record produce a row, in ascending order.
  for (int code = 1; code <= k_max_type_code; ++code) {
    const FitSummary ft = m_by_ft[static_cast<std::size_t>(code)].summary();
    if (ft.counts > 0) report.by_ft_code.push_back({code, ft});
    const FitSummary at = m_by_at[static_cast<std::size_t>(code)].summary();
    if (at.counts > 0) report.by_at_code.push_back({code, at});
  }
  for (std::size_t g = 0; g < m_by_group.size(); ++g)
    report.by_group.push_back({m_targets.group_label(g), m_targets.groups[g].rmse_target,
                               m_targets.groups[g].rmse_target_given, m_by_group[g].summary()});
  // Screenline 99 is the list of single links, not a cut across the network.
  for (int s = 1; s < k_screenlines; ++s) {
    const std::size_t index = static_cast<std::size_t>(s);
    if (m_crossings[index] == 0) continue;
    ScreenlineFit fit;
    fit.screenline = s;
    fit.crossings = m_crossings[index];
    fit.counted_crossings = m_counted_crossings[index];
    // The volume and count come from the screenline tables' exact totals, not from this collector.
    fit.volume = screenlines.exact_vol[index];
    fit.count = screenlines.exact_ref[index];
    if (fit.count != 0.0) fit.deviation = (fit.volume - fit.count) / fit.count * 100.0;
    fit.max_deviation = m_targets.max_deviation(fit.count);
    report.screenlines.push_back(fit);
  }
  report.geh_bins = m_geh_bins;
  // The sample is flagged only when there were more counted records than sample slots.
  report.scatter_sampled = m_system.summary().counts > static_cast<int>(k_scatter_points);
  std::vector<std::pair<Ranked, CountPoint>> sample = m_sample;
  // Sorting by position puts the sampled points back in file order.
  std::sort(sample.begin(), sample.end(), [](const auto& a, const auto& b) { return a.first.order < b.first.order; });
  for (const auto& [rank, point] : sample) report.scatter.push_back(point);
  std::vector<std::pair<Ranked, EvaluatedLink>> largest = m_largest;
  // Ascending rank puts the largest difference first, and the earlier record first among equals.
  std::sort(largest.begin(), largest.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [rank, link] : largest) report.largest.push_back(link);
  return report;
}

}  // namespace norax
