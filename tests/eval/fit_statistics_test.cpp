// The fit statistics against figures worked out by hand for a few links.
#include "eval/fit_statistics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "eval/screenlines.h"
#include "base/text_file.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

EvaluatedLink counted(float volume, float count, int ft_cell = 1, int at_cell = 1) {
  EvaluatedLink link;
  link.volume = volume;
  link.count = count;
  link.ft_cell = ft_cell;
  link.at_cell = at_cell;
  return link;
}

// Counts 1000..4000 with differences +100, -100, +200, -200:
//   sum of squares 100000, n - 1 = 3: RMSE = sqrt(100000 / 3) = 182.5742
//   mean count 2500: %RMSE = 7.30297
//   centred sums: Scc = 5.0e6, Svv = 4.5e6, Svc = 4.7e6
//   R^2 = 4.7^2 / (5.0 * 4.5) = 0.981778, slope 0.94, intercept 150
// Hourly at 10 %: GEH(110, 100) = sqrt(200 / 210) and so on, all below 5.
TEST(FitStatistics, HandWorkedSet) {
  FitAccumulator fit;
  const double pairs[][2] = {{1100, 1000}, {1900, 2000}, {3200, 3000}, {3800, 4000}};
  for (const auto& p : pairs) fit.add(p[0], p[1], geh(p[0], p[1], 10.0));
  FitSummary s = fit.summary();
  EXPECT_EQ(4, s.counts);
  EXPECT_DOUBLE_EQ(10000.0, s.total_volume);
  EXPECT_DOUBLE_EQ(10000.0, s.total_count);
  EXPECT_NEAR(1.0, *s.volume_over_count, 1e-12);
  EXPECT_NEAR(0.0, *s.percent_difference, 1e-12);
  EXPECT_NEAR(182.574186, *s.rmse, 1e-6);
  EXPECT_NEAR(7.302967, *s.percent_rmse, 1e-6);
  EXPECT_NEAR(22.09 / 22.5, *s.r_squared, 1e-9);
  EXPECT_NEAR(0.94, *s.slope, 1e-9);
  EXPECT_NEAR(150.0, *s.intercept, 1e-6);
  EXPECT_DOUBLE_EQ(100.0, *s.geh_below_5_share);
}

TEST(FitStatistics, SmallSetsLeaveUndefinedFiguresOpen) {
  FitAccumulator none;
  FitSummary empty = none.summary();
  EXPECT_EQ(0, empty.counts);
  EXPECT_FALSE(empty.volume_over_count);
  EXPECT_FALSE(empty.geh_below_5_share);

  FitAccumulator one;
  one.add(120, 100, geh(120, 100, 10));
  FitSummary single = one.summary();
  EXPECT_NEAR(1.2, *single.volume_over_count, 1e-12);
  EXPECT_NEAR(20.0, *single.percent_difference, 1e-12);
  EXPECT_FALSE(single.rmse) << "RMSE divides by n - 1";
  EXPECT_FALSE(single.r_squared);

  // Equal counts: no line can be fitted.
  FitAccumulator flat;
  flat.add(90, 100, 0.0);
  flat.add(110, 100, 0.0);
  EXPECT_FALSE(flat.summary().slope);
  EXPECT_NEAR(std::sqrt(200.0), *flat.summary().rmse, 1e-9);
}

TEST(FitStatistics, Geh) {
  struct Case {
    double volume, count, percent, expected;
  };
  const Case cases[] = {
      {1100, 1000, 10, std::sqrt(2.0 * 100 / 210)},  // hourly 110 and 100
      {3000, 1000, 10, std::sqrt(200.0)},            // 300 and 100: 2 * 40000 / 400
      {150, 100, 100, std::sqrt(20.0)},              // taken as hourly
      {1000, 1000, 10, 0.0},
      {0, 0, 10, 0.0},
      {0, 500, 10, std::sqrt(100.0)},                // 2 * 2500 / 50
  };
  for (const Case& c : cases)
    EXPECT_NEAR(c.expected, geh(c.volume, c.count, c.percent), 1e-9) << c.volume << " " << c.count << " " << c.percent;
}

