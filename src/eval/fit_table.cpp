/*
 * Flattens a FitReport and the optional extras into rows of FitFigure, attaches each row's
 * targets, and judges every row. FigureList appends rows to the caller's vector. Its `summary`
 * writes the eleven measures of a FitSummary in a fixed order and returns the first row's index,
 * so that `at` can find a measure and set its targets. The rows come in this order: system,
 * facility types, area types, volume groups, screenlines, parameters, then data checks, speeds,
 * VMT and periods. Verdicts are formed in a single pass at the end, after every target is in
 * place.
 */
#include "eval/fit_table.h"

#include <iterator>
#include <tuple>

namespace norax {
namespace {

// A figure with no value or no target gets none. Each bound that is given must hold, inclusively.
// Examples: a ratio of 1.04 against 0.9..1.1 meets, while 1.12 does not; a GEH share of 80 against
// a low target of 85 does not meet.
Verdict judge(const FitFigure& figure) {
  if (!figure.value || !figure.has_target()) return Verdict::none;
  const double v = *figure.value;
  const bool meets = (!figure.target_low || v >= *figure.target_low) && (!figure.target_high || v <= *figure.target_high);
  return meets ? Verdict::meets : Verdict::does_not_meet;
}

class FigureList {
 public:
  // Rows go straight into the referenced vector. A reference returned by `add` or `at` stays valid
  // only until the next push_back, so every caller sets targets before it adds another row.
  explicit FigureList(std::vector<FitFigure>& figures) : m_figures(figures) {}

  FitFigure& add(StratumKind kind, std::string stratum, int code, std::string measure, std::optional<double> value) {
    FitFigure figure;
    figure.kind = kind;
    figure.stratum = std::move(stratum);
    figure.code = code;
    figure.measure = std::move(measure);
    figure.value = value;
    m_figures.push_back(std::move(figure));
    return m_figures.back();
  }

  // The measures of a set of counted records; returns the index of the first.
  std::size_t summary(StratumKind kind, const std::string& stratum, int code, const FitSummary& s) {
    const std::size_t first = m_figures.size();
    add(kind, stratum, code, "count_links", s.counts);
    add(kind, stratum, code, "total_volume", s.total_volume);
    add(kind, stratum, code, "total_count", s.total_count);
    add(kind, stratum, code, "volume_count_ratio", s.volume_over_count);
    add(kind, stratum, code, "percent_difference", s.percent_difference);
    add(kind, stratum, code, "rmse", s.rmse);
    add(kind, stratum, code, "percent_rmse", s.percent_rmse);
    add(kind, stratum, code, "r_squared", s.r_squared);
    add(kind, stratum, code, "slope", s.slope);
    add(kind, stratum, code, "intercept", s.intercept);
    add(kind, stratum, code, "geh_below_5_share", s.geh_below_5_share);
    return first;
  }

  // Searches forward from the index `summary` returned. Every name passed here is one that
  // `summary` writes, so the match lies within those eleven rows.
  FitFigure& at(std::size_t first, std::string_view measure) {
    for (std::size_t i = first;; ++i)
      if (m_figures[i].measure == measure) return m_figures[i];
  }

