#include "report/report_driver.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "report/analysis_tables.h"
#include "report/fields.h"
#include "report/lane_tables.h"
#include "report/screenline_pages.h"
#include "report/system_summary.h"
#include "run/run.h"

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
    {"TOTAL NUMBER OF LINKS", Slot::LINKS, true, true},
    {"LINK PERCENTAGES", Slot::LINKS_PCT, false, true},
    {"PERCENTAGE OF LINKS WITH COUNTS", Slot::LINKS_CNT, false, false},
    {"TOTAL SYSTEM MILES", Slot::SYS_MILES, false, true},
    {"TOTAL LANE MILES", Slot::LANE_MILES, false, true},
    {"TOTAL DIRECTIONAL SYSTEM MILES", Slot::DIR_MILES, false, true},
    {"AVERAGE LINK LENGTH USING SYSTEM MILES", Slot::AVG_LENGTH, false, false},
    {"TOTAL VMT USING VOLUMES ON LINKS WITH COUNTS", Slot::VMT_VOL_CNT, true, true},
    {"TOTAL VMT USING COUNTS ON LINKS WITH COUNTS", Slot::VMT_CNT, true, true},
    {"RATIO OF VOLUME OVER COUNT VMT", Slot::VMT_RATIO, false, false},
    {"TOTAL VHT USING VOLUMES ON LINKS WITH COUNTS", Slot::VHT_VOL_CNT, true, true},
    {"TOTAL VHT USING COUNTS ON LINKS WITH COUNTS", Slot::VHT_CNT, true, true},
    {"RATIO OF VOLUME OVER COUNT VHT", Slot::VHT_RATIO, false, false},
    {"TOTAL VOLUME ON ALL LINKS WITH COUNTS", Slot::VOL_CNT, true, true},
    {"TOTAL COUNT VOLUME", Slot::CNT, true, true},
    {"RATIO OF VOLUME OVER COUNT VOLUMES", Slot::VOL_RATIO, false, false},
    {"TOTAL VOLUME ON ALL LINKS", Slot::VOL_ALL, true, true},
    {"VOLUME PERCENTAGES ON ALL LINKS", Slot::VOL_PCT, false, true},
    {"AVERAGE TOTAL VOLUMES ON ALL LINKS", Slot::AVG_VOL, false, false},
    {"TOTAL VMT FOR ALL LINKS USING VOLUMES", Slot::VMT_ALL, true, true},
    {"TOTAL VHT FOR ALL LINKS USING VOLUMES", Slot::VHT_ALL, true, true},
    {"ORIGINAL SPEEDS (MPH)", Slot::FF_SPEED, false, false},
    {"CONGESTED SPEEDS (MPH)", Slot::CONG_SPEED, false, false},
    {"PERCENT CHANGE IN SPEEDS", Slot::SPEED_CHANGE, false, false},
};
constexpr int k_lane_table_decimals = 2;
constexpr int k_lane_table_title_width = 49;

}  // namespace

void FormTotals(float* block, int F, int A, int L) {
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
  for (int j = 1; j <= A; ++j)
    for (int i = 1; i <= F - 1; ++i) x(F, j, L) += x(i, j, L);
  for (int i = 1; i <= F; ++i)
    for (int k = 1; k <= L - 1; ++k) x(i, A, L) += x(i, A, k);
}

