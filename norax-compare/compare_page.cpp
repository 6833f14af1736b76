/*
 * Builds COMPARE.HTML as a list of lines: compare_page writes the head and style, then calls one
 * builder per section in a fixed order, and each builder returns an HTML fragment or an empty
 * string. The builders read the same three inputs: runs (with runs[0] as the base), the compared
 * figures, and the link join. The join's per-run summaries are indexed in step with runs. Figure
 * tables share one column layout, set by figure_headings and filled by figure_cells. The flag
 * percentage passed down marks large changes. Charts are inline SVG, coloured by the shared
 * increase and decrease colours.
 */
#include "compare_page.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "base/csv_text.h"
#include "eval/slots.h"
#include "page/html_parts.h"
#include "page/map_projection.h"

namespace norax::compare {
namespace {

// One row of a figure table: which slot of the "stats" table to look up, the row heading, and the
// decimals given to num, or to count_num when count is set.
struct PageMeasure {
  Slot slot;
  const char* title;
  int decimals;
  bool count = false;  // a count of things: no decimals when whole
};

// Row order of the system table and of the bars in its chart; a measure with no compared figure is
// skipped, not shown empty.
constexpr PageMeasure k_system_measures[] = {
    {Slot::vmt_all, "VMT", 0},
    {Slot::vht_all, "VHT", 0},
    {Slot::delay, "Delay (veh-hrs)", 0},
    {Slot::cong_speed, "Congested speed (mph)", 2},
    {Slot::ff_speed, "Free-flow speed (mph)", 2},
    {Slot::sys_miles, "System miles", 2},
    {Slot::lane_miles, "Lane miles", 2},
    {Slot::vol_all, "Total volume", 0},
    {Slot::links, "Links (roads)", 1, true},
    {Slot::accidents, "Accidents", 2},
    {Slot::injuries, "Injuries", 2},
    {Slot::fatalities, "Fatalities", 3},
    {Slot::co, "CO (kg)", 0},
    {Slot::hc, "HC (kg)", 0},
    {Slot::nox, "NOx (kg)", 0},
    {Slot::fuel_gals, "Fuel (gallons)", 0},
    {Slot::new_lane_miles, "New lane miles", 2},
    {Slot::const_cost, "Construction cost ($1000)", 0},
};

// Each entry becomes its own table in class_section; a measure no run reports produces no table.
constexpr PageMeasure k_class_measures[] = {
    {Slot::vmt_all, "VMT", 0},
    {Slot::vht_all, "VHT", 0},
    {Slot::delay, "Delay (veh-hrs)", 0},
    {Slot::cong_speed, "Congested speed (mph)", 2},
    {Slot::lane_miles, "Lane miles", 2},
};

// Red for a rise over the base and blue for a fall; the chart bars, scatter points and map lines
// all use this pair.
constexpr std::string_view k_increase = "#b2182b";
constexpr std::string_view k_decrease = "#2166ac";
// Appended after k_page_style. The classes worse, better, flag and crossed are set by fit_section,
// and "n flag" by figure_cells. The combined selectors such as td.worse.flag give a darker shade
// when a cell is both coloured and flagged.
constexpr std::string_view k_style_extra =
    "td.worse{background:#f8d4d4}td.better{background:#d8ecd8}.runs td{vertical-align:top}"
    "td.flag{background:#fde0b6;font-weight:bold}td.worse.flag{background:#f4b4b4}td.better.flag{background:#b8dcb8}"
    "td.crossed{font-weight:bold}";

// Headings of a table of figures: the first columns, then each run's value,
// then each later run's change and percent change.
std::vector<std::string> figure_headings(const std::vector<RunOutputs>& runs, std::vector<std::string> first) {
  // Example: runs A, B, C with first {"Figure"} give Figure, A, B, C, B − A, % change, C − A, %
  // change.
  for (const RunOutputs& run : runs) first.push_back(run.name);
  // Starts at 1 because the base has no change from itself.
  for (std::size_t r = 1; r < runs.size(); ++r) {
    first.push_back(runs[r].name + " \u2212 " + runs[0].name);
    first.push_back("% change");
  }
  return first;
}

// Whether a percent change from the base is past the flag.
bool flagged(const std::optional<double>& percent, double flag_percent) {
  // A missing percent is never flagged, and the test is strict: with flag 10, a change of 10.0 is
  // not flagged but −12.5 is.
  return percent && std::fabs(*percent) > flag_percent;
}

// Fills cells in exactly the order figure_headings names them: one value per run, then a
// difference and a percent for each later run. A mismatch would shift every column.
void figure_cells(Table& table, const ComparedFigure& f, int decimals, double flag_percent, bool count = false) {
  auto text = [&](const std::optional<double>& value) {
    // count_num is used only for a present value; an absent value always goes through num.
    return count && value ? count_num(*value, decimals) : num(value, decimals);
  };
  for (const ComparedFigure::PerRun& p : f.runs) table.number(p.present ? text(p.value) : "not in run");
  for (std::size_t r = 1; r < f.runs.size(); ++r) {
    table.number(text(f.difference(r)));
    const std::optional<double> percent = f.percent_change(r);
    // A flagged percent is passed as escaped markup so it can carry the "n flag" class; other
    // percents go in as plain numbers.
    if (flagged(percent, flag_percent))
      table.markup(escape(num(percent, 1)) + " (flagged)", "n flag");
    else
      table.number(num(percent, 1));
  }
}

// Linear scan returning the first match. The pointer points into figures and stays valid only
// while that vector is unchanged.
const ComparedFigure* find_figure(const std::vector<ComparedFigure>& figures, std::string_view table,
                                  std::string_view kind, std::string_view stratum, int slot) {
  for (const ComparedFigure& f : figures)
    if (f.table == table && f.stratum_kind == kind && f.stratum == stratum && f.slot == slot) return &f;
  return nullptr;
}

// Only ASCII a–z are changed; other bytes pass through as they are.
std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Reads join.runs[r] for every run, so the join must hold a summary for each run in the same
// order.
std::string runs_section(const std::vector<RunOutputs>& runs, const LinkJoin& join) {
  Table table("The runs compared", {"Run", "Folder", "Title", "Subtitle", "Mode", "Date", "Time", "Links"});
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const RunOutputs& run = runs[r];
    table.row().text(run.name + (r == 0 ? " (base)" : "")).text(outside_text(run.dir.string()));
    // An empty title shows as "-"; an empty subtitle stays an empty cell.
    table.text(run.title.empty() ? "-" : run.title).text(run.subtitle).text(mode_name(run.mode));
    table.text(run.date).text(run.time).number(num(static_cast<double>(join.runs[r].links), 0));
  }
  return "<section class=\"runs\"><h2>Runs</h2>" + table.finish() +
         "<p class=\"note\">Every difference is the run's figure less the base's (the first run). Links are "
         "matched on " +
         std::string(join.on_ids ? "the original node ids of NXNODEMAP.CSV" : "A node and B node") +
         ". Titles and dates come from the first page header of each run's NORAX.OUT." +
         (join.in_file_order ? std::string(" A NXLINKS.CSV was not in ascending A and B order: COMPARE-LINKS.CSV "
                                            "follows the order of the last run's file, then the links it lacks.")
                              : std::string()) +
         "</p></section>";
}

// Figures that not every run has, and why.
std::string left_out_section(const std::vector<RunOutputs>& runs, const std::vector<ComparedFigure>& figures) {
  // Collects the distinct modes only to tell whether the runs mix modes.
  std::set<RunMode> modes;
  for (const RunOutputs& run : runs) modes.insert(run.mode);
  // std::map and std::set keep the table sorted by label, and each "Not in" list sorted by run
  // name rather than by run order.
  std::map<std::string, std::set<std::string>> missing;  // label -> runs without it
  // Counts how many unshared figures fall under one label. Figures differing only in stratum share
  // a label and so add to one row.
  std::map<std::string, std::size_t> rows;
  for (const ComparedFigure& f : figures) {
    if (f.shared()) continue;
    // Without a label the row is named by stratum kind and measure, e.g. "stats: system vmt_all".
    const std::string what =
        f.table + ": " + (f.label.empty() ? f.stratum_kind + " " + f.measure : f.label);
    ++rows[what];
    for (std::size_t r = 0; r < runs.size(); ++r)
      if (!f.runs[r].present) missing[what].insert(runs[r].name);
  }
  std::string text = "<section><h2>What the runs do not share</h2>";
  if (modes.size() > 1) {
    text += "<p class=\"note\">These runs are of different modes. A validation run compares volumes with counts "
            "and an analysis run with capacities, so the measures built on them are not compared; delay, "
            "accidents, emissions, fuel and costs exist only in analysis runs, the fit figures only in validation "
            "runs.</p>";
  }
  // The mixed-mode note above is kept even when every figure is shared.
  if (missing.empty()) return text + "<p>Every figure is in every run.</p></section>";
  Table table("Figures not in every run", {"Figure", "Rows", "Not in"});
  for (const auto& [what, names] : missing) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    table.row().text(what).number(std::to_string(rows[what])).text(list);
  }
  return text + table.finish() +
         "<p class=\"note\">A figure missing from a run has no difference; COMPARE.CSV leaves it empty.</p>"
         "</section>";
}

