/*
 * Checks the report stage from the arithmetic up to the finished file. form_totals fills the total
 * row, the total column and the lane total of a column-major float block. derive_measures turns
 * those sums into speeds, ratios and percentages. write_no_volume_list pages a list of node pairs,
 * and write_reports writes everything after complete_evaluation. The derive tests form totals for
 * every slot before deriving, because total cells are expected to hold ratios of totals. Report
 * text is read back through report_lines or from the report file in a scratch directory and
 * compared line by line.
 */
#include "report/report_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/report.h"
#include "app/run.h"
#include "eval/totals.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::crlf_lines;
using testing::ScratchDir;

using testing::report_lines;

// The lines of a report split at its page headers: the lines before the first
// page, then the lines below each five-line header.
struct Pages {
  std::vector<std::string> before;
  std::vector<std::vector<std::string>> pages;
};

// Each page header is five lines, the first being " \f". The header is dropped, and the lines
// after it start a new page; anything before the first header goes to before. For example, {"a", "
// \f", h, h, h, h, "b"} gives before {"a"} and pages {{"b"}}. A header cut short at the end just
// ends the loop, since n then passes lines.size().
Pages split_pages(const std::vector<std::string>& lines) {
  Pages result;
  std::vector<std::string>* current = &result.before;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (lines[n] == " \f") {
      result.pages.emplace_back();
      current = &result.pages.back();
      // Together with the loop's ++n this steps over exactly the five header lines.
      n += 4;  // the other four header lines
      continue;
    }
    current->push_back(lines[n]);
  }
  return result;
}

// ---------------------------------------------------------------- form_totals

TEST(FormTotalsTest, EveryTotalIsTheSumOfTheInnerCellsItCovers) {
  // F, A and L count facility-type, area-type and lane positions including the last one on each
  // axis, which holds that axis's total. Inner cells are 1..F-1, 1..A-1 and 1..L-1.
  constexpr int F = 3, A = 3, L = 10;
  std::vector<float> block(F * A * L, 0.0f);
  // i varies fastest, then j, then k. So at(2,1,1) is block[1] and at(1,1,2) is block[F*A], which
  // is block[9].
  auto at = [&](int i, int j, int k) -> float& { return block[(i - 1) + F * ((j - 1) + A * (k - 1))]; };
  // Distinct small whole numbers: every sum is exact in any order.
  for (int k = 1; k < L; ++k)
    for (int j = 1; j < A; ++j)
      for (int i = 1; i < F; ++i) at(i, j, k) = static_cast<float>(i + 10 * j + 100 * k);

  form_totals(block.data(), F, A, L);

  // Every cell, total or not, is checked against a brute-force sum in which an index at its
  // maximum matches every inner index on that axis. For (F,1,1) that is the two facility types of
  // area type 1, lane 1: 111 + 112 = 223.
  for (int k = 1; k <= L; ++k)
    for (int j = 1; j <= A; ++j)
      for (int i = 1; i <= F; ++i) {
        int expected = 0;
        for (int kk = 1; kk < L; ++kk)
          for (int jj = 1; jj < A; ++jj)
            for (int ii = 1; ii < F; ++ii)
              if ((i == F || ii == i) && (j == A || jj == j) && (k == L || kk == k)) expected += ii + 10 * jj + 100 * kk;
        EXPECT_EQ(static_cast<float>(expected), at(i, j, k)) << "cell " << i << "," << j << " lane " << k;
      }
}

TEST(FormTotalsTest, GrandTotalAddsTheAreaTypeTotalsOfEachFacilityType) {
  // 2^24 + 1 rounds back to 2^24 in single precision, so the order of the sums
  // shows: the area-type total of FT 2 (1 + 1) is formed before FT 1's 2^24 is
  // added, while the FT total of area type 1 loses its 1.
  constexpr int F = 3, A = 3, L = 10;
  std::vector<float> block(F * A * L, 0.0f);
  auto at = [&](int i, int j, int k) -> float& { return block[(i - 1) + F * ((j - 1) + A * (k - 1))]; };
  at(1, 1, 1) = 16777216.0f;
  at(2, 1, 1) = 1.0f;
  at(2, 2, 1) = 1.0f;

  form_totals(block.data(), F, A, L);

  // The FT total of area type 1 in lane 1 is 2^24 + 1, which rounds back to 2^24. The lane total
  // in lane L inherits the same value.
  EXPECT_EQ(16777216.0f, at(F, 1, 1));
  EXPECT_EQ(16777216.0f, at(F, 1, L));
  // The grand total 2^24 + 2 is exact only if FT 2's area-type total of 2 is added in a single
  // step. Summing the FT totals of each area type instead (2^24, then 1) would leave 2^24.
  EXPECT_EQ(16777218.0f, at(F, A, 1));
  EXPECT_EQ(16777218.0f, at(F, A, L));
}

