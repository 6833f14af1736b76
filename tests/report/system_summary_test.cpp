/*
 * Checks the statistics summary page that write_system_summary builds from the grand-total cell of
 * a StatsBlock, in its validation and analysis forms. It also checks the accident cost that
 * accident_cost derives from the accident, injury and fatality totals and Rates. Each expected
 * page is the form-feed heading block followed by label/value lines one empty line apart. The
 * label starts at column 5 and the value at column 35 (validation) or 45 (analysis); whole numbers
 * are 10 wide and decimals 13 wide with two places. The summary prints slot values as stored, so
 * the tests set derived slots such as the ratios directly.
 */
#include "report/system_summary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "input/rates.h"
#include "eval/stats.h"
#include "base/report.h"
#include "eval/totals.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::crlf_lines;
using testing::ScratchDir;

using testing::report_lines;

const std::vector<std::string> k_heading = {
    "\f  ****  *****   ***   *****  *****   ****  *****  *****   ****   ****",
    " *        *    *   *    *      *    *        *      *    *      *",
    "  ***     *    *****    *      *     ***     *      *    *       ***",
    "     *    *    *   *    *      *        *    *      *    *  *",
    " ****     *    *   *    *    *****  ****     *    *****   ****  ****",
    "",
    "",
    "",
};

// A label from column 5, a value from `value_column`, optionally a note from
// column 50.
std::string summary_line(const std::string& label, int value_column, const std::string& value,
                         const std::string& note = "") {
  // resize pads with blanks up to value_column - 1 characters, so the value starts in that column.
  // The note is placed at column 50 the same way.
  std::string line = "    " + label;
  line.resize(static_cast<std::size_t>(value_column - 1), ' ');
  line += value;
  if (!note.empty()) {
    line.resize(49, ' ');
    line += note;
  }
  return line;
}

// whole uses %10ld and decimal %13.2f; for example, 1235 becomes six blanks then 1235.
std::string whole(long v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%10ld", v);
  return buf;
}
std::string decimal(double v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%13.2f", v);
  return buf;
}

// The grand-total cell of a block with one facility type and one area type.
StatsBlock grand_totals(const std::vector<std::pair<Slot, float>>& values) {
  // StatsBlock(2, 2) has one facility type and one area type plus their totals, so (2, 2, 10) is
  // the grand-total cell whose values the summary prints.
  StatsBlock stats(2, 2);
  for (const auto& [slot, value] : values) stats.at(2, 2, 10, slot) = value;
  return stats;
}

// Blocks of lines separated by one empty line each.
std::vector<std::string> spaced(const std::vector<std::string>& lines) {
  // spaced({a, b}) gives {a, "", b}, with no empty line before the first entry or after the last.
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (!out.empty()) out.push_back("");
    out.push_back(line);
  }
  return out;
}