// Percent change of the system figures: one bar per figure and later run.
std::string change_chart(const std::vector<RunOutputs>& runs, const std::vector<const ComparedFigure*>& shown,
                         const std::vector<std::string>& titles) {
  // Bars are made only for a percent that exists, so a figure missing from a run adds no bar for
  // that run. The run name is added to a label only when there are several later runs.
  struct Bar {
    std::string label;
    double percent;
  };
  std::vector<Bar> bars;
  for (std::size_t i = 0; i < shown.size(); ++i)
    for (std::size_t r = 1; r < runs.size(); ++r)
      if (std::optional<double> p = shown[i]->percent_change(r))
        bars.push_back({titles[i] + (runs.size() > 2 ? " (" + runs[r].name + ")" : ""), *p});
  const int row_height = 18;
  // At least one row high even with no bars: 4 bars give 60 + 18 × 4 = 132 pixels.
  const int height = 60 + row_height * static_cast<int>(std::max<std::size_t>(bars.size(), 1));
  Svg svg(520, height, "Percent change from the base");
  // Starting at 1 keeps the scale at ±1 % or wider when every change is tiny.
  double top = 1.0;
  for (const Bar& b : bars) top = std::max(top, std::fabs(b.percent));
  if (!chartable(top)) return out_of_range_chart("Percent change from the base");
  top = nice_top(top);
  // The scale runs from −top to top, so zero sits in the middle and falls draw to its left.
  Frame f{200, 24, 500, static_cast<double>(height - 36), -top, top, 0.0, 1.0};
  svg.text(8, 15, "Percent change from the base", "start", "font-weight=\"bold\"");
  const double step = nice_step(top);
  for (double v : axis_ticks(-top, top, step)) {
    svg.line(f.x(v), f.top, f.x(v), f.bottom, k_grid);
    svg.text(f.x(v), f.bottom + 14, num(v, 0), "middle");
  }
  double y = f.top + 3;
  for (const Bar& b : bars) {
    svg.text(f.left - 6, y + 11, b.label, "end");
    // A bar spans from zero to its value whichever side it lies on: −5 % spans x(−5) to x(0).
    const double x0 = f.x(std::min(0.0, b.percent));
    svg.rect(x0, y, f.x(std::max(0.0, b.percent)) - x0, row_height - 5, b.percent >= 0 ? k_increase : k_decrease);
    y += row_height;
  }
  // Drawn after the bars so the zero line stays visible over them.
  svg.line(f.x(0), f.top, f.x(0), f.bottom, k_axis);
  return svg.finish();
}