// ------------------------------------------------------------ derive_measures

// Two facility-type cells and one area-type cell, totals formed.
class DeriveMeasuresTest : public ::testing::Test {
 protected:
  // stats(3, 2) gives facility types 1 and 2 with total row 3, and area type 1 with total column
  // 2. set only ever writes area type 1.
  DeriveMeasuresTest() : stats(3, 2) {}
  void set(int i, Slot slot, float value, int k = 1) { stats.at(i, 1, k, slot) = value; }
  float get(int i, int j, int k, Slot slot) const { return stats.at(i, j, k, slot); }
  // Totals are formed slot by slot before derive_measures runs, so derived slots in total cells
  // can read summed inputs such as the grand link count.
  void derive() {
    for (int slot = 1; slot <= k_slot_count; ++slot)
      form_totals(stats.block(static_cast<Slot>(slot)), 3, 2, k_lane_classes);
    derive_measures(stats);
  }
  StatsBlock stats;
};

// Only one cell is filled, so its area total (column 2) and lane total (lane 10) equal it, and the
// same speeds are expected there. Free-flow speed is 10/20*60 = 30 and congested 10/30*60 = 20, so
// the change is (20 - 30) / 30 * 100, about -33.3. The v54 pair is 50/2 = 25 and 50/3.
TEST_F(DeriveMeasuresTest, SpeedChangeUsesTheSpeedsJustStoredInTheSameCell) {
  set(1, Slot::links, 1.0f);
  set(1, Slot::ff_miles, 10.0f);
  set(1, Slot::ff_time_sum, 20.0f);
  set(1, Slot::time_sum, 30.0f);
  set(1, Slot::vmt_v54, 50.0f);
  set(1, Slot::vht_ff_v54, 2.0f);
  set(1, Slot::vht_cong_v54, 3.0f);
  derive();

  const float ff_speed = 10.0f / 20.0f * 60.0f;
  const float cong_speed = 10.0f / 30.0f * 60.0f;
  const float ff_v54 = 50.0f / 2.0f;
  const float cong_v54 = 50.0f / 3.0f;
  for (int j : {1, 2})
    for (int k : {1, 10}) {
      EXPECT_EQ(ff_speed, get(1, j, k, Slot::ff_speed)) << j << "," << k;
      EXPECT_EQ(cong_speed, get(1, j, k, Slot::cong_speed)) << j << "," << k;
      EXPECT_EQ((cong_speed - ff_speed) / ff_speed * 100.0f, get(1, j, k, Slot::speed_change)) << j << "," << k;
      EXPECT_EQ(ff_v54, get(1, j, k, Slot::ff_speed_v54)) << j << "," << k;
      EXPECT_EQ(cong_v54, get(1, j, k, Slot::cong_speed_v54)) << j << "," << k;
      EXPECT_EQ((cong_v54 - ff_v54) / ff_v54 * 100.0f, get(1, j, k, Slot::speed_change_v54)) << j << "," << k;
    }
}

// With ff_time_sum at 0 the free-flow speed is not divided and stays 0, and so does the percent
// change that divides by it. The congested speed 10/30*60 = 20 is still computed.
TEST_F(DeriveMeasuresTest, FreeFlowSpeedAndChangeStayZeroWithoutFreeFlowTime) {
  set(1, Slot::links, 1.0f);
  set(1, Slot::ff_miles, 10.0f);
  set(1, Slot::time_sum, 30.0f);
  derive();
  EXPECT_EQ(20.0f, get(1, 1, 1, Slot::cong_speed));
  EXPECT_EQ(0.0f, get(1, 1, 1, Slot::ff_speed));
  EXPECT_EQ(0.0f, get(1, 1, 1, Slot::speed_change));
}

