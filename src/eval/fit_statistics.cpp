#include "eval/fit_statistics.h"

#include <algorithm>
#include <cmath>

#include "eval/screenlines.h"
#include "base/run_files.h"
#include "base/text_file.h"

namespace norax {
namespace {

constexpr double k_geh_limit = 5.0;

std::string whole_text(double value) { return std::to_string(static_cast<long long>(std::llround(value))); }

}  // namespace

VolumeCountBand FitTargets::band_for(int ft_row) const {
  VolumeCountBand every_row{0, 0.0, 0.0};
  bool have_every_row = false;
  for (const VolumeCountBand& band : bands) {
    if (band.ft_row == ft_row) return band;
    if (band.ft_row == 0 && !have_every_row) {
      every_row = band;
      have_every_row = true;
    }
  }
  every_row.ft_row = ft_row;
  return every_row;
}

std::size_t FitTargets::group_of(double count) const {
  std::size_t index = 0;
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (count >= groups[g].lowest_count) index = g;
  return index;
}

double FitTargets::max_deviation(double count) const {
  if (curve.empty()) return 0.0;
  if (count <= curve.front().count) return curve.front().deviation;
  for (std::size_t p = 1; p < curve.size(); ++p) {
    if (count <= curve[p].count) {
      const CurvePoint& a = curve[p - 1];
      const CurvePoint& b = curve[p];
      return a.deviation + (b.deviation - a.deviation) * (count - a.count) / (b.count - a.count);
    }
  }
  return curve.back().deviation;
}

FitTargets default_fit_targets() {
  FitTargets targets;
  targets.groups = {{0.0, 100.0},     {5000.0, 45.0},  {10000.0, 35.0}, {15000.0, 30.0},
                    {20000.0, 27.0},  {30000.0, 25.0}, {50000.0, 20.0}, {60000.0, 19.0}};
  targets.bands = {{0, 0.90, 1.10}};
  targets.curve = {{1000.0, 60.0},   {2500.0, 55.0},   {5000.0, 45.0},   {10000.0, 35.0}, {25000.0, 27.0},
                   {50000.0, 21.0},  {100000.0, 17.0}, {150000.0, 15.0}, {200000.0, 13.0}};
  targets.geh_share_target = 85.0;
  return targets;
}

FitTargets read_fit_targets(TextFile& file) {
  FitTargets defaults = default_fit_targets();
  FitTargets read;
  bool have_groups = false, have_bands = false, have_curve = false, have_geh = false;
  while (file.next()) {
    const std::string kind = file.text(1, 3);
    if (kind == "   " || kind[0] == '*') continue;
    if (kind == "RNG") {
      double lowest = static_cast<double>(file.real_field(5, 14));
      if (have_groups && lowest <= read.groups.back().lowest_count) file.fail("volume groups must ascend");
      read.groups.push_back({lowest, static_cast<double>(file.real_field(15, 24))});
      have_groups = true;
    } else if (kind == "VCB") {
      read.bands.push_back({file.int_field(5, 14), static_cast<double>(file.real_field(15, 24)), static_cast<double>(file.real_field(25, 34))});
      have_bands = true;
    } else if (kind == "MDD") {
      double count = static_cast<double>(file.real_field(5, 14));
      if (have_curve && count <= read.curve.back().count) file.fail("curve points must ascend");
      read.curve.push_back({count, static_cast<double>(file.real_field(15, 24))});
      have_curve = true;
    } else if (kind == "GEH") {
      read.geh_share_target = static_cast<double>(file.real_field(15, 24));
      have_geh = true;
    } else {
      file.fail("unknown record kind \"" + kind + "\" (RNG, VCB, MDD or GEH)");
    }
  }
  if (!have_groups) read.groups = defaults.groups;
  if (!have_bands) read.bands = defaults.bands;
  if (!have_curve) read.curve = defaults.curve;
  if (!have_geh) read.geh_share_target = defaults.geh_share_target;
  return read;
}

FitTargets load_fit_targets(const std::filesystem::path& dir) {
  if (!input_present(dir / k_target_file_name, k_target_file_name)) return default_fit_targets();
  TextFile file = TextFile::open(dir / k_target_file_name, k_target_file_name);
  return read_fit_targets(file);
}

double geh(double volume, double count, double hour_percent) {
  const double v = volume * hour_percent / 100.0;
  const double c = count * hour_percent / 100.0;
  if (v + c <= 0.0) return 0.0;
  return std::sqrt(2.0 * (v - c) * (v - c) / (v + c));
}

void FitAccumulator::add(double volume, double count, double geh_value) {
  ++m_n;
  m_sum_v += volume;
  m_sum_c += count;
  m_sum_vv += volume * volume;
  m_sum_cc += count * count;
  m_sum_vc += volume * count;
  m_sum_sq_diff += (volume - count) * (volume - count);
  if (geh_value < k_geh_limit) ++m_geh_below_5;
}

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
  if (m_n >= 2) {
    fit.rmse = std::sqrt(m_sum_sq_diff / (n - 1.0));
    if (m_sum_c != 0.0) fit.percent_rmse = *fit.rmse / (m_sum_c / n) * 100.0;
    // Centred sums: the correlation and the least-squares line.
    const double s_cc = m_sum_cc - m_sum_c * m_sum_c / n;
    const double s_vv = m_sum_vv - m_sum_v * m_sum_v / n;
    const double s_vc = m_sum_vc - m_sum_v * m_sum_c / n;
    if (s_cc > 0.0) {
      fit.slope = s_vc / s_cc;
      fit.intercept = (m_sum_v - *fit.slope * m_sum_c) / n;
      if (s_vv > 0.0) fit.r_squared = s_vc * s_vc / (s_cc * s_vv);
    }
  }
  return fit;
}