std::string system_section(const std::vector<RunOutputs>& runs, const std::vector<ComparedFigure>& figures,
                           double flag) {
  Table table("System figures", figure_headings(runs, {"Figure"}));
  // shown and titles are filled in step, so change_chart can label bar i with titles[i].
  std::vector<const ComparedFigure*> shown;
  std::vector<std::string> titles;
  for (const PageMeasure& m : k_system_measures) {
    const ComparedFigure* f = find_figure(figures, "stats", "system", "", slot_number(m.slot));
    if (f == nullptr) continue;
    table.row().text(m.title);
    figure_cells(table, *f, m.decimals, flag, m.count);
    shown.push_back(f);
    titles.push_back(m.title);
  }
  for (const ComparedFigure& f : figures) {
    if (f.table != "los_miles" || f.stratum_kind != "system") continue;
    const std::string level = upper(f.measure);
    // The measure is upper-cased, so "total" and "TOTAL" both give the all-levels row, and "c" is
    // printed as level C.
    table.row().text(level == "TOTAL" ? "Miles, every level of service" : "Miles at level of service " + level);
    figure_cells(table, f, 2, flag);
  }
  // A single run has no changes, so it gets no chart.
  const std::string chart = runs.size() > 1 ? change_chart(runs, shown, titles) : std::string();
  return section("System figures", table.finish(), chart,
                 "Congested and free-flow speeds are miles over minutes of the links, as in the report; miles "
                 "at each level of service are by the ratio of volume over capacity.");
}

