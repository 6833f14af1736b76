/*
 * Assembles NORAX.HTML as a list of lines and writes it out. html_page decides from the run and
 * its inputs which sections appear and in what order: the notices, the verdicts, the run summary,
 * an optional map, the sections comparing volumes with counts when there are counts, and the
 * period sections. After those come the analysis sections (level of service, travel, emissions,
 * construction), only for an analysis run without counts, then speeds, VMT and the data checks.
 * Most figures come from the exact statistics block. The code reads its row ft_cells() as the
 * Total row, and reads every row at area-type cell at_cells() and lane class k_lane_classes.
 * HtmlLinkCollector gathers the construction figures one link at a time through add, so it must be
 * fed before html_page reads it.
 */
#include "page/html_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "base/code_page.h"
#include "base/fields.h"
#include "base/text_output.h"
#include "input/inventory.h"
#include "input/node_coordinates.h"
#include "input/node_map.h"
#include "input/observed_speeds.h"
#include "input/period_counts.h"
#include "input/rates.h"
#include "export/csv_outputs.h"
#include "page/html_map.h"
#include "page/html_parts.h"
#include "page/html_sections.h"
#include "page/html_text.h"
#include "export/output_files.h"

namespace norax {
namespace {

// Shown under the run summary, whose totals come from the same exact tables.
constexpr std::string_view k_exact_totals_note =
    "The figures of this page are summed in double precision over the links; the report NORAX.OUT sums in "
    "single precision, so its totals may differ from them in the last digits.";

// ---- analysis run ----

// The page shows the exact tables (sums in double precision over the links).
std::vector<int> used_rows(const HtmlRun& run) {
  // Keeps the facility rows from 1 up to, but not including, ft_cells() whose link count is
  // nonzero. Row 0 and the Total row are never listed; the callers add the Total row themselves.
  std::vector<int> rows;
  const ExactStatsBlock& stats = run.eval.exact.stats;
  for (int i = 1; i < stats.ft_cells(); ++i)
    if (stats.at(i, stats.at_cells(), k_lane_classes, Slot::links) != 0.0) rows.push_back(i);
  return rows;
}

// Reads column 7 of the LOS table as a row's total and columns 1 to 6 as the miles at each level,
// drawn as one stacked bar per facility row.
std::string los_section(const HtmlRun& run) {
  const ExactLosTable& los = run.eval.exact.los_miles;
  const int total_row = run.eval.exact.stats.ft_cells();
  std::vector<int> rows;
  // Rows without miles are left out of both the chart and the table.
  for (int i = 1; i < total_row; ++i)
    if (los.at(i, 7) != 0.0) rows.push_back(i);
  double top = 0.0;
  for (int i : rows) top = std::max(top, static_cast<double>(los.at(i, 7)));
  // One figure a chart cannot place makes top infinite, which is not chartable. axis_ticks then
  // gives no ticks, and the section shows out_of_range_chart instead of the SVG, while the table
  // still lists every number.
  for (int i : rows)
    for (int m = 1; m <= 7; ++m)
      if (!chartable(los.at(i, m))) top = HUGE_VAL;
  // 24 px per row plus 90 px for the title, the axis and the legend, with room for one row even
  // when no row is used: 3 rows give 162 px, and none gives 114 px.
  const int height = 90 + 24 * static_cast<int>(std::max<std::size_t>(rows.size(), 1));
  Svg svg(520, height, "Miles at each level of service");
  // Only the x axis carries miles, from 0 to a round value at or above the largest total. The y
  // range of 0 to 1 is never used, because the bars are placed in pixels.
  Frame f{150, 30, 500, static_cast<double>(height - 50), 0.0, nice_top(top), 0.0, 1.0};
  svg.text(f.left, 18, "Miles of roadway at each level of service", "start", "font-weight=\"bold\"");
  const double xs = nice_step(f.x_max);
  for (double v : axis_ticks(0, f.x_max, xs)) {
    svg.line(f.x(v), f.top, f.x(v), f.bottom, k_grid);
    // Ticks with a step below 1 mile are labelled with one decimal.
    svg.text(f.x(v), f.bottom + 14, num(v, xs < 1 ? 1 : 0), "middle");
  }
  std::vector<std::string> headings = {"Facility class"};
  for (int m = 1; m <= k_los_levels; ++m) headings.emplace_back(los_letter(m));
  headings.insert(headings.end(), {"Total", "% of system"});
  Table table("Miles at each level of service", headings);
  double y = f.top + 4;
  for (int i : rows) {
    const std::string label = page_text(ft_whole_label(run.types, i));
    svg.text(f.left - 6, y + 14, label, "end");
    // start is the running sum of the row's miles, so each level's rect begins where the one
    // before it ended: 2 miles at A and 3 at B give rects from x(0) to x(2) and from x(2) to x(5).
    double start = 0.0;
    table.row().label(label);
    for (int m = 1; m <= 6; ++m) {
      const double miles = los.at(i, m);
      svg.rect(f.x(start), y, f.x(start + miles) - f.x(start), 18, k_los_colors[m - 1]);
      start += miles;
      table.number(num(miles, 2));
    }
    // After the six levels come the row total from column 7 and the row's share of the system from
    // column 7 of the percent table.
    table.number(num(los.at(i, 7), 2)).number(num(run.eval.exact.los_percent.at(i, 7), 2));
    y += 24;
  }
  table.row().label("Total");
  // The Total row is read from row ft_cells(), not summed from the rows shown.
  for (int m = 1; m <= 7; ++m) table.number(num(los.at(total_row, m), 2));
  table.number(num(run.eval.exact.los_percent.at(total_row, 7), 2));
  svg.line(f.left, f.bottom, f.right, f.bottom, k_axis);
  svg.line(f.left, f.top, f.left, f.bottom, k_axis);
  // The legend has six swatches 55 px apart below the axis, coloured from k_los_colors in the same
  // order as the bar segments.
  for (int m = 0; m < 6; ++m) {
    svg.rect(f.left + m * 55, f.bottom + 24, 12, 12, k_los_colors[m]);
    svg.text(f.left + m * 55 + 16, f.bottom + 34, "LOS " + std::string(los_letter(m + 1)));
  }
  return section("Level of service", chartable(top) ? svg.finish() : out_of_range_chart("Miles at each level of service"),
                 table.finish());
}

// One column of measures_section: its heading, the statistics slot it reads, the bar colour and
// the decimals the table prints.
struct Measure {
  std::string_view title;
  Slot slot;
  std::string_view color;
  int decimals;
};

// Draws one bar chart per measure over the used facility rows, and one table with a column per
// measure. The table is written out by hand rather than with Table, using the same scope headings.
std::string measures_section(const HtmlRun& run, std::string_view heading, std::initializer_list<Measure> measures) {
  const ExactStatsBlock& stats = run.eval.exact.stats;
  const int A = stats.at_cells();
  const std::vector<int> rows = used_rows(run);
  std::string charts = "<div>";
  std::string table = "<table><caption>" + escape(heading) + "</caption><thead><tr><th scope=\"col\">Facility class</th>";
  for (const Measure& m : measures) table += "<th scope=\"col\">" + escape(m.title) + "</th>";
  table += "</tr></thead><tbody>";
  for (const Measure& m : measures) {
    std::vector<Bar> bars;
    bool any = false;
    for (int i : rows) {
      // Each bar is the row's figure at area-type cell A and lane class k_lane_classes, the same
      // cell the table prints.
      bars.push_back({page_text(ft_whole_label(run.types, i)), stats.at(i, A, k_lane_classes, m.slot), "", ""});
      any = any || bars.back().value != 0.0;
    }
    // A measure that is 0 everywhere is said in a sentence, not drawn as an
    // empty chart.
    charts += any ? bar_chart(m.title, bars, m.color)
                  : "<p class=\"note\">" + escape(m.title) + ": 0 in every facility class.</p>";
  }
  charts += "</div>";
  for (int i : rows) {
    table += "<tr><th scope=\"row\">" + escape(page_text(ft_whole_label(run.types, i))) + "</th>";
    for (const Measure& m : measures)
      table += "<td class=\"n\">" + num(stats.at(i, A, k_lane_classes, m.slot), m.decimals) + "</td>";
    table += "</tr>";
  }
  // As in los_section, the Total row reads row ft_cells() directly and is not summed from the rows
  // above it.
  table += "<tr><th scope=\"row\">Total</th>";
  for (const Measure& m : measures)
    table += "<td class=\"n\">" + num(stats.at(stats.ft_cells(), A, k_lane_classes, m.slot), m.decimals) + "</td>";
  table += "</tr></tbody></table>";
  return section(heading, charts, table);
}

// Shows, for each construction code, the weighted miles, new lane miles and cost that
// HtmlLinkCollector::add gathered. A code whose three figures are all 0 gets no row and no bar.
std::string construction_section(const HtmlLinkCollector& links) {
  std::vector<Bar> cost, lane_miles;
  Table table("Construction by code", {"Code", "Miles", "New lane miles", "Cost (x $1000)"});
  for (int code = 0; code < k_code_rows; ++code) {
    const std::size_t c = static_cast<std::size_t>(code);
    if (links.code_miles()[c] == 0.0 && links.code_new_lane_miles()[c] == 0.0 && links.code_cost()[c] == 0.0)
      continue;
    // The last row collects every code the collector does not know, so it is labelled "Other
    // codes".
    const std::string label = code < k_code_rows - 1 ? "Code " + std::to_string(code) : "Other codes";
    // Once an unknown code has been met, every row's cost shows as 0 in both the chart and the
    // table, and the note below says why.
    const double cost_value = links.code_inconsistency() ? 0.0 : links.code_cost()[c];
    cost.push_back({label, cost_value, "", ""});
    lane_miles.push_back({label, links.code_new_lane_miles()[c], "", ""});
    table.row().label(label).number(num(links.code_miles()[c], 2)).number(num(links.code_new_lane_miles()[c], 2));
    table.number(num(cost_value, 0));
  }
  // Draws a chart only when some bar is nonzero; otherwise it writes one sentence, as
  // measures_section does.
  auto chart = [](std::string_view title, const std::vector<Bar>& bars, std::string_view color) {
    for (const Bar& bar : bars)
      if (bar.value != 0.0) return bar_chart(title, bars, color);
    return "<p class=\"note\">" + escape(title) + ": 0 for every construction code.</p>";
  };
  std::string charts = "<div>" + chart("Construction cost (x $1000)", cost, "#8073ac") +
                       chart("New lane miles", lane_miles, "#b2abd2") + "</div>";
  return section("Construction by code", charts, table.finish(),
                 links.code_inconsistency()
                     ? "A construction code above 10 was met: the construction cost is zeroed, as in the report."
                     : "");
}

// Lists each input file of the run's directory with whether it exists, and for a missing one what
// the run does without it.
std::string input_list(const HtmlRun& run) {
  const struct {
    std::string name;
    const char* absent;
  } inputs[] = {{k_profile_file_name, "no (defaults)"},
                {run.network_name.file_name(), "no"},
                {"VELMAR.CTL", "no (defaults)"},
                {"TITLE", "no (defaults)"},
                {k_labels_file_name, "no (defaults)"},
                {k_screen_names_file_name, "no (defaults)"},
                {"NXRATES.SYN", "no (defaults)"},
                {k_target_file_name, "no (defaults)"},
                {k_node_coordinates_file_name, "no (no map)"},
                {k_node_map_file_name, "no (node numbers only)"},
                {k_link_names_file_name, "no (no link ids or street names)"},
                {k_counts_file_name, "no (whole-day counts only)"},
                {k_period_map_file_name, "no (GEH on the periods' flows as given)"},
                {k_speeds_file_name, "no (no observed speeds)"},
                {k_inventory_file_name, "no (no road inventory)"},
                {k_functional_systems_file_name, "no (no functional systems)"}};
  Table table("Inputs", {"Input", "Present"});
  for (const auto& input : inputs) {
    // The error_code form of exists does not throw. A file whose presence cannot be checked
    // returns false and is listed as absent.
    std::error_code ec;
    table.row().label(input.name).text(std::filesystem::exists(run.dir / input.name, ec) ? "yes" : input.absent);
  }
  return table.finish();
}

// The profile's keys with their values, and the lines that look like keys
// but are none, each with the key it probably means.
std::string profile_list(const std::vector<ProfileFinding>* findings) {
  // Without findings, the page has no profile table at all.
  if (findings == nullptr) return "";
  Table table("Profile", {"Profile line", "Read as"});
  for (const ProfileFinding& finding : *findings) {
    // The first cell holds the profile line's number. A near miss is set in bold so it stands out
    // among the real keys.
    table.row().label(std::to_string(finding.line));
    if (finding.near_miss())
      table.markup("<strong>" + escape(page_text(profile_finding_text(finding))) + "</strong>");
    else
      table.text(page_text(profile_finding_text(finding)));
  }
  // An empty list still gives a table, with a single row saying that no key was set.
  if (findings->empty()) table.row().label("none").text("no keys: every setting has its default");
  return table.finish();
}

// Roads count one for a one-way link and one half for each direction of a
// two-way road: a whole number unless a road appears in one direction only.
std::string roads_text(double roads) { return count_num(roads, 1); }

// Totals come from the Total row at the same area-type and lane-class cells used throughout. With
// a FitReport, the table lists the count figures; without one, it lists the congestion, fuel and
// cost figures.
std::string summary_table(const HtmlRun& run, const FitReport* fit, const FitTargets* targets,
                          const DataChecks& checks) {
  const ExactStatsBlock& s = run.eval.exact.stats;
  auto total = [&](Slot slot) -> double { return s.at(s.ft_cells(), s.at_cells(), k_lane_classes, slot); };
  Table table("Summary", {"Summary", "Value"});
  table.row().label("Link records evaluated").number(whole(checks.evaluated()));
  table.row().label("Roads (a two-way road once)").number(roads_text(total(Slot::links)));
  table.row().label("System miles").number(num(total(Slot::sys_miles), 2));
  table.row().label("Lane miles").number(num(total(Slot::lane_miles), 2));
  table.row().label("VMT, all links").number(num(total(Slot::vmt_all), 0));
  table.row().label("VHT, all links").number(num(total(Slot::vht_all), 0));
  table.row().label("Congested speed (mph): free-flow miles over congested hours").number(num(total(Slot::cong_speed), 2));
  if (fit != nullptr) {
    table.row().label("Records with counts").number(whole(fit->system.counts));
    // Without counts there are no fit figures; the notice at the top says so.
    if (fit->system.counts > 0) {
      // targets is dereferenced here, so it must be given whenever fit has counts.
      table.row().label("Volume/count").number(system_volume_count_text(fit->system, *targets));
      table.row().label("%RMSE").number(num(fit->system.percent_rmse, 1));
      table.row().label("R\u00b2").number(num(fit->system.r_squared, 4));
      table.row().label("Share with GEH < 5 (%)").number(num(fit->system.geh_below_5_share, 1));
    }
    table.row().label("Links without volume (report list)").number(whole(static_cast<long long>(run.eval.no_volume_list.size())));
  } else {
    table.row().label("VMT volume/capacity").number(num(total(Slot::vmt_ratio), 3));
    table.row().label("Delay (veh-hrs)").number(num(total(Slot::delay), 0));
    table.row().label("Fuel (gallons)").number(num(total(Slot::fuel_gals), 0));
    table.row().label("Users cost ($)").number(num(run.eval.exact.users_cost, 0));
    table.row().label("Maintenance cost ($)").number(num(run.eval.exact.maint_cost, 0));
  }
  return table.finish();
}

}  // namespace

// Each link adds to the row of its construction code. An unknown code goes to the last row and
// sets the flag that zeroes every cost on the page. The flag is set before the miles test, so even
// a link skipped for its length raises it.
void HtmlLinkCollector::add(const EvaluatedLink& link) {
  const std::int32_t code = link.construction_code;
  if (!construction_code_known(code)) m_code_inconsistency = true;
  if (link.miles > 99.99f) return;  // the link pass adds these measures only for distances up to 99.99
  const std::size_t row = construction_code_known(code) ? static_cast<std::size_t>(code) : k_code_rows - 1;
  const float new_lanes = new_lanes_of_code(code);
  const int cost_row = cost_row_of_code(code);
  // The facility cell is clamped to 0..k_rate_ft, so it always indexes the rate table.
  const std::size_t ft = static_cast<std::size_t>(std::clamp(link.ft_cell, 0, k_rate_ft));
  // In double precision from the stored hundredths, as the exact tables are.
  const double miles = link.distance_hundredths / 100.0, weight = static_cast<double>(link.weight);
  m_code_miles[row] += miles * weight;
  // New lanes times 2 times miles, weighted: 1 new lane on 0.5 miles with weight 1 gives 1.0 new
  // lane mile.
  m_code_new_lane_miles[row] += static_cast<double>(new_lanes) * 2.0 * miles * weight;
  // The cost is the weighted miles times the construction rate of the code's cost row and the
  // link's facility cell.
  m_code_cost[row] += weight * miles * static_cast<double>(m_rates.construction[static_cast<std::size_t>(cost_row)][ft]);
}

// Returns the page as lines. A null node map or link-name list is replaced by an empty one; the
// other optional inputs are tested for null before each use below.
std::vector<std::string> html_page(const HtmlRun& run, const PageInputs& inputs) {
  const bool analysis = run.settings.analysis;
  const double hour_percent = run.settings.geh_percent;
  const FitReport* fit = inputs.fit;
  const DataChecks& checks = inputs.checks;
  const NodeMap no_ids;
  const NodeMap& node_ids = inputs.node_ids != nullptr ? *inputs.node_ids : no_ids;
  const LinkNames no_names;
  const LinkNames& link_names = inputs.link_names != nullptr ? *inputs.link_names : no_names;
  std::vector<std::string> page;
  page.push_back("<!DOCTYPE html>");
  page.push_back("<html lang=\"en\"><head><meta charset=\"utf-8\">");
  page.push_back("<title>NORAX -- " + escape(page_text(run.title)) + "</title>");
  // The implausible-link lists sort with a script, when there are any.
  bool sortable = false;
  // The sort style and the sort script are included only when some implausible-link list has
  // entries; the <style> line and the closing <script> test the same flag.
  for (const CheckedLinks& links : checks.implausible()) sortable = sortable || links.count > 0;
  page.push_back("<style>" + std::string(k_page_style) + (inputs.map ? std::string(k_map_style) : "") +
                 (sortable ? std::string(k_sort_style) : "") + "</style></head><body>");
  page.push_back("<h1>" + escape(page_text(run.title)) + "</h1>");
  // A subtitle made only of blanks is left out.
  if (!trim_blanks(run.settings.subtitle).empty())
    page.push_back("<p class=\"sub\">" + escape(page_text(run.settings.subtitle)) + "</p>");
  page.push_back("<p class=\"sub\">NORAX -- YEAR/ALT (" + escape(page_text(run.network_name.year_alt)) + ") -- " +
                 (analysis ? "analysis run" : "validation run") + " -- " + escape(trim_blanks(run.header.date_field)) +
                 " " + escape(trim_blanks(run.header.time_field)) + "</p>");

  const bool nothing_evaluated = checks.evaluated() == 0;
  const bool counted = fit != nullptr && fit->system.counts > 0;
  // The two notices exclude each other: with nothing evaluated, the no-counts notice is not shown.
  if (nothing_evaluated)
    page.push_back("<p class=\"notice\">Nothing was evaluated: every link record of the network was skipped "
                   "for its facility or area type (see Data checks).</p>");
  else if (fit != nullptr && !counted)
    page.push_back("<p class=\"notice\">This network has no traffic counts: no link record carries a count, so "
                   "the page leaves out the comparison of volumes with counts.</p>");
  // The verdicts: the matrix by period and class first, then every criterion
  // with counts; without them, those of the speeds and the VMT alone.
  const bool by_period = fit != nullptr && !fit->periods.empty();
  if (fit != nullptr) {
    // The matrix is built from the full list before the count-based figures are removed below, so
    // its cells still see them.
    std::vector<FitFigure> criteria = fit_figures(*fit, *inputs.targets, hour_percent, inputs.extras);
    if (by_period) page.push_back(period_matrix_section(*fit, criteria));
    // Without counts, the figures without a target and every count stratum are dropped. What is
    // left still gets a verdict section when it is not empty.
    if (!counted)
      std::erase_if(criteria, [](const FitFigure& f) {
        return !f.has_target() || f.kind == StratumKind::system || f.kind == StratumKind::facility_type ||
               f.kind == StratumKind::volume_group || f.kind == StratumKind::truck_volume_group ||
               f.kind == StratumKind::screenline;
      });
    if (counted || !criteria.empty()) page.push_back(verdict_section(criteria, run.types));
  }
  page.push_back("<section><h2>Run</h2><div class=\"pair\">" + input_list(run) +
                 summary_table(run, fit, inputs.targets, checks) + "</div><p class=\"note\">" +
                 std::string(k_exact_totals_note) + "</p>" + profile_list(inputs.profile) + "</section>");
  if (inputs.map) {
    std::vector<const EvaluatedLink*> ranked;
    // Only with counts does the map get the largest links to rank; otherwise it is drawn with an
    // empty list.
    if (counted)
      for (const EvaluatedLink& link : fit->largest) ranked.push_back(&link);
    page.push_back(inputs.map->section(ranked));
  }
  if (counted) {
    page.push_back(definitions_section(hour_percent, *inputs.targets));
    page.push_back(scatter_section(*fit, *inputs.targets));
    page.push_back(facility_type_section(*fit, *inputs.targets, run.types));
    page.push_back(area_type_section(*fit, run.types));
    page.push_back(group_section(*fit));
    page.push_back(geh_section(*fit, hour_percent, *inputs.targets));
    page.push_back(screenline_section(*fit, *inputs.targets, run.types));
    page.push_back(largest_section(*fit, node_ids, link_names));
  }
  if (by_period) page.push_back(period_sections(*fit));
  // The analysis sections appear only for an analysis run without counts that evaluated some link,
  // and all of them read the exact tables.
  if (!counted && analysis && !nothing_evaluated) {
    page.push_back(los_section(run));
    page.push_back(measures_section(run, "Travel by facility class",
                                    {{"VMT", Slot::vmt_all, "#4393c3", 0},
                                     {"VHT", Slot::vht_all, "#92c5de", 0},
                                     {"Delay (veh-hrs)", Slot::delay, "#f4a582", 0}}));
    page.push_back(measures_section(run, "Emissions and fuel by facility class",
                                    {{"CO (kg)", Slot::co, "#bababa", 0},
                                     {"HC (kg)", Slot::hc, "#878787", 0},
                                     {"NOx (kg)", Slot::nox, "#4d4d4d", 0},
                                     {"Fuel (gallons)", Slot::fuel_gals, "#e08214", 0}}));
    if (inputs.construction != nullptr) page.push_back(construction_section(*inputs.construction));
  }
  // Validation runs with observed speeds, with a road inventory.
  if (inputs.extras.speeds != nullptr) page.push_back(speed_section(*inputs.extras.speeds, run.types));
  if (inputs.extras.vmt != nullptr) page.push_back(vmt_section(*inputs.extras.vmt, *inputs.targets));
  // The data checks always close the content. The scripts follow them, after every section they
  // act on.
  page.push_back(data_checks_section(checks, run.eval.aux.unmatched(),
                                     static_cast<std::int64_t>(run.eval.no_volume_list.size()), node_ids));
  if (inputs.map) page.push_back("<script>" + std::string(k_map_script) + "</script>");
  if (sortable) page.push_back("<script>" + std::string(k_sort_script) + "</script>");
  page.push_back("</body></html>");
  return page;
}

// Writes each entry of html_page as one line of the optional output file, then closes it.
void write_html_report(const HtmlRun& run, const PageInputs& inputs) {
  TextOutput file;
  create_optional_output(file, run.dir, k_html_file_name);
  for (const std::string& line : html_page(run, inputs)) file.line(line);
  file.close();
}

}  // namespace norax