TEST(SystemSummaryTest, ValidationFormLinesAndColumns) {
  // These values pin the rounding: 1234.5 prints as 1235, 30.4 as 30, and -0.7 as 0 rather than
  // -1. Accidents and delay are set but do not appear in the validation form.
  const StatsBlock stats = grand_totals({
      {Slot::links, 1234.5f},      {Slot::sys_miles, 12.345f},  {Slot::lane_miles, 40.0f},
      {Slot::dir_miles, 20.5f},    {Slot::vmt_vol_cnt, 1500.0f}, {Slot::vmt_cnt, 1200.0f},
      {Slot::vmt_ratio, 1.25f},    {Slot::vht_vol_cnt, 30.4f},  {Slot::vht_cnt, -0.7f},
      {Slot::vht_ratio, 0.5f},     {Slot::vol_all, 99999.0f},   {Slot::avg_vol, 81.0f},
      {Slot::vmt_all, 2000.0f},    {Slot::vht_all, 50.0f},      {Slot::ff_speed, 45.5f},
      {Slot::cong_speed, 38.25f},  {Slot::accidents, 9.0f},     {Slot::delay, 7.0f},
  });
  // 5, 6 and -1 go to the users, maintenance and accident cost lines of the analysis form, which
  // this validation page leaves out.
  const auto lines = report_lines([&](Report& r) { write_system_summary(r, stats, 5.0f, 6.0f, -1.0f, false); });

  const std::string note = "(LINKS WITH COUNTS)";
  std::vector<std::string> expected = k_heading;
  // The validation form adds two empty lines after the heading; the analysis form does not.
  expected.push_back("");
  expected.push_back("");
  const std::vector<std::string> body = spaced({
      summary_line("TOTAL NUMBER OF LINKS", 35, whole(1235)),
      summary_line("TOTAL SYSTEM MILES", 35, decimal(12.35)),
      summary_line("TOTAL LANE MILES", 35, decimal(40.0)),
      summary_line("TOTAL DIRECTIONAL MILES", 35, decimal(20.5)),
      summary_line("TOTAL VMT USING VOLUMES", 35, whole(1500), note),
      summary_line("TOTAL VMT USING COUNTS", 35, whole(1200), note),
      summary_line("TOTAL VMT V/C", 35, decimal(1.25), note),
      summary_line("TOTAL VHT USING VOLUMES", 35, whole(30), note),
      summary_line("TOTAL VHT USING COUNTS", 35, whole(0), note),
      summary_line("TOTAL VHT V/C", 35, decimal(0.5), note),
      summary_line("TOTAL VOLUMES ALL LINKS", 35, whole(99999)),
      summary_line("AVERAGE TOTAL VOLUME", 35, decimal(81.0)),
      summary_line("TOTAL VMT ALL LINKS", 35, whole(2000)),
      summary_line("TOTAL VHT ALL LINKS", 35, whole(50)),
      summary_line("TOTAL ORIGINAL SPEED (MPH)", 35, decimal(45.5)),
      summary_line("TOTAL CONGESTED SPEED (MPH)", 35, decimal(38.25)),
  });
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(expected, lines);
  // Column checks on two lines spelled out.
  EXPECT_EQ("    TOTAL NUMBER OF LINKS               1235", lines[10]);
  EXPECT_EQ("    TOTAL VMT V/C                          1.25  (LINKS WITH COUNTS)", lines[22]);
}