std::string class_section(const std::vector<RunOutputs>& runs, const std::vector<ComparedFigure>& figures,
                          double flag) {
  std::string tables;
  for (const PageMeasure& m : k_class_measures) {
    Table table(std::string(m.title) + " by facility class", figure_headings(runs, {m.title}));
    bool any = false;
    for (const ComparedFigure& f : figures) {
      // Rows follow the order of figures and are filtered to this measure's slot.
      if (f.table != "stats" || f.stratum_kind != "facility_class" || f.slot != slot_number(m.slot)) continue;
      table.row().text(f.stratum);
      figure_cells(table, f, m.decimals, flag);
      any = true;
    }
    // A table with no rows is dropped rather than printed empty.
    if (any) tables += table.finish();
  }
  if (tables.empty()) tables = "<p>No facility-class figures.</p>";
  return "<section><h2>By facility class</h2><div class=\"pair\">" + tables + "</div></section>";
}

std::string screenline_section(const std::vector<RunOutputs>& runs, const std::vector<ComparedFigure>& figures,
                               double flag) {
  Table table("Screenline totals", figure_headings(runs, {"Screenline", "Name", "Figure"}));
  bool any = false;
  for (const ComparedFigure& f : figures) {
    if (f.table != "screenline") continue;
    table.row().text(f.stratum).text(f.stratum_name).text(f.label.empty() ? f.measure : f.label);
    // Any measure containing "ratio" in any case gets 3 decimals; volumes and counts get 0.
    const bool ratio = upper(f.measure).find("RATIO") != std::string::npos;
    figure_cells(table, f, ratio ? 3 : 0, flag);
    any = true;
  }
  return section("Screenlines", any ? table.finish() : "<p>No screenline carries volume in any run.</p>", "",
                 "Screenline totals as each run's report gives them: the crossing links that carry a count "
                 "(validation) or a capacity (analysis).");
}

std::string scatter_chart(const RunOutputs& base, const RunOutputs& run, const RunLinkSummary& s) {
  double top = 0.0;
  // Only points where both values are finite set the scale. With none, top stays 0 and chartable
  // decides whether a chart is drawn.
  for (const ScatterPoint& p : s.scatter)
    if (std::isfinite(p.base) && std::isfinite(p.value)) top = std::max({top, p.base, p.value});
  const std::string title = "Link volume: " + run.name + " against " + base.name;
  if (!chartable(top)) return out_of_range_chart(title);
  Svg svg(460, 440, title);
  // Both axes use the same top, so the dashed line from corner to corner is where the run equals
  // the base.
  Frame f{70, 30, 440, 380, 0.0, nice_top(top), 0.0, nice_top(top)};
  f.axes(svg, 0, 0, base.name + " volume", run.name + " volume");
  svg.text(f.left, 18, title, "start", "font-weight=\"bold\"");
  svg.line(f.x(0), f.y(0), f.x(f.x_max), f.y(f.y_max), "stroke=\"#888\" stroke-dasharray=\"6 4\"");
  for (const ScatterPoint& p : s.scatter)
    if (std::isfinite(p.base) && std::isfinite(p.value))
      svg.circle(f.x(p.base), f.y(p.value), 2.5, p.value >= p.base ? k_increase : k_decrease);
  return svg.finish();
}