void DeriveMeasures(StatsBlock& stats) {
  const int ft_cells = stats.ft_cells();
  const int at_cells = stats.at_cells();
  if (ft_cells < 1 || at_cells < 1) return;
  const float g_links = stats.at(ft_cells, at_cells, k_lane_classes, Slot::LINKS);
  const float g_volume = stats.at(ft_cells, at_cells, k_lane_classes, Slot::VOL_ALL);

  for (int k = 1; k <= k_lane_classes; ++k) {
    for (int j = 1; j <= at_cells; ++j) {
      for (int i = 1; i <= ft_cells; ++i) {
        auto v = [&](Slot slot) -> float& { return stats.at(i, j, k, slot); };
        if (g_links != 0.0f) v(Slot::LINKS_PCT) = v(Slot::LINKS) / (g_links * 0.01f);
        const float links = v(Slot::LINKS);
        if (links != 0.0f) {
          v(Slot::LINKS_CNT) = v(Slot::LINKS_CNT) * 100.0f / links;
          v(Slot::AVG_LENGTH) = v(Slot::SYS_MILES) / links;
          v(Slot::AVG_VOL) = v(Slot::VOL_ALL) / links;
        }
        if (v(Slot::VMT_CNT) != 0.0f) v(Slot::VMT_RATIO) = v(Slot::VMT_VOL_CNT) / v(Slot::VMT_CNT);
        if (v(Slot::VHT_CNT) != 0.0f) v(Slot::VHT_RATIO) = v(Slot::VHT_VOL_CNT) / v(Slot::VHT_CNT);
        if (v(Slot::CNT) != 0.0f) v(Slot::VOL_RATIO) = v(Slot::VOL_CNT) / v(Slot::CNT);
        if (g_volume != 0.0f) v(Slot::VOL_PCT) = (100.0f / g_volume) * v(Slot::VOL_ALL);
        if (v(Slot::FF_TIME_SUM) != 0.0f) v(Slot::FF_SPEED) = v(Slot::FF_MILES) / v(Slot::FF_TIME_SUM) * 60.0f;
        // Congested speed is the free-flow mileage over the congested time.
        if (v(Slot::TIME_SUM) != 0.0f) v(Slot::CONG_SPEED) = v(Slot::FF_MILES) / v(Slot::TIME_SUM) * 60.0f;
        if (v(Slot::FF_SPEED) != 0.0f)
          v(Slot::SPEED_CHANGE) = (v(Slot::CONG_SPEED) - v(Slot::FF_SPEED)) / v(Slot::FF_SPEED) * 100.0f;
        if (v(Slot::VHT_FF_V54) != 0.0f) v(Slot::FF_SPEED_V54) = v(Slot::VMT_V54) / v(Slot::VHT_FF_V54);
        if (v(Slot::VHT_CONG_V54) != 0.0f) v(Slot::CONG_SPEED_V54) = v(Slot::VMT_V54) / v(Slot::VHT_CONG_V54);
        if (v(Slot::FF_SPEED_V54) != 0.0f)
          v(Slot::SPEED_CHANGE_V54) =
              (v(Slot::CONG_SPEED_V54) - v(Slot::FF_SPEED_V54)) / v(Slot::FF_SPEED_V54) * 100.0f;
      }
    }
  }
}

void WriteNoVolumeList(Report& report, const std::vector<NodePair>& list) {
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

void WriteReports(Run& run) {
  Evaluation& eval = run.eval;
  StatsBlock& stats = eval.STATS;
  const int ft_cells = stats.ft_cells();
  const int at_cells = stats.at_cells();
  for (int slot = 1; slot <= k_slot_count; ++slot)
    FormTotals(stats.block(static_cast<Slot>(slot)), ft_cells, at_cells, k_lane_classes);
  DeriveMeasures(stats);

  const bool analysis = run.settings.analysis;
  const std::string& year_alt = run.network_name.year_alt;
  if (analysis) {
    WriteAnalysisTables(run.report, year_alt, run.types, stats, eval.LOS_MILES, eval.LOS_PERCENT);
  } else {
    WriteNoVolumeList(run.report, eval.NOVOL_LIST);
    for (const LaneTableUse& use : k_lane_tables)
      WriteLaneTable(run.report, year_alt, run.types, text_field(use.title, k_lane_table_title_width),
                     stats.block(use.slot), ft_cells, at_cells, use.whole_numbers, k_lane_table_decimals,
                     use.group_subtotals);
  }

  TextOutput* screenline_export = run.settings.ascii ? &eval.screenline_export : nullptr;
  WriteScreenlineSummary(run.report, year_alt, run.types, eval.screenlines, analysis, screenline_export);
  WriteSystemSummary(run.report, stats, eval.rates, eval.USERS_COST, eval.MAINT_COST, eval.ACCIDENT_COST, analysis);
  if (run.settings.ascii) eval.screenline_export.close();
}

}  // namespace norax