TEST(FitStatistics, StratifiesByRowColumnGroupAndScreenline) {
  FitTargets targets = default_fit_targets();
  std::vector<EvaluatedLink> links = {
      counted(4000, 4999, 1, 1),    // first volume group
      counted(6000, 5000, 1, 2),    // 5000-9999
      counted(70000, 60000, 2, 2),  // the open top group
      counted(500, 0, 2, 1),        // no count: passed over
      counted(900, 1000, 3, 1),     // row 3 is the total row of a 3-row grid: system only
  };
  ScreenlineTables screenlines;
  screenlines.clear();
  screenlines.sl_vol[4] = 11000.0f;
  screenlines.sl_ref[4] = 10000.0f;
  screenlines.sl_vol[99] = 5.0f;
  screenlines.sl_ref[99] = 5.0f;
  FitReport report = compute_fit(links, 3, 3, screenlines, targets, 10.0);

  EXPECT_EQ(4, report.system.counts);
  ASSERT_EQ(2u, report.by_ft_row.size());
  EXPECT_EQ(2, report.by_ft_row[0].counts);
  EXPECT_EQ(1, report.by_ft_row[1].counts);
  ASSERT_EQ(2u, report.by_at_column.size());
  EXPECT_EQ(2, report.by_at_column[0].counts);
  EXPECT_EQ(2, report.by_at_column[1].counts);
  ASSERT_EQ(targets.groups.size(), report.by_group.size());
  EXPECT_EQ(2, report.by_group[0].fit.counts);
  EXPECT_EQ("0-4999", report.by_group[0].label);
  EXPECT_EQ(1, report.by_group[1].fit.counts);
  EXPECT_EQ("5000-9999", report.by_group[1].label);
  EXPECT_EQ(1, report.by_group.back().fit.counts);
  EXPECT_EQ("60000+", report.by_group.back().label);

  ASSERT_EQ(1u, report.screenlines.size()) << "screenline 99 is the single-link list";
  EXPECT_EQ(4, report.screenlines[0].screenline);
  EXPECT_NEAR(10.0, report.screenlines[0].deviation, 1e-9);
  EXPECT_DOUBLE_EQ(35.0, report.screenlines[0].max_deviation);  // a point of the default curve
  EXPECT_TRUE(report.screenlines[0].within());
}

TEST(FitStatistics, TargetsFromTheFile) {
  TextFile file = TextFile::from_text(
      "* agency targets\n"
      "RNG          0     60.0\n"
      "RNG      10000     30.0\n"
      "VCB          2      0.95      1.05\n"
      "VCB          0      0.85      1.15\n"
      "MDD       1000     50.0\n"
      "MDD      11000     30.0\n"
      "\n",
      "NXTARGET.SYN");
  FitTargets targets = read_fit_targets(file);
  ASSERT_EQ(2u, targets.groups.size());
  EXPECT_EQ(0u, targets.group_of(9999));
  EXPECT_EQ(1u, targets.group_of(10000));
  EXPECT_DOUBLE_EQ(30.0, targets.groups[1].rmse_target);
  EXPECT_NEAR(0.95, targets.band_for(2).low, 1e-6);
  EXPECT_NEAR(1.15, targets.band_for(7).high, 1e-6) << "rows without a band of their own take row 0's";
  // The curve runs straight between its points and level beyond them.
  EXPECT_DOUBLE_EQ(50.0, targets.max_deviation(10));
  EXPECT_DOUBLE_EQ(40.0, targets.max_deviation(6000));
  EXPECT_DOUBLE_EQ(30.0, targets.max_deviation(1e6));
  EXPECT_DOUBLE_EQ(85.0, targets.geh_share_target) << "no GEH record: the default";
}

TEST(FitStatistics, TargetFileErrors) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"RNG      10000     30.0\nRNG       5000     40.0\n", "NXTARGET.SYN: line 2: volume groups must ascend"},
      {"XYZ          1\n", "NXTARGET.SYN: line 1: unknown record kind \"XYZ\" (RNG, VCB, MDD or GEH)"},
  };
  for (const Case& c : cases) {
    std::string message = testing::file_error_of([&] {
      TextFile file = TextFile::from_text(c.text, "NXTARGET.SYN");
      read_fit_targets(file);
    });
    EXPECT_EQ(c.message, message) << c.text;
  }
}

}  // namespace
}  // namespace norax
