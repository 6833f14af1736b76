// Fit statistics of a validation run: how well the assigned volumes match the
// counts, link by link, in double precision (NORAX.OUT does not show these
// figures, so they follow no single-precision rule).
//
// Every link record with a count other than 0 is one observation (each
// direction of a two-way link is one). For a set of n observations with volume
// v and count c:
//   volume/count        sum v / sum c
//   percent difference  (sum v - sum c) / sum c * 100
//   RMSE                sqrt(sum (v - c)^2 / (n - 1))        (n >= 2)
//   %RMSE               RMSE / (sum c / n) * 100
//   R^2                 square of the correlation of v and c, the R^2 of the
//                       least-squares line v = slope * c + intercept (both
//                       from running means and centred sums, never above 1)
//   GEH                 the record's GEH as the link pass forms it
//                       (eval/link_figures.h), on hourly values.
// The targets they are judged by come from NXTARGET.SYN (input/fit_targets.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "eval/evaluated_link.h"
#include "eval/link_figures.h"
#include "eval/screenlines.h"
#include "input/fit_targets.h"
#include "input/labels.h"

namespace norax {

struct FitSummary {
  int counts = 0;
  double total_volume = 0.0;
  double total_count = 0.0;
  std::optional<double> volume_over_count;
  std::optional<double> percent_difference;
  std::optional<double> rmse;
  std::optional<double> percent_rmse;
  std::optional<double> r_squared;
  std::optional<double> slope;  // least-squares line v = slope * c + intercept
  std::optional<double> intercept;
  std::optional<double> geh_below_5_share;  // percent
};

// Collects observations and forms their summary.
class FitAccumulator {
 public:
  void add(double volume, double count, double geh_value);
  FitSummary summary() const;

 private:
  int m_n = 0;
  double m_sum_v = 0.0, m_sum_c = 0.0;
  double m_mean_v = 0.0, m_mean_c = 0.0;           // running means
  double m_s_vv = 0.0, m_s_cc = 0.0, m_s_vc = 0.0;  // sums of products of deviations from them
  double m_sum_sq_diff = 0.0;
  int m_geh_below_5 = 0;
};

struct GroupFit {
  std::string label;  // "5000-9999", "60000+"
  std::optional<double> rmse_target;  // empty: no target (a truck group's by default)
  std::string rmse_target_given;
  FitSummary fit;
};

// The fit of the records of one facility-type or area-type code.
struct CodeFit {
  int code = 0;
  FitSummary fit;
};

struct ScreenlineFit {
  int screenline = 0;
  int crossings = 0;          // evaluated records that cross it
  int counted_crossings = 0;  // of them, the records with a count
  double volume = 0.0;        // the totals hold the counted crossings only
  double count = 0.0;
  std::optional<double> deviation;  // percent, (volume - count) / count * 100
  double max_deviation = 0.0;       // percent, from the curve
  bool within() const { return deviation && *deviation <= max_deviation && -*deviation <= max_deviation; }
};

struct CountPoint {
  double count = 0.0;
  double volume = 0.0;
};

inline constexpr int k_geh_bins = 11;                // 0-1, ..., 9-10, 10 and above
inline constexpr std::size_t k_scatter_points = 4000;  // above this the plot shows a sample
inline constexpr std::size_t k_largest_differences = 25;

// The fit of the counts of one period and vehicle class of NXCOUNTS.CSV
// (eval/period_fit.h): each comparison (a count row, or the rows of one
// station) one observation, GEH on hourly flows.
struct PeriodFit {
  std::string period;
  std::string vehicle_class;
  std::optional<double> hours;  // by NXPERIODMAP.CSV; without: GEH on the flows as given
  bool trucks = false;          // a truck class of NXTARGET.SYN
  FitSummary fit;
  // Shares of comparisons within +-10, +-20 and +-30 % of their count, percent.
  static constexpr std::array<double, 3> k_within_bounds = {10.0, 20.0, 30.0};
  std::array<std::optional<double>, 3> within_share;
  int unmatched = 0;  // comparisons with a link the link pass did not evaluate
  std::vector<GroupFit> by_group;        // the link's daily count, else the period count
  std::vector<GroupFit> by_truck_group;  // trucks only: the period count
  std::array<int, k_geh_bins> geh_bins{};
  // The targets of the period: the band of the system, the GEH share.
  VolumeCountBand band;
  double geh_share_target = 0.0;
  std::string geh_share_target_given;
  std::vector<CountPoint> scatter;  // at most k_period_scatter_points, evenly spread over the file
  bool scatter_sampled = false;
};

inline constexpr std::size_t k_period_scatter_points = 1000;

struct FitReport {
  FitSummary system;
  std::vector<CodeFit> by_ft_code;  // codes with counted records, ascending
  std::vector<CodeFit> by_at_code;
  std::vector<GroupFit> by_group;
  std::vector<ScreenlineFit> screenlines;  // 1..98 with a crossing record
  std::array<int, k_geh_bins> geh_bins{};
  // Every counted record, or when there are more than k_scatter_points of
  // them a sample of that many, chosen by a hash of the record's position in
  // the file (the same records on every run).
  std::vector<CountPoint> scatter;
  bool scatter_sampled = false;
  // The counted records with the largest absolute difference between volume
  // and count, largest first, the earlier record first among equals.
  std::vector<EvaluatedLink> largest;
  // Every period and class of NXCOUNTS.CSV, in the order first named; empty
  // without the file.
  std::vector<PeriodFit> periods;
};

// Collects the fit statistics of the counted records (count other than 0) as
// the link pass hands them over, with the GEH it formed, in memory that does
// not grow with the number of records.
class FitCollector : public LinkObserver {
 public:
  explicit FitCollector(const FitTargets& targets);
  void add(const EvaluatedLink& link) override;
  // The report, with the screenline totals of the link pass.
  FitReport report(const ScreenlineTables& screenlines) const;

  // The order of the kept records: a key, then the position in the file.
  struct Ranked {
    double key;
    std::uint64_t order;
    bool operator<(const Ranked& other) const {
      return key != other.key ? key < other.key : order < other.order;
    }
  };

 private:
  FitTargets m_targets;
  std::uint64_t m_records = 0;
  FitAccumulator m_system;
  std::array<FitAccumulator, k_type_codes + 1> m_by_ft{};
  std::array<FitAccumulator, k_type_codes + 1> m_by_at{};
  std::vector<FitAccumulator> m_by_group;
  std::array<int, k_geh_bins> m_geh_bins{};
  std::array<int, k_screenlines + 1> m_crossings{};
  std::array<int, k_screenlines + 1> m_counted_crossings{};
  // Max-heaps: the sample keeps the smallest hashes, the list of differences
  // the largest differences (stored negated).
  std::vector<std::pair<Ranked, CountPoint>> m_sample;
  std::vector<std::pair<Ranked, EvaluatedLink>> m_largest;
};

}  // namespace norax
