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
//                       least-squares line v = slope * c + intercept
//   GEH                 sqrt(2 (V - C)^2 / (V + C)) on hourly values V and C,
//                       the daily volume and count times GEHPCT / 100.
//
// NXTARGET.SYN, optional, gives the volume groups, their %RMSE targets, the
// volume/count band and the maximum-desirable-deviation curve of screenlines.
// One record per line, the kind in columns 1-3:
//   RNG  cols 5-14 lowest count of a volume group, cols 15-24 %RMSE target
//   VCB  cols 5-14 facility-type row (0: every row), cols 15-24 lowest and
//        cols 25-34 highest acceptable volume/count
//   MDD  cols 5-14 screenline count, cols 15-24 maximum desirable deviation in
//        percent (the curve runs straight between points, level beyond them)
//   GEH  cols 15-24 share of links with GEH below 5 that is aimed for, percent
// Blank records and records starting with "*" are comments. The records of a
// kind replace all defaults of that kind.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "eval/evaluated_link.h"

namespace norax {

class TextFile;
struct ScreenlineTables;

inline constexpr const char* k_target_file_name = "NXTARGET.SYN";

struct VolumeGroup {
  double lowest_count = 0.0;  // the group runs up to the next group's lowest
  double rmse_target = 0.0;   // %RMSE
};

struct VolumeCountBand {
  int ft_row = 0;  // 0: every row without a band of its own
  double low = 0.0;
  double high = 0.0;
};

struct CurvePoint {
  double count = 0.0;
  double deviation = 0.0;  // percent
};

struct FitTargets {
  std::vector<VolumeGroup> groups;  // ascending lowest counts
  std::vector<VolumeCountBand> bands;
  std::vector<CurvePoint> curve;    // ascending counts
  double geh_share_target = 85.0;

  // The acceptable volume/count band of facility-type row `ft_row`.
  VolumeCountBand band_for(int ft_row) const;
  // The index of the volume group of a count (counts below the first group go
  // into the first).
  std::size_t group_of(double count) const;
  // Maximum desirable deviation, percent, of a screenline with this count.
  double max_deviation(double count) const;
};

// The defaults: volume groups and %RMSE targets of the Florida DOT model
// validation standards, a volume/count band of 0.90 to 1.10, the maximum
// desirable deviation curve read from NCHRP Report 255, and 85 % of links
// with GEH below 5.
FitTargets default_fit_targets();

// Reads the targets from a NXTARGET.SYN text; a record of an unknown kind or
// with a number that cannot be read ends the run with a file-layer error.
FitTargets read_fit_targets(TextFile& file);

// NXTARGET.SYN from `dir` when it exists, else the defaults.
FitTargets load_fit_targets(const std::filesystem::path& dir);

// GEH of a daily volume and count, both taken as `hour_percent` % in the hour.
double geh(double volume, double count, double hour_percent);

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
  double m_sum_v = 0.0, m_sum_c = 0.0, m_sum_vv = 0.0, m_sum_cc = 0.0, m_sum_vc = 0.0;
  double m_sum_sq_diff = 0.0;
  int m_geh_below_5 = 0;
};

struct GroupFit {
  std::string label;  // "5000-9999", "60000+"
  double rmse_target = 0.0;
  FitSummary fit;
};

struct ScreenlineFit {
  int screenline = 0;
  double volume = 0.0;
  double count = 0.0;
  double deviation = 0.0;      // percent, (volume - count) / count * 100
  double max_deviation = 0.0;  // percent, from the curve
  bool within() const { return deviation <= max_deviation && -deviation <= max_deviation; }
};

struct FitReport {
  FitSummary system;
  std::vector<FitSummary> by_ft_row;     // index 0 is row 1; rows 1..F-1
  std::vector<FitSummary> by_at_column;  // columns 1..A-1
  std::vector<GroupFit> by_group;
  std::vector<ScreenlineFit> screenlines;  // 1..98 with a count total
};

// The fit statistics of the counted records in `links` (records with count 0
// are passed over) and of the screenline totals.
FitReport compute_fit(const std::vector<EvaluatedLink>& links, int ft_rows, int at_columns,
                      const ScreenlineTables& screenlines, const FitTargets& targets, double hour_percent);

}  // namespace norax
