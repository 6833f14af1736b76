// The sections of NORAX.HTML beside the fit of the counts: observed speeds
// against modelled ones, and the modelled VMT against the road inventory.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "page/html_parts.h"
#include "page/html_sections.h"

namespace norax {
namespace {

constexpr std::string_view k_match_color = "#2166ac";
constexpr std::string_view k_other_color = "#92c5de";
constexpr std::string_view k_modelled_color = "#888888";

// Builds the ring markup directly, with no fill and only a stroke, so it differs from the filled
// circle of Svg::circle at the same position and radius.
std::string hollow(double x, double y, double r, std::string_view stroke) {
  return "<circle cx=\"" + coord(x) + "\" cy=\"" + coord(y) + "\" r=\"" + coord(r) + "\" fill=\"none\" stroke=\"" +
         std::string(stroke) + "\"/>";
}

// An empty period stands for the whole day; any other is named, e.g. "AM" gives "period AM".
std::string period_words(const std::string& period) { return period.empty() ? "the whole day" : "period " + period; }

// Modelled against observed speed of one facility type: the 45-degree line,
// the band of plus or minus 20 % around it, links within 20 % of their count
// filled, the others hollow.
std::string speed_scatter(const std::string& title, const std::vector<const SpeedPoint*>& points) {
  // Starting at 10 keeps the axes at least 10 mph long when every speed is low or zero; taking the
  // largest of both speeds gives both axes the same scale.
  double top = 10.0;
  for (const SpeedPoint* p : points) top = std::max({top, p->modelled, p->observed});
  // An out-of-range speed yields a note in place of the chart rather than a broken drawing.
  if (!chartable(top)) return out_of_range_chart(title);
  Svg svg(340, 320, title);
  Frame f{60, 30, 325, 270, 0.0, nice_top(top), 0.0, nice_top(top)};
  f.axes(svg, 0, 0, "Observed speed (mph)", "Modelled speed (mph)");
  svg.text(f.left, 18, title, "start", "font-weight=\"bold\"");
  // Draws the lines of slope 1.2 and 0.8 through the origin, the ±20 % band, cut to the frame; a
  // line that falls outside it is skipped.
  for (const double a : {1.2, 0.8})
    if (auto seg = clip_line(f, a, 0.0))
      svg.line(f.x((*seg)[0]), f.y((*seg)[1]), f.x((*seg)[2]), f.y((*seg)[3]), "stroke=\"#bbb\" stroke-dasharray=\"3 3\"");
  // Corner to corner is the modelled = observed line only because both axes end at the same
  // nice_top(top).
  svg.line(f.x(0), f.y(0), f.x(f.x_max), f.y(f.y_max), "stroke=\"#666\" stroke-dasharray=\"6 4\"");
  // Both kinds of point share one colour; filled against hollow carries the count match, so it
  // still reads in black and white.
  for (const SpeedPoint* p : points) {
    if (p->count_match)
      svg.circle(f.x(p->observed), f.y(p->modelled), 3.5, k_match_color);
    else
      svg.raw(hollow(f.x(p->observed), f.y(p->modelled), 3.5, k_match_color));
  }
  return svg.finish();
}

// Speed against volume/capacity of one facility type: the modelled speed
// (grey) and the observed (blue) of each link with a capacity.
std::string speed_vc_chart(const std::string& title, const std::vector<const SpeedPoint*>& points) {
  // The floors of 10 mph and 0.5 v/c keep the axes from collapsing when few or small values are
  // plotted.
  double top_speed = 10.0, top_vc = 0.5;
  for (const SpeedPoint* p : points) {
    // A link without a capacity has a non-finite v/c; it is skipped here and in the drawing loop,
    // so it can neither stretch the axis nor be placed.
    if (!std::isfinite(p->volume_capacity)) continue;
    top_speed = std::max({top_speed, p->modelled, p->observed});
    top_vc = std::max(top_vc, p->volume_capacity);
  }
  if (!chartable(top_speed) || !chartable(top_vc)) return out_of_range_chart(title);
  Svg svg(340, 320, title);
  Frame f{60, 30, 325, 270, 0.0, nice_top(top_vc), 0.0, nice_top(top_speed)};
  f.axes(svg, 1, 0, "Volume/capacity", "Speed (mph)");
  svg.text(f.left, 18, title, "start", "font-weight=\"bold\"");
  for (const SpeedPoint* p : points) {
    if (!std::isfinite(p->volume_capacity)) continue;
    // Both speeds of a link stand at the same v/c, one above the other, so the gap between ring
    // and dot is that link's speed gap.
    svg.raw(hollow(f.x(p->volume_capacity), f.y(p->modelled), 3.0, k_modelled_color));
    svg.circle(f.x(p->volume_capacity), f.y(p->observed), 3.0, k_other_color);
  }
  return svg.finish();
}

// A missing share reads "-", any other one decimal.
std::string share(const std::optional<double>& value) { return value ? num(*value, 1) : "-"; }

}  // namespace

std::string speed_section(const SpeedReport& report, const TypeMaps& types) {
  std::string text = "<section id=\"speeds\"><h2>Observed and modelled speeds</h2>";
  // With nothing to chart, the section still says how many rows the speeds file held, so an absent
  // comparison is explained.
  if (report.points.empty()) {
    return text + "<p class=\"note\">NXSPEEDS.CSV holds " + whole(report.rows) +
           " rows, and none of them is of an evaluated link record with a modelled speed.</p></section>";
  }
  // The charts of the whole day, or of the first period when there is none.
  const SpeedPeriodPoints& shown = report.points.front();
  // The std::map orders the charts by ascending facility-type code. The pointers refer into
  // shown.points, which lives in `report` and outlasts this function.
  std::map<int, std::vector<const SpeedPoint*>> by_type;
  for (const SpeedPoint& p : shown.points) by_type[p.ft_code].push_back(&p);
  std::string scatters, vc_charts;
  for (const auto& [code, points] : by_type) {
    const std::string name = ft_name(types, code);
    scatters += speed_scatter("Facility type " + name, points);
    vc_charts += speed_vc_chart("Speed against v/c, facility type " + name, points);
  }
  text += "<h3>Modelled against observed speed, " + escape(period_words(shown.period)) + "</h3><div class=\"pair\">" +
          scatters + "</div><p class=\"note\">One point per link record with an observed speed: filled where the "
          "volume lies within 20 % of the count, hollow otherwise. The dashed line is modelled = observed; the dotted "
          "lines are 20 % above and below it.";
  // Only fewer stored points than observations triggers the note; e.g. 500 stored of 1,200 links
  // says the charts show the first 500 of 1,200.
  if (shown.observations > static_cast<std::int64_t>(shown.points.size()))
    text += " The charts show the first " + whole(static_cast<long long>(shown.points.size())) + " of " +
            whole(shown.observations) + " links in file order; every figure uses all of them.";
  text += "</p><h3>Speed against volume/capacity, " + escape(period_words(shown.period)) +
          "</h3><div class=\"pair\">" + vc_charts +
          "</div><p class=\"note\">Grey rings: the modelled congested speed; blue dots: the observed speed, "
          "at the link's volume/capacity. Links without a capacity are left out. The modelled points trace the "
          "volume-delay functions; the observed ones show whether they bend where the roads do.</p>";

  Table table("Speeds and their gaps, by period and facility type",
              {"Period", "Set", "Facility type", "Links", "Miles", "Modelled mph", "Observed mph", "Ratio",
               "Within 10 %", "10\u201320 %", "20\u201330 %", "30\u201340 %", "Above 40 %"});
  for (const SpeedStratum& s : report.strata) {
    // As on the charts, an empty period is the whole day.
    table.row().label(s.period.empty() ? "whole day" : s.period);
    table.text(s.count_match ? "volume within 20 % of count" : "every link with a speed");
    // A negative code marks the stratum that spans every facility type.
    table.text(s.ft_code < 0 ? "all" : ft_name(types, s.ft_code));
    const SpeedSummary& m = s.summary;
    table.number(whole(m.links)).number(num(m.miles, 2)).number(num(m.modelled_mean, 1));
    table.number(num(m.observed_mean, 1)).number(num(m.ratio, 3));
    // Each gap band adds one cell in the order of the header's five band columns; a band with no
    // share shows "-".
    for (const std::optional<double>& band : m.gap_shares) table.number(share(band));
  }
  text += table.finish();
  std::string note =
      "Mean speeds are length-weighted harmonic means: total miles over total hours. A link's modelled speed is its "
      "distance over the congested time of the period's group (for the whole day, the congested time the run "
      "takes); its gap is (modelled \u2212 observed) / observed, and the bands count the links whose gap lies within "
      "10 %, 10 to 20 %, ... either way, as a share of the links. No target applies unless NXTARGET.SYN sets a band "
      "(SPB) for the ratio.";
  // Rows beyond the compared observations are counted in the note; the clause on missing distance
  // or time appears only when such links exist.
  if (report.rows > report.observations)
    note += " Of NXSPEEDS.CSV's " + whole(report.rows) + " rows, " + whole(report.rows - report.observations) +
            " are not compared: their link is not an evaluated record of this run" +
            (report.no_modelled_speed > 0 ? ", or has no distance or congested time (" +
                                                whole(report.no_modelled_speed) + ")"
                                          : std::string()) +
            ".";
  return text + "<p class=\"note\">" + escape(note) + "</p></section>";
}

std::string vmt_section(const VmtReport& report, const FitTargets& targets) {
  Table table("Daily VMT and lane miles against the inventory",
              {"Functional system", "Links", "Model VMT", "Inventory VMT", "Difference", "Target", "Verdict",
               "Model lane miles", "Inventory lane miles", "Difference"});
  std::vector<Bar> bars;
  // A positive difference gets an explicit plus sign; zero and negatives come as num writes them,
  // and an absent difference is "-".
  auto percent = [](const std::optional<double>& value) {
    return value ? (*value > 0 ? "+" : "") + num(*value, 1) + " %" : std::string("-");
  };
  for (const VmtComparison& c : report.comparisons) {
    // The label follows the comparison's kind: a geography, an urban or rural class, the total
    // "all systems", or one functional system.
    const std::string label = c.by == VmtBy::geography     ? "geography " + c.stratum
                              : c.by == VmtBy::urban_rural ? c.stratum + " roads"
                              : c.stratum == "all"         ? std::string("all systems")
                                                           : "system " + c.stratum;
    // A null target means the system has none, as for local roads by default; its verdict stays
    // none.
    const VmtTarget* target = targets.vmt_target_for(c.f_system);
    Verdict verdict = Verdict::none;
    // A verdict needs both a target and a difference; e.g. −8.0 % against ±7 % gives |−8.0| > 7,
    // "does not meet", while exactly 7.0 meets.
    if (target != nullptr && c.vmt_percent_difference)
      verdict = std::abs(*c.vmt_percent_difference) <= target->percent ? Verdict::meets : Verdict::does_not_meet;
    table.row().label(label).number(whole(c.links)).number(num(c.model_vmt, 0)).number(num(c.inventory_vmt, 0));
    table.number(percent(c.vmt_percent_difference));
    table.number(target != nullptr ? "\u00b1" + target->percent_given + " %" : "none");
    // The cell class "fails" marks a failed criterion, "meets" a met one, and no class the
    // unassessed.
    table.markup(escape(verdict_words(verdict)), verdict == Verdict::meets           ? "meets"
                                                 : verdict == Verdict::does_not_meet ? "fails"
                                                                                     : "");
    table.number(num(c.model_lane_miles, 1)).number(num(c.inventory_lane_miles, 1));
    table.number(percent(c.lane_miles_percent_difference));
    // Only a positive inventory gets a bar, which avoids dividing by zero; e.g. 1,080,000 model
    // VMT over 1,000,000 in the inventory gives a bar of 1.08 labelled "+8.0 %" with its verdict.
    if (c.inventory_vmt > 0.0)
      bars.push_back({label, c.model_vmt / c.inventory_vmt,
                      percent(c.vmt_percent_difference) + (verdict == Verdict::none ? "" : " " + verdict_words(verdict)),
                      std::string(verdict == Verdict::does_not_meet ? "#e41a1c"
                                  : verdict == Verdict::meets       ? "#4daf4a"
                                                                    : "#9e9e9e")});
  }
  std::string note =
      "Model VMT is miles \u00d7 volume summed over the evaluated link records of each functional system "
      "(NXFSYS.SYN puts each facility type in one), lane miles lanes \u00d7 miles. The difference is "
      "(model \u2212 inventory) / inventory; the targets are NXTARGET.SYN's VMT records or their defaults (\u00b17 % "
      "freeways and expressways, \u00b110 % arterials, \u00b115 % collectors, none for local roads, \u00b110 % "
      "for each total).";
  // Links whose facility type has no functional system are left out of every comparison, so the
  // note counts them and their VMT.
  if (report.unmapped_links > 0)
    note += " " + whole(report.unmapped_links) + " link records (" + num(report.unmapped_vmt, 0) +
            " VMT) have a facility type that NXFSYS.SYN puts in no functional system and are left out.";
  return section("VMT against the road inventory",
                 bar_chart("Model VMT over inventory VMT", bars, "#4393c3", std::nullopt, 1.0), table.finish(), note);
}

}  // namespace norax