 private:
  std::vector<FitFigure>& m_figures;
};

}  // namespace

// Gives the text of the kind column; the empty return covers a value outside the listed kinds.
std::string_view stratum_kind_name(StratumKind kind) {
  switch (kind) {
    case StratumKind::system: return "system";
    case StratumKind::facility_type: return "facility_type";
    case StratumKind::area_type: return "area_type";
    case StratumKind::volume_group: return "volume_group";
    case StratumKind::truck_volume_group: return "truck_volume_group";
    case StratumKind::screenline: return "screenline";
    case StratumKind::parameter: return "parameter";
    case StratumKind::data_check: return "data_check";
    case StratumKind::speed: return "speed";
    case StratumKind::speed_count_match: return "speed_count_match";
    case StratumKind::vmt: return "vmt";
    case StratumKind::vmt_geography: return "vmt_geography";
    case StratumKind::vmt_urban_rural: return "vmt_urban_rural";
  }
  return "";
}

std::string_view verdict_text(Verdict verdict) {
  switch (verdict) {
    case Verdict::meets: return "meets";
    case Verdict::does_not_meet: return "does not meet";
    case Verdict::none: return "";
  }
  return "";
}

std::vector<FitFigure> fit_figures(const FitReport& fit, const FitTargets& targets, double geh_percent,
                                   const FitExtras& extras) {
  std::vector<FitFigure> figures;
  FigureList list(figures);

  // The system takes the band of code 0.
  std::size_t first = list.summary(StratumKind::system, "all", 0, fit.system);
  const VolumeCountBand system_band = targets.band_for(0);
  FitFigure& system_ratio = list.at(first, "volume_count_ratio");
  system_ratio.target_low = system_band.low;
  system_ratio.target_high = system_band.high;
  system_ratio.target_low_given = system_band.low_given;
  system_ratio.target_high_given = system_band.high_given;
  FitFigure& geh_share = list.at(first, "geh_below_5_share");
  geh_share.target_low = targets.geh_share_target;
  geh_share.target_low_given = targets.geh_share_target_given;

  // Each facility type is judged against its own code's band. Area types (below) get no targets.
  for (const CodeFit& type : fit.by_ft_code) {
    first = list.summary(StratumKind::facility_type, std::to_string(type.code), type.code, type.fit);
    const VolumeCountBand band = targets.band_for(type.code);
    FitFigure& ratio = list.at(first, "volume_count_ratio");
    ratio.target_low = band.low;
    ratio.target_high = band.high;
    ratio.target_low_given = band.low_given;
    ratio.target_high_given = band.high_given;
  }
  for (const CodeFit& type : fit.by_at_code)
    list.summary(StratumKind::area_type, std::to_string(type.code), type.code, type.fit);
  // %RMSE has only an upper bound. A group without a target leaves it empty, which yields verdict
  // none.
  for (const GroupFit& group : fit.by_group) {
    first = list.summary(StratumKind::volume_group, group.label, 0, group.fit);
    FitFigure& rmse = list.at(first, "percent_rmse");
    rmse.target_high = group.rmse_target;
    rmse.target_high_given = group.rmse_target_given;
  }
  // A screenline is judged only when it has a deviation, against a symmetric band. For example, a
  // maximum of 12 gives -12..12, so a deviation of -8 meets. The given-texts stay empty because
  // the program forms this target.
  for (const ScreenlineFit& s : fit.screenlines) {
    const std::string name = std::to_string(s.screenline);
    list.add(StratumKind::screenline, name, s.screenline, "crossing_links", s.crossings);
    list.add(StratumKind::screenline, name, s.screenline, "count_links", s.counted_crossings);
    list.add(StratumKind::screenline, name, s.screenline, "volume", s.volume);
    list.add(StratumKind::screenline, name, s.screenline, "count", s.count);
    FitFigure& deviation = list.add(StratumKind::screenline, name, s.screenline, "percent_deviation", s.deviation);
    if (s.deviation) {
      deviation.target_low = -s.max_deviation;
      deviation.target_high = s.max_deviation;
    }
  }
  // Parameter rows carry no targets and so are never judged.
  list.add(StratumKind::parameter, "", 0, "geh_percent", geh_percent);
  list.add(StratumKind::parameter, "", 0, "geh_limit", k_geh_limit);
  // The divisor has no numeric value, only the text.
  list.add(StratumKind::parameter, "", 0, "rmse_divisor", std::nullopt).value_text = "n-1";

  if (extras.checks != nullptr) {
    list.add(StratumKind::parameter, "", 0, "speed_limit_mph", extras.checks->speed_limit());
    // One row per implausible-link check, in the order of k_implausible_checks.
    for (std::size_t c = 0; c < k_implausible_checks.size(); ++c)
      list.add(StratumKind::data_check, "all", 0, std::string(k_implausible_checks[c].measure),
               static_cast<double>(extras.checks->implausible()[c].count));
  }
  if (extras.speeds != nullptr)
    for (const SpeedStratum& s : extras.speeds->strata) {
      const StratumKind kind = s.count_match ? StratumKind::speed_count_match : StratumKind::speed;
      // A negative facility-type code marks the "all" stratum. That stratum is written and looked
      // up as code 0.
      const std::string stratum = s.ft_code < 0 ? "all" : std::to_string(s.ft_code);
      const int code = s.ft_code < 0 ? 0 : s.ft_code;
      // Every row of this stratum is stamped with its period once they are all added.
      const std::size_t stratum_first = figures.size();
      const SpeedSummary& m = s.summary;
      list.add(kind, stratum, code, "count_links", m.links);
      list.add(kind, stratum, code, "total_miles", m.miles);
      list.add(kind, stratum, code, "modelled_mean_speed", m.modelled_mean);
      list.add(kind, stratum, code, "observed_mean_speed", m.observed_mean);
      FitFigure& ratio = list.add(kind, stratum, code, "speed_ratio", m.ratio);
      if (const VolumeCountBand* band = targets.speed_band_for(code)) {
        ratio.target_low = band->low;
        ratio.target_high = band->high;
        ratio.target_low_given = band->low_given;
        ratio.target_high_given = band->high_given;
      }
      constexpr const char* k_band_measures[] = {"gap_within_10_share", "gap_10_to_20_share", "gap_20_to_30_share",
                                                 "gap_30_to_40_share", "gap_above_40_share"};
      // Keeps the names in step with the number of gap bands, so the loop cannot index past the
      // names.
      static_assert(std::size(k_band_measures) == std::tuple_size_v<decltype(m.gap_shares)>);
      for (std::size_t b = 0; b < m.gap_shares.size(); ++b)
        list.add(kind, stratum, code, k_band_measures[b], m.gap_shares[b]);
      for (std::size_t f = stratum_first; f < figures.size(); ++f) figures[f].period = s.period;
    }
  if (extras.vmt != nullptr)
    for (const VmtComparison& c : extras.vmt->comparisons) {
      const StratumKind kind = c.by == VmtBy::f_system   ? StratumKind::vmt
                               : c.by == VmtBy::geography ? StratumKind::vmt_geography
                                                          : StratumKind::vmt_urban_rural;
      list.add(kind, c.stratum, c.f_system, "count_links", static_cast<double>(c.links));
      list.add(kind, c.stratum, c.f_system, "model_daily_vmt", c.model_vmt);
      list.add(kind, c.stratum, c.f_system, "inventory_daily_vmt", c.inventory_vmt);
      FitFigure& difference = list.add(kind, c.stratum, c.f_system, "percent_difference", c.vmt_percent_difference);
      if (const VmtTarget* target = targets.vmt_target_for(c.f_system)) {
        // The VMT target is symmetric: plus or minus the percent. The low text is the given text
        // with a minus sign prefixed.
        difference.target_low = -target->percent;
        difference.target_high = target->percent;
        difference.target_low_given = "-" + target->percent_given;
        difference.target_high_given = target->percent_given;
      }
      list.add(kind, c.stratum, c.f_system, "model_lane_miles", c.model_lane_miles);
      list.add(kind, c.stratum, c.f_system, "inventory_lane_miles", c.inventory_lane_miles);
      list.add(kind, c.stratum, c.f_system, "lane_miles_percent_difference", c.lane_miles_percent_difference);
      // The unmapped totals belong to the whole run, so they are written once, under vmt "all".
      if (kind == StratumKind::vmt && c.stratum == "all") {
        list.add(kind, c.stratum, 0, "unmapped_links", static_cast<double>(extras.vmt->unmapped_links));
        list.add(kind, c.stratum, 0, "unmapped_daily_vmt", extras.vmt->unmapped_vmt);
      }
    }
  for (const PeriodFit& period : fit.periods) {
    const std::size_t period_first = figures.size();
    // Each period's counts repeat the system measures under the period's own band and GEH target.
    // Its rows are told apart by the period and class stamped on them below.
    first = list.summary(StratumKind::system, "all", 0, period.fit);
    FitFigure& ratio = list.at(first, "volume_count_ratio");
    ratio.target_low = period.band.low;
    ratio.target_high = period.band.high;
    ratio.target_low_given = period.band.low_given;
    ratio.target_high_given = period.band.high_given;
    FitFigure& share = list.at(first, "geh_below_5_share");
    share.target_low = period.geh_share_target;
    share.target_low_given = period.geh_share_target_given;
    for (std::size_t b = 0; b < PeriodFit::k_within_bounds.size(); ++b)
      list.add(StratumKind::system, "all", 0,
               "within_" + std::to_string(static_cast<int>(PeriodFit::k_within_bounds[b])) + "_share",
               period.within_share[b]);
    list.add(StratumKind::system, "all", 0, "unmatched_counts", period.unmatched);
    // Both group lists take the same treatment and differ only in kind.
    for (const auto& [kind, groups] : {std::pair{StratumKind::volume_group, &period.by_group},
                                       std::pair{StratumKind::truck_volume_group, &period.by_truck_group}})
      for (const GroupFit& group : *groups) {
        first = list.summary(kind, group.label, 0, group.fit);
        FitFigure& rmse = list.at(first, "percent_rmse");
        rmse.target_high = group.rmse_target;
        rmse.target_high_given = group.rmse_target_given;
      }
    list.add(StratumKind::parameter, "", 0, "period_hours", period.hours);
    for (std::size_t i = period_first; i < figures.size(); ++i) {
      figures[i].period = period.period;
      figures[i].vehicle_class = period.vehicle_class;
    }
  }

  // Judging last lets every row be judged against the targets that were set after it was added.
  for (FitFigure& figure : figures) figure.verdict = judge(figure);
  return figures;
}

}  // namespace norax