TEST(SystemSummaryTest, AnalysisFormLinesAndAccidentCost) {
  // Only the grand cell is set and nothing is derived, so the VMT and VHT ratios print 0.00 even
  // though 900 over 800 is not zero.
  const StatsBlock stats = grand_totals({
      {Slot::links, 10.0f},         {Slot::sys_miles, 5.0f},          {Slot::vmt_cnt, 800.0f},
      {Slot::vht_cnt, 16.0f},       {Slot::vmt_vol_cnt, 900.0f},      {Slot::accidents, 2.5f},
      {Slot::injuries, 1.25f},      {Slot::fatalities, 0.5f},         {Slot::co, 12.5f},
      {Slot::hc, 3.4f},       {Slot::nox, 7.0f},          {Slot::fuel_gals, 100.0f},
      {Slot::new_lane_miles, 2.0f}, {Slot::const_cost, 3000.0f},      {Slot::delay, 4.125f},
  });
  Rates rates;
  // Entry 0 is 0, and the expected cost uses entries 1 to 3 for accidents, injuries and
  // fatalities: 2500 + 62500 + 1000000.
  rates.accident_costs = {0.0f, 1000.0f, 50000.0f, 2000000.0f};
  const float expected_cost = 1000.0f * 2.5f + 50000.0f * 1.25f + 2000000.0f * 0.5f;  // 1065000
  const float cost = accident_cost(stats, rates);
  EXPECT_EQ(expected_cost, cost);
  const auto lines = report_lines([&](Report& r) { write_system_summary(r, stats, 123456.7f, 89.0f, cost, true); });

  std::vector<std::string> expected = k_heading;
  // Analysis labels name capacity instead of counts and carry no note. CO 12.5 prints as 13, HC
  // 3.4 as 3 and users cost 123456.7 as 123457, and delay 4.125 is expected as 4.13.
  const std::vector<std::string> body = spaced({
      summary_line("TOTAL NUMBER OF LINKS", 45, whole(10)),
      summary_line("TOTAL SYSTEM MILES", 45, decimal(5.0)),
      summary_line("TOTAL LANE MILES", 45, decimal(0.0)),
      summary_line("TOTAL DIRECTIONAL MILES", 45, decimal(0.0)),
      summary_line("TOTAL VMT USING VOLUMES", 45, whole(900)),
      summary_line("TOTAL VMT USING CAPACITY", 45, whole(800)),
      summary_line("TOTAL VMT V/C", 45, decimal(0.0)),
      summary_line("TOTAL VHT USING VOLUMES", 45, whole(0)),
      summary_line("TOTAL VHT USING CAPACITY", 45, whole(16)),
      summary_line("TOTAL VHT V/C", 45, decimal(0.0)),
      summary_line("TOTAL VOLUMES ALL LINKS", 45, whole(0)),
      summary_line("AVERAGE TOTAL VOLUME", 45, decimal(0.0)),
      summary_line("TOTAL VMT ALL LINKS", 45, whole(0)),
      summary_line("TOTAL VHT ALL LINKS", 45, whole(0)),
      summary_line("TOTAL ORIGINAL SPEED (MPH)", 45, decimal(0.0)),
      summary_line("TOTAL CONGESTED SPEED (MPH)", 45, decimal(0.0)),
      summary_line("TOTAL ACCIDENTS", 45, decimal(2.5)),
      summary_line("TOTAL INJURIES", 45, decimal(1.25)),
      summary_line("TOTAL FATALITIES", 45, decimal(0.5)),
      summary_line("TOTAL CO EMISSIONS (KILOGRAMS)", 45, whole(13)),
      summary_line("TOTAL HC EMISSIONS (KILOGRAMS)", 45, whole(3)),
      summary_line("TOTAL NO EMISSIONS (KILOGRAMS)", 45, whole(7)),
      summary_line("TOTAL FUEL USE", 45, whole(100)),
      summary_line("TOTAL NEW LANE MILEAGE", 45, whole(2)),
      summary_line("TOTAL CONSTRUCTION COST (X $1000)", 45, whole(3000)),
      summary_line("TOTAL ACCIDENT COST (DOLLARS)", 45, whole(1065000)),
      summary_line("TOTAL USERS COST (DOLLARS)", 45, whole(123457)),
      summary_line("TOTAL MAINTENANCE COST (DOLLARS)", 45, whole(89)),
      summary_line("TOTAL DELAY DUE TO CONGESTION (VEH-HRS)", 45, decimal(4.13)),
  });
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(expected, lines);
  // With an 8-line heading and no extra empty lines, item n sits at index 8 + 2n; the accident
  // cost is item 25, at 58.
  EXPECT_EQ("    TOTAL ACCIDENT COST (DOLLARS)              1065000", lines[58]);
}

TEST(SystemSummaryTest, AccidentCostIsZeroWithZeroRates) {
  const StatsBlock stats = grand_totals({{Slot::accidents, 40.0f}, {Slot::injuries, 5.0f}, {Slot::fatalities, 1.0f}});
  // A default Rates gives a cost of 0 even with nonzero accident, injury and fatality totals.
  Rates rates;
  const float cost = accident_cost(stats, rates);
  EXPECT_EQ(0.0f, cost);
  const auto lines = report_lines([&](Report& r) { write_system_summary(r, stats, 0.0f, 0.0f, cost, true); });
  EXPECT_EQ("    TOTAL ACCIDENT COST (DOLLARS)                    0", lines[58]);
}

}  // namespace
}  // namespace norax