// links_cnt is rewritten in place from a count to a percentage: 1 * 100 / 4 = 25.
TEST_F(DeriveMeasuresTest, LinksWithCountsBecomeAPercentageOnlyWhereThereAreLinks) {
  set(1, Slot::links, 4.0f);
  set(1, Slot::links_cnt, 1.0f);
  // A cell with no links keeps its count (the link pass never does this, but
  // the guard is on LINKS alone).
  set(2, Slot::links_cnt, 3.0f);
  derive();
  EXPECT_EQ(25.0f, get(1, 1, 1, Slot::links_cnt));
  EXPECT_EQ(3.0f, get(2, 1, 1, Slot::links_cnt));
  EXPECT_EQ(4.0f * 100.0f / 4.0f, get(3, 2, 10, Slot::links_cnt));  // 4 counted links of 4
}

TEST_F(DeriveMeasuresTest, TotalCellsHoldRatiosOfTotals) {
  // FT 1: ratio 10/20 = 0.5; FT 2: ratio 30/20 = 1.5. The total is 40/40.
  set(1, Slot::links, 1.0f);
  set(1, Slot::vmt_vol_cnt, 10.0f);
  set(1, Slot::vmt_cnt, 20.0f);
  set(1, Slot::vol_all, 300.0f);
  set(1, Slot::sys_miles, 2.0f);
  set(2, Slot::links, 3.0f, 2);
  set(2, Slot::vmt_vol_cnt, 30.0f, 2);
  set(2, Slot::vmt_cnt, 20.0f, 2);
  set(2, Slot::vol_all, 100.0f, 2);
  set(2, Slot::sys_miles, 6.0f, 2);
  derive();

  struct Case {
    int i, j, k;
    Slot slot;
    float expected;
  };
  // links_pct divides by the grand link count 4 in every cell, and vol_pct scales by 100 over the
  // grand volume 400. Cell (1,1,1) therefore gets 25 and 75, and the grand cell 100 for both.
  // avg_vol is 400/4 and avg_length 8/4. Cell (3,2,2), the lane-2 total, holds FT 2's 100 of 400,
  // which is 25.
  const Case cases[] = {
      {1, 1, 1, Slot::vmt_ratio, 0.5f},
      {2, 1, 2, Slot::vmt_ratio, 1.5f},
      {3, 2, 10, Slot::vmt_ratio, 1.0f},
      {3, 2, 10, Slot::avg_vol, 100.0f},
      {3, 2, 10, Slot::avg_length, 2.0f},
      {1, 1, 1, Slot::links_pct, 1.0f / (4.0f * 0.01f)},
      {3, 2, 10, Slot::links_pct, 4.0f / (4.0f * 0.01f)},
      {1, 1, 1, Slot::vol_pct, (100.0f / 400.0f) * 300.0f},
      {3, 2, 10, Slot::vol_pct, 100.0f},
      {3, 2, 2, Slot::vol_pct, 25.0f},
      {3, 2, 10, Slot::vht_ratio, 0.0f},  // no VHT at all: left at 0
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, get(c.i, c.j, c.k, c.slot)) << "cell " << c.i << "," << c.j << " lane " << c.k << " slot "
                                                      << slot_number(c.slot);
}