std::string scatter_section(const std::vector<RunOutputs>& runs, const LinkJoin& join) {
  std::string charts;
  std::string note = "One point per link in both runs; dashed: no change.";
  for (std::size_t r = 1; r < runs.size(); ++r) {
    const RunLinkSummary& s = join.runs[r];
    charts += scatter_chart(runs[0], runs[r], s);
    // The note counts drawn points against shared links; it speaks of a sample only when fewer
    // points than shared links are drawn.
    if (static_cast<std::int64_t>(s.scatter.size()) < s.shared)
      note += " " + runs[r].name + ": " + num(static_cast<double>(s.scatter.size()), 0) + " of " +
              num(static_cast<double>(s.shared), 0) +
              " shared links drawn, a fixed sample chosen by a hash of the link's key.";
  }
  return section("Link volumes against the base", charts, "", note);
}

std::string change_table(const std::vector<LinkChange>& changes, bool on_ids, const std::string& base_name,
                         const std::string& run_name, int decimals, bool with_los) {
  // Columns are labelled by id or node depending on how the join matched links.
  std::vector<std::string> headings = {on_ids ? "A id" : "A node", on_ids ? "B id" : "B node", base_name, run_name,
                                       "Change"};
  if (with_los) {
    headings.push_back("LOS " + base_name);
    headings.push_back("LOS " + run_name);
  } else {
    headings.push_back("% change");
  }
  Table table(with_los ? "Largest changes in volume/capacity" : "Largest changes in volume", headings);
  for (const LinkChange& c : changes) {
    table.row().text(c.a).text(c.b).number(num(c.base, decimals)).number(num(c.value, decimals));
    table.number(num(c.change, decimals));
    if (with_los) {
      // A level of service is a single character; 0 means none and gives an empty cell.
      table.text(std::string(c.base_los != 0 ? 1 : 0, c.base_los)).text(std::string(c.los != 0 ? 1 : 0, c.los));
    } else {
      // A zero base volume has no percent change and shows "-".
      table.number(c.base != 0.0 ? num(c.change / c.base * 100.0, 1) : "-");
    }
  }
  return table.finish();
}

std::string largest_section(const std::vector<RunOutputs>& runs, const LinkJoin& join) {
  std::string text = "<section><h2>Largest changes</h2>";
  for (std::size_t r = 1; r < runs.size(); ++r) {
    const RunLinkSummary& s = join.runs[r];
    text += "<h3>" + escape(runs[r].name) + " against " + escape(runs[0].name) + "</h3><div class=\"pair\">";
    // Volume changes use 0 decimals and a percent column; volume/capacity uses 3 decimals and LOS
    // columns.
    text += "<div><p class=\"note\">Volume</p>" +
            change_table(s.largest_volume_change, join.on_ids, runs[0].name, runs[r].name, 0, false) + "</div>";
    text += "<div><p class=\"note\">Volume/capacity</p>" +
            change_table(s.largest_vc_change, join.on_ids, runs[0].name, runs[r].name, 3, true) + "</div></div>";
  }
  return text + "<p class=\"note\">The " + std::to_string(k_largest_changes) +
         " links in both runs of largest absolute change; COMPARE-LINKS.CSV holds every link.</p></section>";
}

