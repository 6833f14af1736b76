/*
 * Writes the text report of an evaluated run. write_reports first fills the total cells of every
 * slot's facility-type by area-type by lane block with form_totals, then turns summed slots into
 * shares, ratios and speeds with derive_measures, and only then prints. An analysis run gets the
 * analysis tables; a validation run gets the no-volume list and the lane tables; both end with the
 * screenline and system summaries. The statistics are changed in place, so this sequence runs once
 * per evaluation.
 */
#include "output/report_driver.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "output/analysis_tables.h"
#include "base/fields.h"
#include "output/lane_tables.h"
#include "output/screenline_pages.h"
#include "output/system_summary.h"
#include "base/report.h"
#include "input/profile.h"

namespace norax {
namespace {

constexpr int k_pairs_per_line = 8;
constexpr int k_pair_lines_per_page = 20;

// The border of the no-volume list: a "+" over the "+" of every pair column.
std::string no_volume_border() {
  std::string line = " ";
  for (int p = 0; p < k_pairs_per_line; ++p) line += "+" + std::string(14, '-');
  return line + "+";
}

struct LaneTableUse {
  std::string_view title;
  Slot slot;
  bool whole_numbers;
  bool group_subtotals;
};

// The lane tables of a validation run, in the order they are written. Sums and
// the two percentage shares get group subtotals; ratios, averages and speeds
// do not.
constexpr LaneTableUse k_lane_tables[] = {
    {"TOTAL NUMBER OF LINKS", Slot::links, true, true},
    {"LINK PERCENTAGES", Slot::links_pct, false, true},
    {"PERCENTAGE OF LINKS WITH COUNTS", Slot::links_cnt, false, false},
    {"TOTAL SYSTEM MILES", Slot::sys_miles, false, true},
    {"TOTAL LANE MILES", Slot::lane_miles, false, true},
    {"TOTAL DIRECTIONAL SYSTEM MILES", Slot::dir_miles, false, true},
    {"AVERAGE LINK LENGTH USING SYSTEM MILES", Slot::avg_length, false, false},
    {"TOTAL VMT USING VOLUMES ON LINKS WITH COUNTS", Slot::vmt_vol_cnt, true, true},
    {"TOTAL VMT USING COUNTS ON LINKS WITH COUNTS", Slot::vmt_cnt, true, true},
    {"RATIO OF VOLUME OVER COUNT VMT", Slot::vmt_ratio, false, false},
    {"TOTAL VHT USING VOLUMES ON LINKS WITH COUNTS", Slot::vht_vol_cnt, true, true},
    {"TOTAL VHT USING COUNTS ON LINKS WITH COUNTS", Slot::vht_cnt, true, true},
    {"RATIO OF VOLUME OVER COUNT VHT", Slot::vht_ratio, false, false},
    {"TOTAL VOLUME ON ALL LINKS WITH COUNTS", Slot::vol_cnt, true, true},
    {"TOTAL COUNT VOLUME", Slot::cnt, true, true},
    {"RATIO OF VOLUME OVER COUNT VOLUMES", Slot::vol_ratio, false, false},
    {"TOTAL VOLUME ON ALL LINKS", Slot::vol_all, true, true},
    {"VOLUME PERCENTAGES ON ALL LINKS", Slot::vol_pct, false, true},
    {"AVERAGE TOTAL VOLUMES ON ALL LINKS", Slot::avg_vol, false, false},
    {"TOTAL VMT FOR ALL LINKS USING VOLUMES", Slot::vmt_all, true, true},
    {"TOTAL VHT FOR ALL LINKS USING VOLUMES", Slot::vht_all, true, true},
    {"ORIGINAL SPEEDS (MPH)", Slot::ff_speed, false, false},
    {"CONGESTED SPEEDS (MPH)", Slot::cong_speed, false, false},
    {"PERCENT CHANGE IN SPEEDS", Slot::speed_change, false, false},
};
constexpr int k_lane_table_decimals = 2;
constexpr int k_lane_table_title_width = 49;

}  // namespace

// The block holds F*A*L floats with the facility index fastest and all indices from 1, and the
// last index of each dimension is kept for totals; with F=3 and A=2, x(2,1,2) is element
// 1+3*(0+2*1)=7. Totals are added into, so the total cells must be zero on entry, and a second
// call would double them.
void form_totals(float* block, int F, int A, int L) {
  auto x = [&](int i, int j, int k) -> float& {
    return block[static_cast<std::size_t>((i - 1) + F * ((j - 1) + A * (k - 1)))];
  };
  // Facility-type totals of the inner area-type cells and lanes.
  for (int k = 1; k <= L - 1; ++k)
    for (int j = 1; j <= A - 1; ++j)
      for (int i = 1; i <= F - 1; ++i) x(F, j, k) += x(i, j, k);
  // Area-type totals of the inner facility-type cells.
  for (int k = 1; k <= L - 1; ++k)
    for (int j = 1; j <= A - 1; ++j)
      for (int i = 1; i <= F - 1; ++i) x(i, A, k) += x(i, j, k);
  // All-lanes totals of the inner cells.
  for (int k = 1; k <= L - 1; ++k)
    for (int j = 1; j <= A - 1; ++j)
      for (int i = 1; i <= F - 1; ++i) x(i, j, L) += x(i, j, k);
  // Totals of totals: facility-type totals of the area-type totals, then of
  // the all-lanes totals, then the all-lanes totals of the area-type totals,
  // which completes the grand total. Sources not yet formed add 0.0.
  for (int k = 1; k <= L; ++k)
    for (int i = 1; i <= F - 1; ++i) x(F, A, k) += x(i, A, k);
  // Here x(F,A,L) still gets 0.0 from the unformed x(i,A,L); the loop below completes it at i=F by
  // adding the x(F,A,k) formed above.
  for (int j = 1; j <= A; ++j)
    for (int i = 1; i <= F - 1; ++i) x(F, j, L) += x(i, j, L);
  for (int i = 1; i <= F; ++i)
    for (int k = 1; k <= L - 1; ++k) x(i, A, L) += x(i, A, k);
}

// Works on summed slots, so it must run after form_totals: it reads the grand link and volume
// totals from the last cell and divides totals, which could not be summed afterwards. A zero
// divisor leaves the target slot as it was.
void derive_measures(StatsBlock& stats) {
  const int ft_cells = stats.ft_cells();
  const int at_cells = stats.at_cells();
  if (ft_cells < 1 || at_cells < 1) return;
  const float g_links = stats.at(ft_cells, at_cells, k_lane_classes, Slot::links);
  const float g_volume = stats.at(ft_cells, at_cells, k_lane_classes, Slot::vol_all);

  for (int k = 1; k <= k_lane_classes; ++k) {
    for (int j = 1; j <= at_cells; ++j) {
      for (int i = 1; i <= ft_cells; ++i) {
        auto v = [&](Slot slot) -> float& { return stats.at(i, j, k, slot); };
        if (g_links != 0.0f) v(Slot::links_pct) = v(Slot::links) / (g_links * 0.01f);
        const float links = v(Slot::links);
        if (links != 0.0f) {
          // links_cnt arrives as the number of counted links and is overwritten with its
          // percentage, so 10 of 40 links gives 25; a second run would rescale it again.
          v(Slot::links_cnt) = v(Slot::links_cnt) * 100.0f / links;
          v(Slot::avg_length) = v(Slot::sys_miles) / links;
          v(Slot::avg_vol) = v(Slot::vol_all) / links;
        }
        if (v(Slot::vmt_cnt) != 0.0f) v(Slot::vmt_ratio) = v(Slot::vmt_vol_cnt) / v(Slot::vmt_cnt);
        if (v(Slot::vht_cnt) != 0.0f) v(Slot::vht_ratio) = v(Slot::vht_vol_cnt) / v(Slot::vht_cnt);
        if (v(Slot::cnt) != 0.0f) v(Slot::vol_ratio) = v(Slot::vol_cnt) / v(Slot::cnt);
        if (g_volume != 0.0f) v(Slot::vol_pct) = (100.0f / g_volume) * v(Slot::vol_all);
        // The factor 60 gives the hourly speed that the lane tables print in mph: 30 miles over a
        // time sum of 40 gives 45.
        if (v(Slot::ff_time_sum) != 0.0f) v(Slot::ff_speed) = v(Slot::ff_miles) / v(Slot::ff_time_sum) * 60.0f;
        // Congested speed is the free-flow mileage over the congested time.
        if (v(Slot::time_sum) != 0.0f) v(Slot::cong_speed) = v(Slot::ff_miles) / v(Slot::time_sum) * 60.0f;
        // Both speeds of this cell are set just above, so this step must follow them; free-flow 60
        // and congested 45 give -25.
        if (v(Slot::ff_speed) != 0.0f)
          v(Slot::speed_change) = (v(Slot::cong_speed) - v(Slot::ff_speed)) / v(Slot::ff_speed) * 100.0f;
        // The v54 speeds divide VMT by VHT directly, with no factor of 60.
        if (v(Slot::vht_ff_v54) != 0.0f) v(Slot::ff_speed_v54) = v(Slot::vmt_v54) / v(Slot::vht_ff_v54);
        if (v(Slot::vht_cong_v54) != 0.0f) v(Slot::cong_speed_v54) = v(Slot::vmt_v54) / v(Slot::vht_cong_v54);
        if (v(Slot::ff_speed_v54) != 0.0f)
          v(Slot::speed_change_v54) =
              (v(Slot::cong_speed_v54) - v(Slot::ff_speed_v54)) / v(Slot::ff_speed_v54) * 100.0f;
      }
    }
  }
}

// An empty list writes only the closing border, with no header, because the loop never runs. Each
// pair column is " +", a 6-wide A node and a 7-wide B node, 15 characters to match the border's
// columns; 19 pairs fill three lines, the last one holding three pairs.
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
    for (std::size_t p = first; p < count && p < first + k_pairs_per_line; ++p)
      line += " +" + int_field(list[p].a_node, 6) + int_field(list[p].b_node, 7);
    report.line(line + " +");
  }
  report.line(border);
}

