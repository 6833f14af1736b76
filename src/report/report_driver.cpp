/*
 * Chooses and writes the result pages of an evaluation. An analysis run gets the analysis tables.
 * A validation run gets the list of links with no assigned volume, then one lane table per entry
 * of k_lane_tables in array order. Both modes then write the screenline and system summaries; the
 * screenline export is passed on and closed only when settings.ascii is set.
 */
#include "report/report_driver.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "report/analysis_tables.h"
#include "base/fields.h"
#include "report/lane_tables.h"
#include "report/screenline_pages.h"
#include "report/system_summary.h"
#include "base/report.h"
#include "input/profile.h"

namespace norax {
namespace {

constexpr int k_pairs_per_line = 8;
constexpr int k_pair_lines_per_page = 20;

// The border of the no-volume list: a "+" over the "+" of every pair column.
std::string no_volume_border() {
  // 1 + 8 × 15 + 1 = 122 columns. Each pair segment is as wide as one pair on a list line, so the
  // pluses line up.
  std::string line = " ";
  for (int p = 0; p < k_pairs_per_line; ++p) line += "+" + std::string(14, '-');
  return line + "+";
}

// One lane table: the slot it shows (titled by its validation wording) and how
// the values are rendered.
struct LaneTableUse {
  Slot slot;
  bool whole_numbers;
  bool group_subtotals;
};

// The lane tables of a validation run, in the order they are written. Sums and
// the two percentage shares get group subtotals; ratios, averages and speeds
// do not.
constexpr LaneTableUse k_lane_tables[] = {
    {Slot::links, true, true},
    {Slot::links_pct, false, true},
    {Slot::links_cnt, false, false},
    {Slot::sys_miles, false, true},
    {Slot::lane_miles, false, true},
    {Slot::dir_miles, false, true},
    {Slot::avg_length, false, false},
    {Slot::vmt_vol_cnt, true, true},
    {Slot::vmt_cnt, true, true},
    {Slot::vmt_ratio, false, false},
    {Slot::vht_vol_cnt, true, true},
    {Slot::vht_cnt, true, true},
    {Slot::vht_ratio, false, false},
    {Slot::vol_cnt, true, true},
    {Slot::cnt, true, true},
    {Slot::vol_ratio, false, false},
    {Slot::vol_all, true, true},
    {Slot::vol_pct, false, true},
    {Slot::avg_vol, false, false},
    {Slot::vmt_all, true, true},
    {Slot::vht_all, true, true},
    {Slot::ff_speed, false, false},
    {Slot::cong_speed, false, false},
    {Slot::speed_change, false, false},
};
constexpr int k_lane_table_decimals = 2;
constexpr int k_lane_table_title_width = 49;

}  // namespace

void write_no_volume_list(Report& report, const std::vector<NodePair>& list) {
  const std::string border = no_volume_border();
  const std::size_t count = list.size();
  for (std::size_t first = 0, line_number = 0; first < count; first += k_pairs_per_line, ++line_number) {
    if (line_number % k_pair_lines_per_page == 0) {
      report.force_new_page();
      report.line(" LINKS WITH NO ASSIGNED VOLUME");
      report.line("");
      report.line("");
      report.line("");
      report.line(border);
    }
    std::string line;
    // Each pair is " +" and the two node numbers in 6 and 7 columns, 15 columns in all. The last
    // line may be short, with its closing + right after the last pair.
    for (std::size_t p = first; p < count && p < first + k_pairs_per_line; ++p)
      line += " +" + int_field(list[p].a_node, 6) + int_field(list[p].b_node, 7);
    report.line(line + " +");
  }
  report.line(border);
}

void write_reports(Report& report, Evaluation& eval, const RunSettings& settings, const std::string& year_alt,
                  const TypeMaps& types) {
  const StatsBlock& stats = eval.stats;
  const int ft_cells = stats.ft_cells();
  const int at_cells = stats.at_cells();

  const bool analysis = settings.analysis;
  if (analysis) {
    write_analysis_tables(report, year_alt, types, stats, eval.los_miles, eval.los_percent);
  } else {
    write_no_volume_list(report, eval.no_volume_list);
    for (const LaneTableUse& use : k_lane_tables)
      write_lane_table(report, year_alt, types, text_field(slot_title(use.slot, false), k_lane_table_title_width),
                     stats.block(use.slot), ft_cells, at_cells, use.whole_numbers, k_lane_table_decimals,
                     use.group_subtotals);
  }

  // The export target is null unless ascii output is on, and it is closed only after the system
  // summary, the last page written.
  TextOutput* screenline_export = settings.ascii ? &eval.screenline_export : nullptr;
  write_screenline_summary(report, year_alt, types, eval.screenlines, analysis, screenline_export);
  write_system_summary(report, stats, eval.users_cost, eval.maint_cost, eval.accident_cost, analysis);
  if (settings.ascii) eval.screenline_export.close();
}

}  // namespace norax