std::string added_removed_section(const std::vector<RunOutputs>& runs, const LinkJoin& join) {
  Table counts("Links added or removed", {"Run", "Links", "Also in the base", "Added", "Removed"});
  std::string lists;
  for (std::size_t r = 1; r < runs.size(); ++r) {
    const RunLinkSummary& s = join.runs[r];
    counts.row().text(runs[r].name).number(num(static_cast<double>(s.links), 0));
    counts.number(num(static_cast<double>(s.shared), 0)).number(num(static_cast<double>(s.added), 0));
    counts.number(num(static_cast<double>(s.removed), 0));
    // One pass handles added links and then removed ones. Each tuple pairs a heading, the listed
    // links and their full count, which may exceed the list.
    for (const auto& [what, list, total] :
         {std::tuple{"Added in ", &s.added_links, s.added}, std::tuple{"Removed in ", &s.removed_links, s.removed}}) {
      // A run with nothing added or removed gets no table for that side, but its row in the counts
      // table stays.
      if (list->empty()) continue;
      Table table(what + runs[r].name, {join.on_ids ? "A id" : "A node", join.on_ids ? "B id" : "B node", "Volume"});
      for (const LinkChange& c : *list)
        table.row().text(c.a).text(c.b).number(num(std::isnan(c.value) ? c.base : c.value, 0));
      lists += "<div><p class=\"note\">" + escape(what + runs[r].name) +
               (total > static_cast<std::int64_t>(list->size())
                    ? " (the first " + std::to_string(list->size()) + " of " + std::to_string(total) + ")"
                    : "") +
               "</p>" + table.finish() + "</div>";
    }
  }
  return "<section><h2>Links added or removed</h2><div class=\"pair\">" + counts.finish() + lists +
         "</div></section>";
}

// How far a value lies outside its target band; 0 inside it.
std::optional<double> miss(const ComparedFigure::PerRun& p) {
  // No value, or no target on either side, means the miss is unknown rather than zero.
  if (!p.value || (!p.target_low && !p.target_high)) return std::nullopt;
  // Example: band 0.9–1.1 gives 0.05 for a value of 0.85, 0.1 for 1.2 and 0 for 1.0.
  if (p.target_low && *p.value < *p.target_low) return *p.target_low - *p.value;
  if (p.target_high && *p.value > *p.target_high) return *p.value - *p.target_high;
  return 0.0;
}

// The fit figures the page shows, the criteria a reviewer signs off on; the
// rest stand in COMPARE.CSV.
constexpr std::string_view k_fit_criteria[] = {"volume_count_ratio", "percent_rmse", "geh_below_5_share",
                                               "percent_deviation"};

// The words of a verdict that differs from the base's: a figure that crossed
// its target.
std::string crossing(const std::string& base_verdict, const std::string& verdict) {
  // Only a move into or out of "meets" is reported; a change between two other verdicts, or to or
  // from an empty one, is not.
  if (base_verdict == verdict || base_verdict.empty() || verdict.empty()) return "";
  if (verdict == "meets") return "now meets";
  if (base_verdict == "meets") return "no longer meets";
  return "";
}