FitReport compute_fit(const std::vector<EvaluatedLink>& links, int ft_rows, int at_columns,
                      const ScreenlineTables& screenlines, const FitTargets& targets, double hour_percent) {
  FitAccumulator system;
  std::vector<FitAccumulator> by_ft(static_cast<std::size_t>(std::max(ft_rows - 1, 0)));
  std::vector<FitAccumulator> by_at(static_cast<std::size_t>(std::max(at_columns - 1, 0)));
  std::vector<FitAccumulator> by_group(targets.groups.size());
  for (const EvaluatedLink& link : links) {
    if (link.count == 0.0f) continue;
    const double v = static_cast<double>(link.volume);
    const double c = static_cast<double>(link.count);
    const double g = geh(v, c, hour_percent);
    system.add(v, c, g);
    if (link.ft_cell >= 1 && link.ft_cell < ft_rows) by_ft[static_cast<std::size_t>(link.ft_cell - 1)].add(v, c, g);
    if (link.at_cell >= 1 && link.at_cell < at_columns) by_at[static_cast<std::size_t>(link.at_cell - 1)].add(v, c, g);
    if (!by_group.empty()) by_group[targets.group_of(c)].add(v, c, g);
  }

  FitReport report;
  report.system = system.summary();
  for (const FitAccumulator& row : by_ft) report.by_ft_row.push_back(row.summary());
  for (const FitAccumulator& column : by_at) report.by_at_column.push_back(column.summary());
  for (std::size_t g = 0; g < by_group.size(); ++g) {
    GroupFit group;
    const double lowest = targets.groups[g].lowest_count;
    group.label = g + 1 < targets.groups.size()
                      ? whole_text(lowest) + "-" + whole_text(targets.groups[g + 1].lowest_count - 1.0)
                      : whole_text(lowest) + "+";
    group.rmse_target = targets.groups[g].rmse_target;
    group.fit = by_group[g].summary();
    report.by_group.push_back(group);
  }
  // Screenline 99 is the list of single links, not a cut across the network.
  for (int s = 1; s < k_screenlines; ++s) {
    const double count = static_cast<double>(screenlines.sl_ref[static_cast<std::size_t>(s)]);
    if (count == 0.0) continue;
    ScreenlineFit fit;
    fit.screenline = s;
    fit.volume = static_cast<double>(screenlines.sl_vol[static_cast<std::size_t>(s)]);
    fit.count = count;
    fit.deviation = (fit.volume - count) / count * 100.0;
    fit.max_deviation = targets.max_deviation(count);
    report.screenlines.push_back(fit);
  }
  return report;
}

}  // namespace norax
