/*
 * Builds the fit sections of the HTML validation page from a FitReport and the fit targets: the
 * verdict table, the definitions, the volume-against-count scatter, breakdowns by facility type,
 * area type and volume group, the GEH histogram, screenline deviations and the largest
 * differences. Sections pair an SVG chart built with Svg and Frame with a Table and return
 * finished HTML text. A figure shown against a target goes through decisive() or
 * deviation_texts(), which add decimals until the rounded figure, read back, falls on the same
 * side of the rounded target as its verdict, so a printed number never seems to contradict its
 * verdict. Targets are printed with the digits NXTARGET.SYN gave them. A chart with a value it
 * cannot place becomes out_of_range_chart.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>

#include "base/fields.h"
#include "base/fixed_text.h"
#include "base/number_fields.h"
#include "base/code_page.h"
#include "input/labels.h"
#include "page/html_parts.h"
#include "page/html_sections.h"
#include "page/html_text.h"
#include "export/csv_outputs.h"

namespace norax {
namespace {

// The colours for met and failed verdicts, shared by the facility-type bars, the volume-group bars
// and the screenline marks.
constexpr std::string_view k_meets_color = "#4daf4a";
constexpr std::string_view k_fails_color = "#e41a1c";


// A target with the digits it was given with in NXTARGET.SYN ("0.955": three
// decimals), or with `otherwise` decimals when it was not given.
std::string target_text(double value, std::string_view given, int otherwise) {
  // Decimals are counted from the point up to the first non-digit after it. "0.955" has its point
  // at 1 and no end, so 5 - 1 - 1 = 3; "1.20e" ends at 4, giving 2; "85" has no point and gives 0;
  // a given text of no characters keeps `otherwise`.
  int decimals = otherwise;
  if (!given.empty()) {
    const std::size_t point = given.find('.');
    const std::size_t end = point == std::string_view::npos ? point : given.find_first_not_of("0123456789", point + 1);
    decimals = point == std::string_view::npos ? 0
                                               : static_cast<int>((end == std::string_view::npos ? given.size() : end) -
                                                                  point - 1);
  }
  return num(value, decimals);
}

// The number a reader takes from num(value, decimals): the same digits,
// without the thousands separators.
double shown(double value, int decimals) {
  // `read` starts as `value`, and that value is what comes back if parse_decimal_number leaves it
  // untouched.
  double read = value;
  parse_decimal_number(fixed_text(value, decimals), read);
  return read;
}

// The most decimals a figure is shown with; beyond them its exact shortest
// text, which cannot read as the other verdict.
constexpr int k_most_decimals = 12;

// A figure with `decimals` digits, or with as many more as it takes to read
// on the side of its target that its verdict says: `reads_meets(figure)`
// judges a figure as shown against the targets as shown, so that "85.5 % |
// at least 85.5 % | does not meet" shows 85.49 instead.
template <typename Judge>
std::string decisive(double value, int decimals, Verdict verdict, Judge reads_meets) {
  // With no verdict, or a value that is not finite, there is nothing to match. Otherwise the
  // decimals rise from the requested count until the read-back figure is judged as the verdict
  // says. For 0.8996 against a band of 0.90 to 1.10 with "does not meet": 3 decimals read 0.900,
  // which is inside the band, so it takes 4 decimals and shows 0.8996. When 12 decimals still do
  // not match, csv_number's exact text is used.
  if (verdict == Verdict::none || !std::isfinite(value)) return num(value, decimals);
  for (int d = decimals; d <= k_most_decimals; ++d)
    if (reads_meets(shown(value, d)) == (verdict == Verdict::meets)) return num(value, d);
  return csv_number(value);
}

// A screenline's deviation and its maximum desirable deviation (a target the
// curve gives, not one given), both with one decimal or as many more as it
// takes for the pair to read as the verdict says.
std::pair<std::string, std::string> deviation_texts(double deviation, double max_deviation, Verdict verdict) {
  // The figure and the target are rounded with the same d, and the figure meets when its absolute
  // value is at most the target. For a deviation of -10.04 against 10.0 with "does not meet": at d
  // = 1, -10.0 reads as within 10.0; at d = 2, 10.04 exceeds 10.00, so "-10.04" and "10.00" are
  // returned.
  for (int d = 1; d <= k_most_decimals; ++d) {
    const double figure = shown(deviation, d), target = shown(max_deviation, d);
    if ((figure <= target && -figure <= target) == (verdict == Verdict::meets))
      return {num(deviation, d), num(max_deviation, d)};
  }
  return {csv_number(deviation), csv_number(max_deviation)};
}

// A ratio against its band, percent figures against "at most" and "at least"
// targets, each figure as decisive() shows it.
std::string ratio_in_band(double value, Verdict verdict, double low, double high) {
  // At least three decimals, and the band includes both of its ends, so a ratio equal to low or
  // high meets.
  return decisive(value, 3, verdict, [&](double x) { return x >= low && x <= high; });
}
std::string band_text(const VolumeCountBand& band, std::string_view between) {
  // Each end keeps its own given digits and falls back to two decimals when it was not given.
  return target_text(band.low, band.low_given, 2) + std::string(between) + target_text(band.high, band.high_given, 2);
}

}  // namespace

// The CSS class of a verdict cell; a figure without a verdict gets an empty class.
std::string verdict_class(Verdict verdict) {
  return verdict == Verdict::meets ? "meets" : verdict == Verdict::does_not_meet ? "fails" : "";
}

// Label text from the fixed-width input fields: blanks are trimmed, then code page 437 is
// converted to UTF-8.
std::string page_text(const std::string& padded) { return cp437_to_utf8(trim_blanks(padded)); }

std::string ft_name(const TypeMaps& types, int code) {
  const int row = ft_cell(types, code);
  // The code, followed by the label of its facility-type row when ft_cell maps it to a row above
  // 0; an unmapped code shows as the number alone.
  return std::to_string(code) + (row > 0 ? " " + page_text(ft_whole_label(types, row)) : "");
}

std::string at_name(const TypeMaps& types, int code) {
  const int column = at_cell(types, code);
  // The same for area types: the label is added only when at_cell maps the code to a column above
  // 0.
  return std::to_string(code) + (column > 0 ? " " + page_text(types.at_labels[static_cast<std::size_t>(column)]) : "");
}

std::string verdict_words(Verdict verdict) {
  return verdict == Verdict::meets ? "meets" : verdict == Verdict::does_not_meet ? "does not meet" : "not assessed";
}

std::string verdict_section(const std::vector<FitFigure>& figures, const TypeMaps& types) {
  Table table("Criteria of the validation", {"Criterion", "Figure", "Target", "Verdict"});
  // Each listed figure increments exactly one of these counters, so their sum is the number of
  // table rows.
  int met = 0, failed = 0, open = 0;
  // A volume group without counts is no criterion of this network. Looked up
  // by the group's label, so that a file of many groups takes time in
  // proportion to their number.
  std::map<std::string_view, bool> empty_groups;
  // Keyed by stratum from the group's count_links figure for all periods and all classes; the
  // entry is true when that figure is 0. A later figure with the same stratum overwrites the
  // earlier one.
  for (const FitFigure& g : figures)
    if (g.kind == StratumKind::volume_group && g.measure == "count_links" && g.period.empty() &&
        g.vehicle_class.empty())
      empty_groups[g.stratum] = g.value == 0.0;
  for (const FitFigure& f : figures) {
    // The counts' figures of a period or class are the period sections'; the
    // speeds' figures of a period are listed here.
    const bool speed_figure = f.kind == StratumKind::speed || f.kind == StratumKind::speed_count_match;
    // A figure tied to a period is listed here only if it is a speed figure; every figure tied to
    // a vehicle class is left out.
    if ((!f.period.empty() && !speed_figure) || !f.vehicle_class.empty()) continue;
    // A screenline shows only its percent_deviation figure, and only when that figure has a value;
    // every other kind needs a target.
    if (f.kind == StratumKind::screenline ? f.measure != "percent_deviation" || !f.value : !f.has_target()) continue;
    // A volume group with no value and no verdict is dropped only when its count_links figure was
    // 0; a group that has counts but no figure stays listed as not assessed.
    if (f.kind == StratumKind::volume_group && !f.value && f.verdict == Verdict::none) {
      const auto group = empty_groups.find(f.stratum);
      if (group != empty_groups.end() && group->second) continue;
    }
    std::string criterion, figure, target;
    // Figures are sorted into branches by measure first, then by kind; a figure that no earlier
    // branch takes is rendered as a screenline deviation in the last branch.
    if (f.measure == "volume_count_ratio") {
      criterion = f.kind == StratumKind::system ? "Volume/count, all counted links"
                                                : "Volume/count, facility type " + ft_name(types, f.code);
      // A missing value shows as a dash; the band's ends are printed with the digits they were
      // given.
      figure = f.value ? ratio_in_band(*f.value, f.verdict, *f.target_low, *f.target_high) : "-";
      target = target_text(*f.target_low, f.target_low_given, 2) + " to " +
               target_text(*f.target_high, f.target_high_given, 2);
    } else if (f.measure == "percent_rmse") {
      criterion = "%RMSE, counts " + f.stratum;
      const double high = *f.target_high;
      // %RMSE meets when it is at most the high target; the figure starts at one decimal and the
      // target at its given digits, or whole.
      figure = f.value ? decisive(*f.value, 1, f.verdict, [&](double x) { return x <= high; }) + " %" : "-";
      target = "at most " + target_text(high, f.target_high_given, 0) + " %";
    } else if (f.measure == "geh_below_5_share") {
      criterion = "Share of counted links with GEH below 5";
      const double low = *f.target_low;
      // The GEH share meets when it is at least the low target, judged on the shown figure against
      // that target.
      figure = f.value ? decisive(*f.value, 1, f.verdict, [&](double x) { return x >= low; }) + " %" : "-";
      target = "at least " + target_text(low, f.target_low_given, 0) + " %";
    } else if (f.kind == StratumKind::vmt || f.kind == StratumKind::vmt_geography ||
               f.kind == StratumKind::vmt_urban_rural) {
      criterion = "Daily VMT against the inventory, " +
                  (f.kind == StratumKind::vmt_geography    ? "geography " + f.stratum
                   : f.kind == StratumKind::vmt_urban_rural ? f.stratum + " roads"
                   : f.stratum == "all"                    ? std::string("all functional systems")
                                                           : "functional system " + f.stratum);
      // The VMT deviation is printed with one decimal and a leading + for positive values; the
      // target is a symmetric ± band.
      figure = f.value ? (*f.value > 0 ? "+" : "") + num(*f.value, 1) + " %" : "-";
      target = "within \u00b1" + target_text(*f.target_high, f.target_high_given, 0) + " %";
    } else if (f.measure == "speed_ratio") {
      // The criterion names the stratum, adds the volume-within-20-% qualifier for
      // speed_count_match figures, and names the period when there is one.
      criterion = "Modelled/observed speed, " +
                  (f.stratum == "all" ? std::string("all links with a speed") : "facility type " + ft_name(types, f.code)) +
                  (f.kind == StratumKind::speed_count_match ? ", volume within 20 % of the count" : "") +
                  (f.period.empty() ? std::string() : ", period " + f.period);
      figure = f.value ? ratio_in_band(*f.value, f.verdict, *f.target_low, *f.target_high) : "-";
      target = target_text(*f.target_low, f.target_low_given, 2) + " to " +
               target_text(*f.target_high, f.target_high_given, 2);
    } else {
      criterion = "Screenline " + f.stratum;
      // The screenline's name is looked up by its code and added only when the trimmed name is not
      // empty.
      const std::string name = page_text(types.screenline_names[static_cast<std::size_t>(f.code)]);
      if (!name.empty()) criterion += " (" + name + ")";
      criterion += ", deviation";
      const auto [deviation, max_deviation] = deviation_texts(*f.value, *f.target_high, f.verdict);
      // Only positive deviations get a +; a negative one carries the sign from its own digits.
      figure = (*f.value > 0 ? "+" : "") + deviation + " %";
      target = "within \u00b1" + max_deviation + " %";
    }
    table.row().label(criterion).number(figure).number(target);
    // The verdict cell is escaped text under its verdict class, so a stylesheet can colour met and
    // failed rows.
    table.markup(escape(verdict_words(f.verdict)), verdict_class(f.verdict));
    (f.verdict == Verdict::meets ? met : f.verdict == Verdict::does_not_meet ? failed : open) += 1;
  }
  std::string summary = "<p class=\"verdict\">" + std::to_string(met) + " of " + std::to_string(met + failed + open) +
                        " criteria met; " + std::to_string(failed) + " not met";
  // The not-assessed part appears only when some figure had no verdict.
  if (open > 0) summary += "; " + std::to_string(open) + " not assessed (too few counts)";
  summary += ".</p>";
  return "<section id=\"verdicts\"><h2>Verdicts</h2>" + summary + table.finish() +
         "<p class=\"note\">Every criterion against its target: the targets are those of NXTARGET.SYN, or the "
         "defaults where it gives none. A figure needs at least one count (%RMSE two) to be assessed.</p></section>";
}

std::string definitions_section(double geh_percent, const FitTargets& targets) {
  // geh_percent is shown whole both in the GEH definition and in the profile key it names.
  const std::string hour = num(geh_percent, 0);
  std::string text = "<section id=\"definitions\"><h2>Definitions</h2><dl class=\"note\">";
  auto term = [&](std::string_view name, std::string_view meaning) {
    text += "<dt><b>" + escape(name) + "</b></dt><dd>" + escape(meaning) + "</dd>";
  };
  term("Observation", "every link record with a count other than 0; each direction of a two-way road is one.");
  term("Volume/count", "the sum of assigned volumes over the sum of counts of the observations.");
  term("RMSE", "\u221a(\u03a3(volume \u2212 count)\u00b2 / (n \u2212 1)) over the n observations; "
               "it needs at least two.");
  term("%RMSE", "RMSE over the mean count (\u03a3 count / n), times 100.");
  term("R\u00b2", "the square of the correlation of volume and count, the R\u00b2 of the least-squares line.");
  // The GEH share target is printed with the digits it was given, or whole.
  term("GEH", "\u221a(2 (V \u2212 C)\u00b2 / (V + C)) with V and C the daily volume and count taken as " + hour +
                  " % in the design hour (profile key GEHPCT = " + hour + "); the target is at least " +
                  target_text(targets.geh_share_target, targets.geh_share_target_given, 0) +
                  " % of observations below 5.");
  term("Volume groups", "observations grouped by their count; the first group starts at 0.");
  term("Screenline total", "the volumes and counts of the crossing records that carry a count; crossing records "
                           "without a count are left out of both, and a screenline with no counted crossing is "
                           "listed without a deviation.");
  term("Maximum desirable deviation", "the screenline's allowed deviation for its total count, read straight "
                                      "between the points of the curve and level beyond them.");
  term("Congested speed", "the free-flow miles of the links over their congested hours, summed link by link "
                          "(not weighted by volume), as the report forms it.");
  term("Roads", "a one-way link counts 1, each direction of a two-way road \u00bd, so a two-way road counts once.");
  return text + "</dl></section>";
}

std::string system_volume_count_text(const FitSummary& system, const FitTargets& targets) {
  // The system ratio is judged against band_for(0), the band of every facility type without one of
  // its own; an absent ratio shows as a dash.
  if (!system.volume_over_count) return "-";
  const VolumeCountBand band = targets.band_for(0);
  const double ratio = *system.volume_over_count;
  const Verdict verdict = ratio >= band.low && ratio <= band.high ? Verdict::meets : Verdict::does_not_meet;
  return ratio_in_band(ratio, verdict, band.low, band.high);
}

std::string scatter_chart(const std::vector<CountPoint>& points, const FitSummary& fit, int width, int height,
                          std::string_view title, std::string_view sample_text) {
  double top = 0.0;
  // Both axes share one top, the largest volume or count, so the dashed diagonal runs corner to
  // corner and marks volume equal to count.
  for (const CountPoint& point : points) top = std::max({top, point.volume, point.count});
  // Any value the frame cannot place, among the points, slope or intercept, replaces the whole
  // chart with the out-of-range notice.
  if (!chartable(top) || (fit.slope && !chartable(*fit.slope)) || (fit.intercept && !chartable(*fit.intercept)))
    return out_of_range_chart(title);
  Svg svg(width, height, title);
  Frame f{70, 30, width - 20.0, height - 60.0, 0.0, nice_top(top), 0.0, nice_top(top)};
  f.axes(svg, 0, 0, "Count", "Assigned volume");
  svg.text(f.left, 18, title, "start", "font-weight=\"bold\"");
  svg.line(f.x(0), f.y(0), f.x(f.x_max), f.y(f.y_max), "stroke=\"#888\" stroke-dasharray=\"6 4\"");
  // Above 1000 points the dots shrink from radius 3.5 to 2 so dense clouds stay readable.
  const double radius = points.size() > 1000 ? 2.0 : 3.5;
  for (const CountPoint& point : points) svg.circle(f.x(point.count), f.y(point.volume), radius, "#2166ac");
  std::string equation = "no fit";
  if (fit.slope && fit.intercept) {
    // The fit line is clipped to the frame. When clip_line returns nothing the line is left out,
    // but the equation is still printed.
    if (auto seg = clip_line(f, *fit.slope, *fit.intercept))
      svg.line(f.x((*seg)[0]), f.y((*seg)[1]), f.x((*seg)[2]), f.y((*seg)[3]), "stroke=\"#b2182b\" stroke-width=\"2\"");
    // The sign is chosen on its own and the intercept printed as an absolute value: slope 0.95 and
    // intercept -120.4 give "volume = 0.9500 × count − 120.4".
    equation = "volume = " + num(*fit.slope, 4) + " \u00d7 count " + (*fit.intercept < 0 ? "\u2212 " : "+ ") +
               num(std::fabs(*fit.intercept), 1);
  }
  svg.text(f.left + 10, f.top + 16, "R\u00b2 = " + num(fit.r_squared, 4), "start", "fill=\"#b2182b\"");
  svg.text(f.left + 10, f.top + 32, "solid: " + equation, "start", "fill=\"#b2182b\"");
  // A narrow chart has no room beside the fit's lines: its notes go below them.
  if (width >= 500) {
    svg.text(f.right - 4, f.top + 16, "dashed: volume = count", "end", "fill=\"#666\"");
    if (!sample_text.empty()) svg.text(f.right - 4, f.top + 32, sample_text, "end", "fill=\"#666\"");
  } else {
    svg.text(f.left + 10, f.top + 48, "dashed: volume = count", "start", "fill=\"#666\"");
    if (!sample_text.empty()) svg.text(f.left + 10, f.top + 64, sample_text, "start", "fill=\"#666\"");
  }
  return svg.finish();
}

std::string scatter_section(const FitReport& report, const FitTargets& targets) {
  const FitSummary& fit = report.system;
  // The sample note goes on the chart only when the scatter was sampled, and gives the number of
  // points drawn against all counted records.
  const std::string chart =
      scatter_chart(report.scatter, fit, 560, 500, "Assigned volume against count",
                    report.scatter_sampled ? "sample of " + whole(static_cast<long long>(report.scatter.size())) +
                                                 " of " + whole(fit.counts) + " records"
                                           : std::string());
  // A chart text that does not start with "<svg" is the out-of-range notice; the section then goes
  // out with no table.
  if (!chart.starts_with("<svg")) return section("Volume against count", chart, "");

  Table table("System fit", {"Figure", "Value"});
  table.row().label("Records with counts").number(whole(fit.counts));
  table.row().label("Total volume").number(num(fit.total_volume, 0));
  table.row().label("Total count").number(num(fit.total_count, 0));
  // The volume/count cell uses the same band and digit rule as the verdict table, so both show the
  // same figure.
  table.row().label("Volume/count").number(system_volume_count_text(fit, targets));
  table.row().label("Percent difference").number(num(fit.percent_difference, 1));
  table.row().label("RMSE (n \u2212 1)").number(num(fit.rmse, 1));
  table.row().label("%RMSE (of the mean count)").number(num(fit.percent_rmse, 1));
  table.row().label("R\u00b2").number(num(fit.r_squared, 4));
  table.row().label("Slope of the fit").number(num(fit.slope, 4));
  table.row().label("Intercept of the fit").number(num(fit.intercept, 1));
  table.row().label("Share with GEH < 5 (%)").number(num(fit.geh_below_5_share, 1));
  std::string note =
      "Every link record with a count, one point per direction. The solid line is the least-squares fit of volume "
      "on count; R\u00b2 is its coefficient of determination.";
  // The note adds the sampling sentence only for sampled scatters; the table's figures use all
  // counted records in either case.
  if (report.scatter_sampled)
    note += " The plot shows a sample of " + whole(static_cast<long long>(report.scatter.size())) + " of the " +
            whole(fit.counts) + " counted records, chosen by their place in the file (the same records on every "
            "run); every figure uses all of them.";
  return section("Volume against count", chart, table.finish(), note);
}

std::string facility_type_section(const FitReport& fit, const FitTargets& targets, const TypeMaps& types) {
  std::vector<Bar> bars;
  Table table("Fit by facility type",
              {"Facility type", "Counts", "Volume", "Count", "Vol/count", "Band", "Verdict", "%Diff", "%RMSE",
               "R\u00b2", "GEH<5 %"});
  for (const CodeFit& type : fit.by_ft_code) {
    const FitSummary& s = type.fit;
    const std::string label = ft_name(types, type.code);
    // Each facility type is judged against its own band from band_for(code); a type without a
    // ratio has no verdict.
    const VolumeCountBand band = targets.band_for(type.code);
    const Verdict verdict = !s.volume_over_count ? Verdict::none
                            : *s.volume_over_count >= band.low && *s.volume_over_count <= band.high
                                ? Verdict::meets
                                : Verdict::does_not_meet;
    const std::string ratio =
        s.volume_over_count ? ratio_in_band(*s.volume_over_count, verdict, band.low, band.high) : "-";
    // A type without a ratio is drawn as a zero-height bar. Bars take the meets colour only on
    // meets, so types that fail or have no ratio take the fails colour.
    bars.push_back({label, s.volume_over_count.value_or(0.0), ratio + " " + verdict_words(verdict),
                    std::string(verdict == Verdict::meets ? k_meets_color : k_fails_color)});
    table.row().label(label).number(whole(s.counts)).number(num(s.total_volume, 0)).number(num(s.total_count, 0));
    table.number(ratio).number(band_text(band, "\u2013"));
    table.markup(escape(verdict_words(verdict)), verdict_class(verdict));
    table.number(num(s.percent_difference, 1)).number(num(s.percent_rmse, 1)).number(num(s.r_squared, 3));
    table.number(num(s.geh_below_5_share, 1));
  }
  // The chart shades only the common band from band_for(0); types with bands of their own are
  // judged against those in the table and the bar labels.
  const VolumeCountBand common = targets.band_for(0);
  return section("Volume/count by facility type",
                 bar_chart("Volume/count by facility type", bars, "#4393c3", std::make_pair(common.low, common.high),
                           1.0),
                 table.finish(),
                 "Shaded: the band of every facility type without a band of its own (" + band_text(common, "\u2013") +
                     "); dashed: volume equal to count. Each bar carries its verdict.");
}

// Area types have no targets: no verdict, no band, and each bar passes an empty colour of its own.
std::string area_type_section(const FitReport& fit, const TypeMaps& types) {
  std::vector<Bar> bars;
  Table table("Fit by area type",
              {"Area type", "Counts", "Volume", "Count", "Vol/count", "%Diff", "%RMSE", "R\u00b2", "GEH<5 %"});
  for (const CodeFit& type : fit.by_at_code) {
    const FitSummary& s = type.fit;
    const std::string label = at_name(types, type.code);
    bars.push_back({label, s.volume_over_count.value_or(0.0), num(s.volume_over_count, 3), ""});
    table.row().label(label).number(whole(s.counts)).number(num(s.total_volume, 0)).number(num(s.total_count, 0));
    table.number(num(s.volume_over_count, 3)).number(num(s.percent_difference, 1)).number(num(s.percent_rmse, 1));
    table.number(num(s.r_squared, 3)).number(num(s.geh_below_5_share, 1));
  }
  return section("Volume/count by area type", bar_chart("Volume/count by area type", bars, "#92c5de", {}, 1.0),
                 table.finish());
}

std::pair<std::string, std::string> group_chart(std::string_view title, const std::vector<GroupFit>& groups) {
  const int n = static_cast<int>(groups.size());
  // The width grows by 56 pixels for each group above a floor of 460: 8 groups give 90 + 448 =
  // 538.
  const int width = std::max(460, 90 + 56 * n);
  Svg svg(width, 330, title);
  double top = 0.0;
  // The y top covers every target and every %RMSE. Any value the frame cannot place sets top to
  // infinity, which later swaps the chart for the notice while the table is still built in full.
  for (const GroupFit& g : groups)
    top = std::max({top, g.rmse_target.value_or(0.0), g.fit.percent_rmse.value_or(0.0)});
  for (const GroupFit& g : groups)
    if (!chartable(g.rmse_target.value_or(0.0)) || !chartable(g.fit.percent_rmse.value_or(0.0))) top = HUGE_VAL;
  // x runs from 0 to n, one unit for each group, and is at least 1, so an empty list still gets a
  // frame with width.
  Frame f{60, 30, static_cast<double>(width - 20), 250, 0.0, static_cast<double>(std::max(n, 1)), 0.0, nice_top(top)};
  svg.text(f.left, 18, std::string(title) + " (count range)", "start", "font-weight=\"bold\"");
  const double ys = nice_step(f.y_max);
  for (double v : axis_ticks(0, f.y_max, ys)) {
    svg.line(f.left, f.y(v), f.right, f.y(v), k_grid);
    svg.text(f.left - 4, f.y(v) + 4, num(v, 0), "end");
  }
  Table table(title, {"Count range", "Counts", "Volume", "Count", "Vol/count", "%RMSE", "Target", "Verdict"});
  for (int g = 0; g < n; ++g) {
    const GroupFit& group = groups[static_cast<std::size_t>(g)];
    const double x0 = f.x(g), x1 = f.x(g + 1);
    const double centre = (x0 + x1) / 2;
    Verdict verdict = Verdict::none;
    // Only a group with a %RMSE gets a bar. It gets a verdict only if it also has a target;
    // without a target the bar is grey and not assessed.
    if (group.fit.percent_rmse) {
      if (group.rmse_target)
        verdict = *group.fit.percent_rmse <= *group.rmse_target ? Verdict::meets : Verdict::does_not_meet;
      svg.rect(x0 + 8, f.y(*group.fit.percent_rmse), x1 - x0 - 16, f.y(0) - f.y(*group.fit.percent_rmse),
               verdict == Verdict::meets ? k_meets_color : verdict == Verdict::none ? "#9e9e9e" : k_fails_color);
    }
    // The target is a thick black mark across the group's slot, drawn whether or not the group has
    // a bar.
    if (group.rmse_target)
      svg.line(x0 + 3, f.y(*group.rmse_target), x1 - 3, f.y(*group.rmse_target), "stroke=\"#111\" stroke-width=\"3\"");
    svg.text(centre, f.bottom + 14, group.label, "middle", "font-size=\"9\"");
    // The verdict as a mark under the bar: a check or a cross.
    svg.text(centre, f.bottom + 28, verdict == Verdict::meets ? "\u2713" : verdict == Verdict::none ? "\u2013" : "\u2717",
             "middle", "font-size=\"13\"");
    table.row().label(group.label).number(whole(group.fit.counts)).number(num(group.fit.total_volume, 0));
    table.number(num(group.fit.total_count, 0)).number(num(group.fit.volume_over_count, 3));
    const std::optional<double> target = group.rmse_target;
    // With a target, the %RMSE goes through decisive() so it reads on its verdict's side; without
    // one it is printed plainly with one decimal.
    table.number(group.fit.percent_rmse
                     ? (target ? decisive(*group.fit.percent_rmse, 1, verdict, [&](double x) { return x <= *target; })
                               : num(group.fit.percent_rmse, 1))
                     : "-");
    table.number(target ? target_text(*target, group.rmse_target_given, 0) : "-");
    table.markup(escape(verdict_words(verdict)), verdict_class(verdict));
  }
  svg.line(f.left, f.bottom, f.right, f.bottom, k_axis);
  svg.line(f.left, f.top, f.left, f.bottom, k_axis);
  svg.text(f.left, f.bottom + 48, "Bars: %RMSE; black marks: target; \u2713 meets, \u2717 does not meet, \u2013 not assessed",
           "start");
  // The chart and the table are returned apart so the caller can place them; the table is kept
  // even when the chart is replaced.
  return {chartable(top) ? svg.finish() : out_of_range_chart(title), table.finish()};
}

std::string group_section(const FitReport& fit) {
  auto [chart, table] = group_chart("%RMSE by volume group", fit.by_group);
  return section("%RMSE by volume group", chart, table, "%RMSE needs at least two counts in a group.");
}

GehChart geh_chart(std::string_view label, std::string_view heading, const std::array<int, k_geh_bins>& bins,
                   int counts, const std::optional<double>& share, double geh_target) {
  int most = 0;
  for (int b : bins) most = std::max(most, b);
  Svg svg(460, 310, label);
  // The y top is at least 1, so a histogram of all zeros still has a scale.
  Frame f{50, 30, 440, 240, 0.0, static_cast<double>(k_geh_bins), 0.0, nice_top(std::max(most, 1))};
  svg.text(f.left, 18, heading, "start", "font-weight=\"bold\"");
  const double ys = nice_step(f.y_max);
  for (double v : axis_ticks(0, f.y_max, ys)) {
    svg.line(f.left, f.y(v), f.right, f.y(v), k_grid);
    // Tick labels get one decimal only when the tick step is below 1.
    svg.text(f.left - 4, f.y(v) + 4, num(v, ys < 1 ? 1 : 0), "end");
  }
  Table table("Records by GEH", {"GEH", "Records", "Share %"});
  const double total = static_cast<double>(counts);
  for (int b = 0; b < k_geh_bins; ++b) {
    // Bin b spans GEH b to b + 1, and the last bin is labelled "10+".
    const std::string bin_label = b + 1 < k_geh_bins ? std::to_string(b) + "\u2013" + std::to_string(b + 1) : "10+";
    const int n = bins[static_cast<std::size_t>(b)];
    svg.rect(f.x(b) + 2, f.y(n), f.x(b + 1) - f.x(b) - 4, f.y(0) - f.y(n),
             k_geh_colors[static_cast<std::size_t>(geh_class(b))]);
    svg.text((f.x(b) + f.x(b + 1)) / 2, f.bottom + 14, bin_label, "middle", "font-size=\"9\"");
    // The share is 100 × n / counts: 42 of 300 records gives 14.0. With no counts the column shows
    // a dash.
    table.row().label(bin_label).number(whole(n)).number(total > 0 ? num(100.0 * n / total, 1) : "-");
  }
  // The dashed line at x = 5 marks GEH 5, with the bins for GEH 0 to 5 to its left.
  svg.line(f.x(5), f.top, f.x(5), f.bottom, "stroke=\"#111\" stroke-width=\"2\" stroke-dasharray=\"5 3\"");
  svg.line(f.left, f.bottom, f.right, f.bottom, k_axis);
  svg.line(f.left, f.top, f.left, f.bottom, k_axis);
  GehChart chart;
  // No share means no verdict; a share meets when it is at least geh_target.
  chart.verdict = !share ? Verdict::none : *share >= geh_target ? Verdict::meets : Verdict::does_not_meet;
  chart.share_text =
      share ? decisive(*share, 1, chart.verdict, [&](double x) { return x >= geh_target; }) : std::string("-");
  svg.text(f.x(5) + 4, f.top + 12, "below 5: " + chart.share_text + " % \u2014 " + verdict_words(chart.verdict), "start");
  svg.text(f.left, f.bottom + 36, "Dashed line: GEH 5. Bars left of it: below 5; from 10 on: 10+", "start");
  chart.svg = svg.finish();
  chart.table = table.finish();
  return chart;
}

std::string geh_section(const FitReport& fit, double geh_percent, const FitTargets& targets) {
  // The heading gives the design-hour share whole, matching the definitions section.
  const GehChart chart =
      geh_chart("GEH distribution", "GEH of counted records (hourly: " + num(geh_percent, 0) + " % of the daily values)",
                fit.geh_bins, fit.system.counts, fit.system.geh_below_5_share, targets.geh_share_target);
  // The note reuses the chart's share text and verdict, so the label on the chart and the note
  // agree digit for digit.
  return section("GEH distribution", chart.svg, chart.table,
                 "Target: at least " + target_text(targets.geh_share_target, targets.geh_share_target_given, 0) +
                     " % of counted records with GEH below 5; " + chart.share_text + " % are: " +
                     verdict_words(chart.verdict) + ".");
}

std::string screenline_section(const FitReport& fit, const FitTargets& targets, const TypeMaps& types) {
  // With no screenlines the section is a single note, with no chart and no table.
  if (fit.screenlines.empty())
    return "<section><h2>Screenlines</h2><p class=\"note\">No evaluated link record crosses a screenline, so "
           "there are no screenline totals to compare.</p></section>";
  bool any_deviation = false;
  for (const ScreenlineFit& s : fit.screenlines) any_deviation = any_deviation || s.deviation.has_value();
  double x_top = 0.0, y_top = 0.0;
  // The x top is the largest screenline count and the y top the largest absolute deviation. Any
  // count, deviation or maximum deviation the frame cannot place makes the chart undrawable.
  for (const ScreenlineFit& s : fit.screenlines) {
    x_top = std::max(x_top, s.count);
    y_top = std::max(y_top, std::fabs(s.deviation.value_or(0.0)));
    if (!chartable(s.count) || !chartable(s.deviation.value_or(0.0)) || !chartable(s.max_deviation)) x_top = HUGE_VAL;
  }
  bool drawn = chartable(x_top) && chartable(y_top);
  x_top = nice_top(x_top);
  // The y scale also covers the maximum desirable deviation at x_top / 20, the curve's value near
  // the left edge of the chart.
  y_top = std::max(y_top, targets.max_deviation(x_top / 20));
  drawn = drawn && chartable(y_top);
  y_top = nice_top(y_top);
  Svg svg(560, 400, "Screenline deviations");
  Frame f{70, 30, 540, 320, 0.0, x_top, -y_top, y_top};
  f.axes(svg, 0, 0, "Screenline count", "Deviation, %");
  svg.text(f.left, 18, "Screenline deviation against the maximum desirable deviation", "start", "font-weight=\"bold\"");
  svg.line(f.left, f.y(0), f.right, f.y(0), k_axis);
  std::vector<std::pair<double, double>> upper, lower;
  // 101 points trace each curve. Step 0 uses 1 % of the x top instead of 0, and each point is
  // capped at the y top so the curves stay inside the frame.
  for (int step = 0; step <= 100; ++step) {
    const double x = f.x_max * (step == 0 ? 0.01 : step / 100.0);
    const double d = std::min(targets.max_deviation(x), f.y_max);
    upper.emplace_back(f.x(x), f.y(d));
    lower.emplace_back(f.x(x), f.y(-d));
  }
  svg.polyline(upper, "stroke=\"#b2182b\" stroke-width=\"2\"");
  svg.polyline(lower, "stroke=\"#b2182b\" stroke-width=\"2\"");
  Table table("Screenlines", {"Screenline", "Name", "Crossings", "Counted", "Volume", "Count", "Deviation %",
                              "Max. desirable %", "Verdict"});
  int uncounted = 0;
  for (const ScreenlineFit& s : fit.screenlines) {
    const std::string name = page_text(types.screenline_names[static_cast<std::size_t>(s.screenline)]);
    table.row().label(std::to_string(s.screenline)).text(name).number(whole(s.crossings));
    table.number(whole(s.counted_crossings));
    // A screenline with no counted crossing fills volume, count, deviation and maximum with
    // dashes, puts "no counts" in the verdict column, and gets no mark on the chart.
    if (!s.deviation) {
      ++uncounted;
      table.number("-").number("-").number("-").number("-").text("no counts");
      continue;
    }
    // The verdict comes from s.within(); deviation_texts then picks digits that agree with it.
    const Verdict verdict = s.within() ? Verdict::meets : Verdict::does_not_meet;
    // A deviation beyond the y range is clamped onto the frame's edge, so its mark is still drawn.
    const double d = std::clamp(*s.deviation, f.y_min, f.y_max);
    const double x = f.x(s.count), y = f.y(d);
    if (verdict == Verdict::meets) {
      svg.circle(x, y, 5, k_meets_color);
    } else {
      // A cross, not only a colour, for a screenline outside its band.
      svg.line(x - 5, y - 5, x + 5, y + 5, "stroke=\"#e41a1c\" stroke-width=\"3\"");
      svg.line(x - 5, y + 5, x + 5, y - 5, "stroke=\"#e41a1c\" stroke-width=\"3\"");
    }
    svg.text(x + 7, y - 6, std::to_string(s.screenline));
    const auto [deviation, max_deviation] = deviation_texts(*s.deviation, s.max_deviation, verdict);
    table.number(num(s.volume, 0)).number(num(s.count, 0)).number(deviation);
    table.number(max_deviation).markup(escape(verdict_words(verdict)), verdict_class(verdict));
  }
  svg.text(f.left, f.bottom + 46, "\u25cf within the curves (meets); \u2717 outside (does not meet)", "start");
  std::string note =
      "Red curves: the maximum desirable deviation for the screenline's total count. The totals hold only the "
      "crossing records that carry a count.";
  if (uncounted > 0)
    note += " " + std::to_string(uncounted) + (uncounted == 1 ? " screenline has" : " screenlines have") +
            " no counted crossing and no deviation.";
  // Without any deviation the chart gives way to a note, but the table still lists every
  // screenline.
  if (!any_deviation)
    return section("Screenlines",
                   "<p class=\"note\">No screenline has a counted crossing, so there is no deviation to chart.</p>",
                   table.finish(), note);
  return section("Screenlines", drawn ? svg.finish() : out_of_range_chart("Screenline deviations"), table.finish(),
                 note);
}

std::string node_text(const NodeMap& node_ids, std::int32_t node) {
  // The node number, followed by its id in parentheses when the map is not empty and holds an id
  // for that node.
  const std::string_view id = node_ids.empty() ? std::string_view() : node_ids.id(node);
  return std::to_string(node) + (id.empty() ? "" : " (" + std::string(id) + ")");
}

std::string largest_section(const FitReport& fit, const NodeMap& node_ids, const LinkNames& link_names) {
  // The link ids, names and stations of NXLINKMAP.CSV, when any of the rows
  // has them.
  bool named = false;
  // One named row is enough to add the three name columns for every row.
  for (const EvaluatedLink& l : fit.largest) named = named || link_names.find(l.a_node, l.b_node, l.two_way) != nullptr;
  std::vector<std::string> headings = {"A node", "B node"};
  if (named) headings.insert(headings.end(), {"Link id", "Name", "Station"});
  headings.insert(headings.end(), {"FT", "AT", "Volume", "Count", "Difference", "Vol/count", "GEH"});
  Table table("The records with the largest absolute differences", headings);
  for (const EvaluatedLink& l : fit.largest) {
    table.row().label(node_text(node_ids, l.a_node)).number(node_text(node_ids, l.b_node));
    if (named) {
      // A row without a name gets three empty cells, so its later cells stay under their headings.
      const LinkName* name = link_names.find(l.a_node, l.b_node, l.two_way);
      table.text(name ? name->link_id : "").text(name ? name->name : "").text(name ? name->station : "");
    }
    table.number(std::to_string(l.ft_code)).number(std::to_string(l.at_code));
    table.number(num(l.volume, 0)).number(num(l.count, 0)).number(num(l.volume_minus_count, 0));
    // Vol/count is shown with three decimals and GEH with two, as in the breakdown tables.
    table.number(num(l.volume_count, 3)).number(num(l.geh, 2));
  }
  // With scripts on, a click on a row shows its link on the map (page/html_map.h).
  return "<section class=\"worst\"><h2>The " + std::to_string(fit.largest.size()) +
         " records with the largest absolute differences</h2>" + table.finish() + "</section>";
}

}  // namespace norax