std::string fit_section(const std::vector<RunOutputs>& runs, const std::vector<ComparedFigure>& figures,
                        double flag) {
  std::vector<std::string> headings = {"Stratum", "Measure", "Target"};
  std::vector<std::size_t> shown;
  // Only runs with fit figures get a column. shown holds their indexes into runs and into each
  // figure's runs.
  for (std::size_t r = 0; r < runs.size(); ++r)
    if (runs[r].has_fit) {
      headings.push_back(runs[r].name);
      shown.push_back(r);
    }
  // With no validation run the section is left out entirely.
  if (shown.empty()) return "";
  Table table("Fit criteria by run", headings);
  bool any_check = false;
  for (const ComparedFigure& f : figures) {
    const bool data_check = f.stratum_kind == "data_check";
    // Data checks are all shown; other fit figures only when their measure is one of
    // k_fit_criteria.
    if (f.table != "fit" || (!data_check && std::find(std::begin(k_fit_criteria), std::end(k_fit_criteria),
                                                      f.measure) == std::end(k_fit_criteria)))
      continue;
    any_check = any_check || data_check;
    // A figure by period and class names them: "system: all, period AM, class truck".
    std::string stratum = f.stratum_kind + (f.stratum.empty() ? "" : ": " + f.stratum);
    if (!f.period.empty()) stratum += ", period " + f.period;
    if (!f.vehicle_class.empty()) stratum += ", class " + f.vehicle_class;
    table.row().text(stratum).text(f.measure);
    const ComparedFigure::PerRun* targets = nullptr;
    // The band comes from the first shown run that has a target on either side, so the column
    // shows one band per row.
    for (std::size_t r : shown)
      if (f.runs[r].target_low || f.runs[r].target_high) {
        targets = &f.runs[r];
        break;
      }
    std::string band = "-";
    if (targets != nullptr)
      band = (targets->target_low ? num(targets->target_low, 2) : "") + " \u2013 " +
             (targets->target_high ? num(targets->target_high, 2) : "");
    table.text(band);
    // Each run against the base: red when further from its target, green
    // when closer; a verdict that changed says so; a change past the flag is
    // marked.
    const ComparedFigure::PerRun& base = f.runs[0];
    for (std::size_t r : shown) {
      const ComparedFigure::PerRun& p = f.runs[r];
      // At most 3 decimals, however many the figure carries.
      std::string cell = p.present ? num(p.value, std::min(p.decimals, 3)) : "not in run";
      if (!p.verdict.empty()) cell += " (" + p.verdict + ")";
      std::vector<std::string> classes;
      // Colours and marks need the base and the run to both hold the figure; the base's own cell
      // is never compared.
      if (r != 0 && base.present && p.present) {
        // A data check counts implausible links: each one is a miss.
        auto miss_of = [&](const ComparedFigure::PerRun& run) { return data_check ? run.value : miss(run); };
        // Both misses must be known. With equal misses neither class is added.
        const std::optional<double> before = miss_of(base), now = miss_of(p);
        if (before && now && *now > *before) classes.push_back("worse");
        if (before && now && *now < *before) classes.push_back("better");
        const std::string crossed = crossing(base.verdict, p.verdict);
        if (!crossed.empty()) {
          cell += ": " + crossed;
          classes.push_back("crossed");
        }
        const std::optional<double> percent = f.percent_change(r);
        if (flagged(percent, flag)) {
          cell += ", " + num(percent, 1) + " % (flagged)";
          classes.push_back("flag");
        }
      }
      std::string css;
      // Classes are joined by spaces in the order worse or better, crossed, then flag, which the
      // combined CSS selectors rely on.
      for (const std::string& c : classes) css += (css.empty() ? "" : " ") + c;
      table.markup(escape(cell), css);
    }
  }
  std::string note = "The criteria of the validation runs (NXFIT.CSV), each run against the base (" + runs[0].name +
                     "): red, further from its target than the base; green, closer to it; \"now meets\" and \"no "
                     "longer meets\" mark a figure that crossed its target.";
  if (any_check) note += " The data checks count implausible links: red, more than the base; green, fewer.";
  note += " COMPARE.CSV holds every fit figure.";
  // A base without fit figures has no present values, so none of its rows can be coloured.
  if (!runs[0].has_fit) note += " The base has no fit figures, so no run is coloured against it.";
  for (const RunOutputs& run : runs)
    if (!run.has_fit) note += " " + run.name + " has no fit figures (" + mode_name(run.mode) + " run).";
  return section("Fit to counts", table.finish(), "", note);
}

// What the marks of changes mean.
std::string flag_note(const std::vector<RunOutputs>& runs, double flag) {
  // A single run has no changes, so there is nothing to explain.
  if (runs.size() < 2) return "";
  return "<p class=\"note\">Changes of more than " + csv_number(flag) +
         " % from the base are marked \u201cflagged\u201d, in bold on orange (norax-compare --flag-change sets the "
         "share).</p>";
}

