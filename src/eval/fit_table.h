// Every figure of the fit statistics in long form, one row per stratum and
// measure, with its target and the verdict: the one table that both the
// verdict table of NORAX.HTML and NXFIT.CSV are written from.
//
// Strata and their measures:
//   system, facility_type (by code), area_type (by code), volume_group (by its
//   label): count_links, total_volume, total_count, volume_count_ratio,
//   percent_difference, rmse, percent_rmse, r_squared, slope, intercept,
//   geh_below_5_share
//   screenline (by number): crossing_links, count_links, volume, count,
//   percent_deviation
//   parameter: geh_percent, geh_limit, rmse_divisor ("n-1"); with the data
//   checks also speed_limit_mph
//   data_check ("all"): the number of link records each implausible-link check
//   finds (eval/data_checks.h): congested_speed_above_limit,
//   congested_speed_below_2, free_flow_speed_above_limit,
//   capacity_0_with_volume, volume_capacity_above_3,
//   congested_time_below_free_flow
//   speed and speed_count_match ("all", or a facility-type code), with
//   NXSPEEDS.CSV, once for the whole day and once per period (the period
//   column): the observed speeds against the modelled ones over every link
//   with a speed (speed) and over those whose volume lies within 20 % of their
//   count (speed_count_match), eval/speed_fit.h: count_links, total_miles,
//   modelled_mean_speed, observed_mean_speed (mph, length-weighted harmonic),
//   speed_ratio (modelled over observed mean), gap_within_10_share,
//   gap_10_to_20_share, gap_20_to_30_share, gap_30_to_40_share,
//   gap_above_40_share (percent of the links)
//   vmt (a functional system 1..7, or "all"), vmt_geography (a geography of
//   NXHPMS.CSV), vmt_urban_rural ("urban", "rural"), with NXHPMS.CSV
//   (eval/vmt_fit.h): count_links, model_daily_vmt, inventory_daily_vmt,
//   percent_difference (of the VMT), model_lane_miles, inventory_lane_miles,
//   lane_miles_percent_difference; vmt "all" also unmapped_links and
//   unmapped_daily_vmt (records whose facility type has no functional system)
// The figures of each period and class of NXCOUNTS.CSV (eval/period_fit.h)
// follow, with their period and class set (either may be empty where the
// count table has none):
//   system ("all"): the measures above, GEH on hourly flows, and
//   within_10_share, within_20_share, within_30_share (percent of the
//   comparisons), unmatched_counts (comparisons with a link not evaluated)
//   volume_group (by its label): the measures above
//   truck_volume_group (by its label, truck classes only): the same
//   parameter: period_hours (empty without hours)
// Targets:
//   volume_count_ratio of the system and of each facility type: its band
//   percent_rmse of each volume group: at most the group's target
//   geh_below_5_share of the system: at least the GEH target
//   percent_deviation of each screenline with counts: within plus or minus
//   the maximum desirable deviation
//   speed_ratio of a facility type (and "all"): the SPB band of NXTARGET.SYN
//   for it, when the file gives one; no verdict otherwise
//   percent_difference of the VMT: within plus or minus the VMT target of its
//   functional system (NXTARGET.SYN's VMT records or their defaults; system
//   0's for "all", each geography and urban and rural)
//   a period's figures: as the whole day's, under the period's targets
//   (NXTARGET.SYN's PER records, else the whole-day targets); a truck volume
//   group's %RMSE where TRG records give a target
// The kinds added after the first (data_check, speed, ..., the
// periods' figures) follow the
// parameters, so a run without their inputs writes the rows it always wrote
// first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eval/data_checks.h"
#include "eval/fit_statistics.h"
#include "eval/speed_fit.h"
#include "eval/vmt_fit.h"

namespace norax {

enum class StratumKind {
  system,
  facility_type,
  area_type,
  volume_group,
  truck_volume_group,
  screenline,
  parameter,
  data_check,
  speed,
  speed_count_match,
  vmt,
  vmt_geography,
  vmt_urban_rural,
};
enum class Verdict { none, meets, does_not_meet };  // none: no target, or no figure to judge

struct FitFigure {
  StratumKind kind = StratumKind::system;
  std::string stratum;  // "all", a code, a group label, a screenline number; empty for a parameter
  // The time period and vehicle class the figure is of: both empty for the
  // whole-day figures of the link's own count.
  std::string period;
  std::string vehicle_class;
  int code = 0;         // facility-type or area-type code, screenline number
  std::string measure;
  std::optional<double> value;
  std::string value_text;  // a parameter that is not a number
  std::optional<double> target_low;
  std::optional<double> target_high;
  // The targets' texts as NXTARGET.SYN gave them ("85.5", "0.955"); empty for
  // a target the program forms (a screenline's maximum deviation).
  std::string target_low_given;
  std::string target_high_given;
  Verdict verdict = Verdict::none;

  bool has_target() const { return target_low || target_high; }
};

std::string_view stratum_kind_name(StratumKind kind);
// "meets", "does not meet", or empty.
std::string_view verdict_text(Verdict verdict);

// What the table holds beside the fit of the counts, when the run has it.
struct FitExtras {
  const DataChecks* checks = nullptr;
  const SpeedReport* speeds = nullptr;
  const VmtReport* vmt = nullptr;
};

std::vector<FitFigure> fit_figures(const FitReport& fit, const FitTargets& targets, double geh_percent,
                                   const FitExtras& extras = {});

}  // namespace norax