TEST_F(DeriveMeasuresTest, FormulasKeepTheirOrderOfOperations) {
  // Values chosen so that each formula, evaluated left to right in single
  // precision, differs in its last bit from the same formula in another order.
  set(1, Slot::links, 2.0f);
  set(2, Slot::links, 3.0f);
  set(2, Slot::links_cnt, 1.0f);
  set(1, Slot::vol_all, 5.0f);
  set(2, Slot::vol_all, 4.0f);
  set(1, Slot::ff_miles, 3.0f);
  set(1, Slot::ff_time_sum, 7.0f);
  set(1, Slot::time_sum, 17.0f);
  derive();

  const float links_pct = 2.0f / (5.0f * 0.01f);
  const float links_cnt = 1.0f * 100.0f / 3.0f;
  const float vol_pct = (100.0f / 9.0f) * 5.0f;
  const float ff_speed = 3.0f / 7.0f * 60.0f;
  const float cong_speed = 3.0f / 17.0f * 60.0f;
  const float speed_change = (cong_speed - ff_speed) / ff_speed * 100.0f;
  struct Case {
    const char* what;
    int i;
    Slot slot;
    float expected;
    float other_order;
  };
  // Each case pairs the left-to-right evaluation with a reordering of the same formula. G_links is
  // 2 + 3 = 5 and G_volume is 5 + 4 = 9, both taken from the grand totals.
  const Case cases[] = {
      {"LINKS / (G_links x 0.01)", 1, Slot::links_pct, links_pct, 2.0f * 100.0f / 5.0f},
      {"LINKS_CNT x 100 / LINKS", 2, Slot::links_cnt, links_cnt, 1.0f / 3.0f * 100.0f},
      {"(100 / G_volume) x VOL_ALL", 1, Slot::vol_pct, vol_pct, 5.0f / 9.0f * 100.0f},
      {"FF_MILES / FF_TIME_SUM x 60", 1, Slot::ff_speed, ff_speed, 3.0f * 60.0f / 7.0f},
      {"FF_MILES / TIME_SUM x 60", 1, Slot::cong_speed, cong_speed, 3.0f * 60.0f / 17.0f},
      {"(CONG - FF) / FF x 100", 1, Slot::speed_change, speed_change, (cong_speed - ff_speed) * 100.0f / ff_speed},
  };
  for (const Case& c : cases) {
    // ASSERT ends the test if the chosen values stop separating the two orders, so a passing
    // EXPECT below means the order was really tested.
    ASSERT_NE(c.expected, c.other_order) << c.what << ": the case does not tell the orders apart";
    EXPECT_EQ(c.expected, get(c.i, 1, 1, c.slot)) << c.what;
  }
}

// With every input zero, each derived slot must still read exactly 0. A NaN or infinity from
// dividing by a zero count would fail EXPECT_EQ.
TEST_F(DeriveMeasuresTest, NetworkWithNoLinksLeavesEveryDerivedSlotZero) {
  derive();
  for (int slot = 1; slot <= k_slot_count; ++slot)
    for (int k = 1; k <= 10; ++k)
      for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i)
          EXPECT_EQ(0.0f, get(i, j, k, static_cast<Slot>(slot))) << i << "," << j << "," << k << " slot " << slot;
}

// --------------------------------------------------------- write_no_volume_list

const std::string k_border =
    " +--------------+--------------+--------------+--------------+--------------+--------------+--------------+"
    "--------------+";

// Pair p is (1000 + p, 20000 + p), so a pair moved to the wrong line or page shows in the
// comparison.
std::vector<NodePair> pairs(int count) {
  std::vector<NodePair> list;
  for (int p = 1; p <= count; ++p) list.push_back({1000 + p, 20000 + p});
  return list;
}

// Pairs first..last (from 1) on one line, each " +", A-node in 6 columns,
// B-node in 7, then " +".
std::string pair_line(int first, int last) {
  // Each pair takes 2 + 6 + 7 = 15 characters, so eight pairs plus the closing " +" make 122, the
  // border's width.
  std::string line;
  char buf[32];
  for (int p = first; p <= last; ++p) {
    std::snprintf(buf, sizeof buf, " +%6d%7d", 1000 + p, 20000 + p);
    line += buf;
  }
  return line + " +";
}

// These lines follow each page header of the list: its title, three empty lines and the border.
const std::vector<std::string> k_title_block = {" LINKS WITH NO ASSIGNED VOLUME", "", "", "", k_border};