std::string map_section(const std::vector<RunOutputs>& runs, const LinkJoin& join, const NodeCoordinates& nodes) {
  // Needs both node coordinates and a run to compare against the base.
  if (nodes.empty() || runs.size() < 2) return "";
  // Node numbers outside 1 to the int32 maximum are treated as having no coordinate, which keeps
  // the narrowing cast in range.
  auto point = [&nodes](std::int64_t node) -> const NodePoint* {
    return node > 0 && node <= std::numeric_limits<std::int32_t>::max() ? nodes.find(static_cast<std::int32_t>(node))
                                                                        : nullptr;
  };
  // The longer side of the network takes `size`; the drawing is as tall as
  // the network is.
  const double size = 560.0, margin = 20.0;
  const MapProjection projection(nodes, size, size);
  const double map_width = projection.width(), map_height = projection.height();
  auto sx = [&](double x) { return margin + projection.x(x); };
  auto sy = [&](double y) { return margin + projection.y(y); };
  std::string charts;
  // Counted across all runs together, so a link that cannot be placed in two runs counts twice.
  std::int64_t unplaced = 0;
  for (std::size_t r = 1; r < runs.size(); ++r) {
    const std::vector<LinkChange>& changes = join.runs[r].map_changes;
    double largest = 0.0;
    // The largest absolute finite change sets full width, so widths are relative within each run's
    // map.
    for (const LinkChange& c : changes)
      if (std::isfinite(c.change)) largest = std::max(largest, std::fabs(c.change));
    const std::string title = "Volume change: " + runs[r].name + " against " + runs[0].name;
    // At least 240 wide plus margins; the extra 20 in height makes room for the title, which is
    // why every y coordinate below is shifted by 20.
    Svg svg(static_cast<int>(std::max(map_width, 240.0) + 2 * margin), static_cast<int>(map_height + 2 * margin + 20),
            title);
    svg.text(margin, 14, title, "start", "font-weight=\"bold\"");
    // Smallest first, so the large changes are drawn on top.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
      const NodePoint* a = point(it->a_node);
      const NodePoint* b = point(it->b_node);
      if (a == nullptr || b == nullptr || !std::isfinite(it->change)) {
        ++unplaced;
        continue;
      }
      // Example: with largest change 1000, a change of 500 gives 0.75 + 3.5 = 4.25. If every
      // change is zero, all lines are 0.75 wide.
      const double width = largest > 0.0 ? 0.75 + 7.0 * std::fabs(it->change) / largest : 0.75;
      // A zero change is drawn grey.
      const std::string_view colour = it->change > 0 ? k_increase : (it->change < 0 ? k_decrease : "#bbbbbb");
      svg.line(sx(a->x), sy(a->y) + 20, sx(b->x), sy(b->y) + 20,
               "stroke=\"" + std::string(colour) + "\" stroke-width=\"" + coord(width) +
                   "\" stroke-linecap=\"round\" stroke-opacity=\"0.8\"");
    }
    charts += svg.finish();
  }
  std::string note = "Red: more volume than the base; blue: less; width by the size of the change (widest: the "
                     "largest change). Up to " +
                     std::to_string(k_map_links) +
                     " links of largest change are drawn per run, placed by the base's NXNODES.CSV.";
  if (unplaced > 0) note += " " + std::to_string(unplaced) + " links have a node without a coordinate.";
  return section("Map of volume change", charts, "", note);
}

}  // namespace

// runs must hold at least the base, since runs[0] is read for the subtitle and by several
// sections. A section returning "" is still pushed as an empty line.
std::vector<std::string> compare_page(const std::vector<RunOutputs>& runs, const std::vector<ComparedFigure>& figures,
                                      const LinkJoin& join, const NodeCoordinates& nodes,
                                      double flag_change_percent) {
  std::vector<std::string> page;
  page.push_back("<!DOCTYPE html>");
  page.push_back("<html lang=\"en\"><head><meta charset=\"utf-8\">");
  std::string names;
  for (const RunOutputs& run : runs) names += (names.empty() ? "" : ", ") + run.name;
  page.push_back("<title>NORAX comparison -- " + escape(names) + "</title>");
  page.push_back("<style>" + std::string(k_page_style) + std::string(k_style_extra) + "</style></head><body>");
  page.push_back("<h1>Comparison of " + std::to_string(runs.size()) + " runs</h1>");
  page.push_back("<p class=\"sub\">" + escape(names) + " -- base: " + escape(runs[0].name) + "</p>");
  page.push_back(runs_section(runs, join));
  page.push_back(flag_note(runs, flag_change_percent));
  page.push_back(system_section(runs, figures, flag_change_percent));
  page.push_back(class_section(runs, figures, flag_change_percent));
  page.push_back(screenline_section(runs, figures, flag_change_percent));
  // Sections built only on differences between runs are left out for a single run.
  if (runs.size() > 1) {
    page.push_back(scatter_section(runs, join));
    page.push_back(largest_section(runs, join));
    page.push_back(added_removed_section(runs, join));
  }
  page.push_back(fit_section(runs, figures, flag_change_percent));
  page.push_back(map_section(runs, join, nodes));
  page.push_back(left_out_section(runs, figures));
  page.push_back("</body></html>");
  return page;
}

}  // namespace norax::compare