void write_reports(Report& report, Evaluation& eval, const RunSettings& settings, const std::string& year_alt,
                  const TypeMaps& types) {
  StatsBlock& stats = eval.stats;
  const int ft_cells = stats.ft_cells();
  const int at_cells = stats.at_cells();
  // Every slot from 1 to k_slot_count is totalled before derive_measures reads the grand link and
  // volume totals.
  for (int slot = 1; slot <= k_slot_count; ++slot)
    form_totals(stats.block(static_cast<Slot>(slot)), ft_cells, at_cells, k_lane_classes);
  derive_measures(stats);

  const bool analysis = settings.analysis;
  if (analysis) {
    write_analysis_tables(report, year_alt, types, stats, eval.los_miles, eval.los_percent);
  } else {
    write_no_volume_list(report, eval.no_volume_list);
    for (const LaneTableUse& use : k_lane_tables)
      write_lane_table(report, year_alt, types, text_field(use.title, k_lane_table_title_width),
                     stats.block(use.slot), ft_cells, at_cells, use.whole_numbers, k_lane_table_decimals,
                     use.group_subtotals);
  }

  // The screenline export is handed to the summary only when settings.ascii is set, and it is
  // closed after the system summary, once nothing more is written to it.
  TextOutput* screenline_export = settings.ascii ? &eval.screenline_export : nullptr;
  write_screenline_summary(report, year_alt, types, eval.screenlines, analysis, screenline_export);
  write_system_summary(report, stats, eval.rates, eval.users_cost, eval.maint_cost, eval.accident_cost, analysis);
  if (settings.ascii) eval.screenline_export.close();
}

}  // namespace norax