TEST(WriteNoVolumeListTest, LaysOutEightPairsALineAndTwentyLinesAPage) {
  ASSERT_EQ(122u, k_border.size());
  ASSERT_EQ(122u, pair_line(1, 8).size());
  EXPECT_EQ(" +  1001  20001 +  1002  20002 +", pair_line(1, 2));

  struct Case {
    int count;
    std::vector<std::vector<std::string>> pages;  // lines below each page header
  };
  auto page = [](std::vector<std::string> body) {
    std::vector<std::string> lines = k_title_block;
    lines.insert(lines.end(), body.begin(), body.end());
    return lines;
  };
  std::vector<std::string> twenty_lines;
  for (int line = 0; line < 20; ++line) twenty_lines.push_back(pair_line(8 * line + 1, 8 * line + 8));
  // Eight pairs fill one line. Twenty lines of eight hold 160 pairs, so the 161st opens a second
  // page with its own title block. The closing border follows only the list's last line, not each
  // full page.
  const Case cases[] = {
      {8, {page({pair_line(1, 8), k_border})}},
      {9, {page({pair_line(1, 8), pair_line(9, 9), k_border})}},
      {161, {page(twenty_lines), page({pair_line(161, 161), k_border})}},
  };
  for (const Case& c : cases) {
    Pages out = split_pages(report_lines([&](Report& r) { write_no_volume_list(r, pairs(c.count)); }));
    // The list starts with a page header, so nothing comes before it.
    EXPECT_TRUE(out.before.empty()) << c.count;
    EXPECT_EQ(c.pages, out.pages) << c.count << " pairs";
  }
}

// With no pairs, neither a page header nor a title is written, only the closing border.
TEST(WriteNoVolumeListTest, EmptyListWritesOnlyTheBorder) {
  EXPECT_EQ(std::vector<std::string>{k_border},
            report_lines([](Report& r) { write_no_volume_list(r, {}); }));
}

// -------------------------------------------------------------- write_reports

TEST(WriteReportsTest, ValidationRunWritesTheListAndTheLaneTablesInOrderThenTheSummary) {
  ScratchDir dir;
  std::ostringstream out, err;
  std::istringstream in;
  norax::Run run(RunEnvironment{dir.path(), Console{out, in, err}});
  run.report.create(dir.path());
  run.network_name.year_alt = "95A";
  run.types.ft_rows = 3;
  run.types.at_columns = 2;
  run.eval.stats.resize(3, 2);
  // Two links sit in FT 1, lane 2 and one in FT 2, lane 4, all in area type 1, with no totals
  // formed yet. The grand-total checks after the run (3 links, 100 percent) show
  // complete_evaluation forms totals and derives measures.
  run.eval.stats.at(1, 1, 2, Slot::links) = 2.0f;
  run.eval.stats.at(2, 1, 4, Slot::links) = 1.0f;
  run.eval.no_volume_list = pairs(1);
  run.settings.ascii = true;
  run.eval.screenline_export.create(dir.path() / k_screenline_export_file_name, k_screenline_export_file_name);

  // false selects the validation form; the analysis test passes true.
  complete_evaluation(run.eval, false);
  write_reports(run.report, run.eval, run.settings, run.network_name.year_alt, run.types);
  run.report.close();

  // The screenline export opened above is closed by the time both calls return.
  EXPECT_FALSE(run.eval.screenline_export.is_open());
  EXPECT_EQ(3.0f, run.eval.stats.at(3, 2, 10, Slot::links));
  EXPECT_EQ(100.0f, run.eval.stats.at(3, 2, 10, Slot::links_pct));

  const std::vector<std::string> lines = crlf_lines(dir.read(k_report_file_name));
  std::vector<std::string> titles;
  std::size_t no_volume_line = lines.size();
  // Each lane table's title line starts with the prefix below, and its title text after the prefix
  // is padded to 48 characters.
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (lines[n] == " LINKS WITH NO ASSIGNED VOLUME") no_volume_line = n;
    const std::string prefix = " NORAX -- YEAR/ALT (95A) -- REPORT: ";
    if (lines[n].rfind(prefix, 0) == 0) titles.push_back(lines[n].substr(prefix.size()));
  }
  const char* const expected_titles[] = {
      "TOTAL NUMBER OF LINKS", "LINK PERCENTAGES", "PERCENTAGE OF LINKS WITH COUNTS", "TOTAL SYSTEM MILES",
      "TOTAL LANE MILES", "TOTAL DIRECTIONAL SYSTEM MILES", "AVERAGE LINK LENGTH USING SYSTEM MILES",
      "TOTAL VMT USING VOLUMES ON LINKS WITH COUNTS", "TOTAL VMT USING COUNTS ON LINKS WITH COUNTS",
      "RATIO OF VOLUME OVER COUNT VMT", "TOTAL VHT USING VOLUMES ON LINKS WITH COUNTS",
      "TOTAL VHT USING COUNTS ON LINKS WITH COUNTS", "RATIO OF VOLUME OVER COUNT VHT",
      "TOTAL VOLUME ON ALL LINKS WITH COUNTS", "TOTAL COUNT VOLUME", "RATIO OF VOLUME OVER COUNT VOLUMES",
      "TOTAL VOLUME ON ALL LINKS", "VOLUME PERCENTAGES ON ALL LINKS", "AVERAGE TOTAL VOLUMES ON ALL LINKS",
      "TOTAL VMT FOR ALL LINKS USING VOLUMES", "TOTAL VHT FOR ALL LINKS USING VOLUMES", "ORIGINAL SPEEDS (MPH)",
      "CONGESTED SPEEDS (MPH)", "PERCENT CHANGE IN SPEEDS"};
  ASSERT_EQ(std::size(expected_titles), titles.size());
  for (std::size_t n = 0; n < titles.size(); ++n) {
    std::string expected = expected_titles[n];
    expected.resize(48, ' ');
    EXPECT_EQ(expected, titles[n]) << "table " << n + 1;
  }
  ASSERT_LT(no_volume_line, lines.size());
  // The list title is followed by three empty lines and the border, so the single pair sits five
  // lines below it.
  EXPECT_EQ(pair_line(1, 1), lines[no_volume_line + 5]);

  // The first table's totals line, all area types.
  const std::string links_totals = " Totals" + std::string(10, ' ') + "         0         2         0         1" +
                                   "         0         0         0         0         0         3";
  // The ten 10-wide columns are lanes 1 to 9 and the lane total: lane 2 holds 2 links, lane 4
  // holds 1, and the total is 3.
  EXPECT_NE(std::find(lines.begin(), lines.end(), links_totals), lines.end());

  // The statistics summary page comes last.
  std::size_t summary = 0;
  // The summary heading starts with a form feed in the first character, unlike the " \f" page
  // headers; the last such line is kept.
  for (std::size_t n = 0; n < lines.size(); ++n)
    if (!lines[n].empty() && lines[n][0] == '\f') summary = n;
  EXPECT_GT(summary, no_volume_line);
  // The validation summary ends with the congested-speed line, its value starting at column 35.
  EXPECT_EQ("    TOTAL CONGESTED SPEED (MPH)            0.00", lines.back());
}

TEST(WriteReportsTest, AnalysisRunWritesNeitherTheListNorTheLaneTables) {
  ScratchDir dir;
  std::ostringstream out, err;
  std::istringstream in;
  norax::Run run(RunEnvironment{dir.path(), Console{out, in, err}});
  run.report.create(dir.path());
  run.network_name.year_alt = "95A";
  run.settings.validation = false;
  run.settings.analysis = true;
  run.types.ft_rows = 3;
  run.types.at_columns = 2;
  run.eval.run_type = 2;
  run.eval.stats.resize(3, 2);
  run.eval.no_volume_list = pairs(1);

  // true selects the analysis form. Neither the no-volume list nor the lane tables are written,
  // even though a list is present.
  complete_evaluation(run.eval, true);
  write_reports(run.report, run.eval, run.settings, run.network_name.year_alt, run.types);
  run.report.close();

  const std::vector<std::string> lines = crlf_lines(dir.read(k_report_file_name));
  for (const std::string& line : lines) {
    EXPECT_NE(" LINKS WITH NO ASSIGNED VOLUME", line);
    EXPECT_EQ(std::string::npos, line.find("-- REPORT: TOTAL NUMBER OF LINKS"));
  }
  // The analysis summary ends with the delay line, its value starting at column 45.
  EXPECT_EQ("    TOTAL DELAY DUE TO CONGESTION (VEH-HRS)          0.00", lines.back());
}

}  // namespace
}  // namespace norax
