// The fit statistics against figures worked out by hand for a few links.
#include "eval/fit_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "eval/screenlines.h"

namespace norax {
namespace {

EvaluatedLink counted(float volume, float count, int ft_code = 1, int at_code = 1, int screenline = 0) {
  EvaluatedLink link;
  link.volume = volume;
  link.count = count;
  link.ft_code = ft_code;
  link.at_code = at_code;
  link.screenline = screenline;
  form_link_figures(link, 10.0);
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

TEST(FitStatistics, StratifiesByCodeGroupAndScreenline) {
  FitTargets targets = default_fit_targets();
  std::vector<EvaluatedLink> links = {
      counted(4000, 4999, 1, 1, 4),   // first volume group
      counted(6000, 5000, 1, 2, 4),   // 5000-9999
      counted(70000, 60000, 11, 2),   // the open top group
      counted(500, 0, 11, 1, 5),      // no count: crosses screenline 5, which has no counts
      counted(900, 1000, 30, 1, 99),  // screenline 99 is the single-link list
  };
  ScreenlineTables screenlines;
  screenlines.clear();
  // The fit takes the screenline totals summed in double precision.
  screenlines.exact_vol[4] = 10000.0;
  screenlines.exact_ref[4] = 9999.0;
  screenlines.exact_vol[99] = 5.0;
  screenlines.exact_ref[99] = 5.0;
  FitCollector collector(targets);
  for (const EvaluatedLink& link : links) collector.add(link);
  FitReport report = collector.report(screenlines);

  EXPECT_EQ(4, report.system.counts);
  ASSERT_EQ(3u, report.by_ft_code.size());
  EXPECT_EQ(1, report.by_ft_code[0].code);
  EXPECT_EQ(2, report.by_ft_code[0].fit.counts);
  EXPECT_EQ(11, report.by_ft_code[1].code);
  EXPECT_EQ(1, report.by_ft_code[1].fit.counts);
  EXPECT_EQ(30, report.by_ft_code[2].code);
  ASSERT_EQ(2u, report.by_at_code.size());
  EXPECT_EQ(2, report.by_at_code[0].fit.counts);
  EXPECT_EQ(2, report.by_at_code[1].fit.counts);
  ASSERT_EQ(targets.groups.size(), report.by_group.size());
  EXPECT_EQ(2, report.by_group[0].fit.counts);
  EXPECT_EQ("0-4999", report.by_group[0].label);
  EXPECT_EQ(1, report.by_group[1].fit.counts);
  EXPECT_EQ("5000-9999", report.by_group[1].label);
  EXPECT_EQ(1, report.by_group.back().fit.counts);
  EXPECT_EQ("60000+", report.by_group.back().label);

  ASSERT_EQ(2u, report.screenlines.size()) << "screenline 99 is the single-link list";
  const ScreenlineFit& four = report.screenlines[0];
  EXPECT_EQ(4, four.screenline);
  EXPECT_EQ(2, four.counted_crossings);
  EXPECT_NEAR(1.0 / 9999.0 * 100.0, *four.deviation, 1e-9);
  EXPECT_NEAR(35.0, four.max_deviation, 1e-2);
  EXPECT_TRUE(four.within());
  const ScreenlineFit& five = report.screenlines[1];
  EXPECT_EQ(5, five.screenline);
  EXPECT_EQ(1, five.crossings);
  EXPECT_EQ(0, five.counted_crossings);
  EXPECT_FALSE(five.deviation) << "a screenline without counts has no deviation";
  EXPECT_FALSE(five.within());

  EXPECT_EQ(4, report.geh_bins[0] + report.geh_bins[1] + report.geh_bins[2] + report.geh_bins[3] +
                   report.geh_bins[4] + report.geh_bins[5] + report.geh_bins[6] + report.geh_bins[7] +
                   report.geh_bins[8] + report.geh_bins[9] + report.geh_bins[10]);
  EXPECT_FALSE(report.scatter_sampled);
  EXPECT_EQ(4u, report.scatter.size());
  ASSERT_EQ(4u, report.largest.size());
  EXPECT_DOUBLE_EQ(60000.0, report.largest[0].count) << "largest difference first";
  EXPECT_DOUBLE_EQ(5000.0, report.largest[1].count);
}

// 200 counts clustered about 500,000 (a spread of 60) and volumes near three
// times them in quarters (as group factors make them): sums of squares lose
// the slope's digits to cancellation (the square of the sum of counts, 1e16,
// is past the 53 bits of a double). The test forms the exact least-squares
// figures from integer sums of four times the volumes, so slope and intercept
// must agree to 1e-9.
TEST(FitStatistics, ClusteredCountsGiveTheLeastSquaresLine) {
  FitAccumulator fit;
  // Every sum and product below stays under 2^62.
  std::int64_t n = 0, sc = 0, sv = 0, scc = 0, svc = 0, svv = 0;  // v: four times the volume
  for (int i = 0; i < 200; ++i) {
    const std::int64_t c = 500017 + (i * 37) % 61 - 30;
    const std::int64_t v = 4 * (3 * c - 1000000 + (i * 53) % 97 - 48) + i % 4;
    fit.add(static_cast<double>(v) / 4.0, static_cast<double>(c), 0.0);
    n += 1;
    sc += c;
    sv += v;
    scc += c * c;
    svc += v * c;
    svv += v * v;
  }
  // n Sxy - Sx Sy, exact in 64 bits.
  const std::int64_t cc = n * scc - sc * sc, vc = n * svc - sv * sc, vv = n * svv - sv * sv;
  const long double slope = static_cast<long double>(vc) / static_cast<long double>(cc) / 4.0L;
  const long double intercept = (static_cast<long double>(sv) / 4.0L - slope * static_cast<long double>(sc)) /
                                static_cast<long double>(n);
  const long double r_squared = static_cast<long double>(vc) / static_cast<long double>(cc) *
                                (static_cast<long double>(vc) / static_cast<long double>(vv));
  const FitSummary s = fit.summary();
  ASSERT_TRUE(s.slope && s.intercept && s.r_squared);
  EXPECT_NEAR(static_cast<double>(slope), *s.slope, 1e-9);
  EXPECT_NEAR(static_cast<double>(intercept), *s.intercept, 1e-9 * std::fabs(static_cast<double>(intercept)));
  EXPECT_NEAR(static_cast<double>(r_squared), *s.r_squared, 1e-9);
}

// Points on one line have R^2 of exactly 1 in theory; rounding must never
// carry it above 1 (the scatter plot's "R^2 = 1.0000" would read 1.0001).
TEST(FitStatistics, RSquaredNeverExceedsOne) {
  for (double base : {1.0, 3.0, 777.0, 123457.0, 500001.0, 9999991.0})
    for (double slope : {0.1, 1.0 / 3.0, 0.7, 1.1, 2.9977, 7.0}) {
      FitAccumulator fit;
      for (double step : {0.0, 13.0, 29.0}) fit.add(slope * (base + step) + 0.3, base + step, 0.0);
      const FitSummary s = fit.summary();
      ASSERT_TRUE(s.r_squared);
      EXPECT_LE(*s.r_squared, 1.0) << base << " " << slope;
      EXPECT_NEAR(1.0, *s.r_squared, 1e-9) << base << " " << slope;
      EXPECT_NEAR(slope, *s.slope, 1e-9 * slope) << base;
    }
}

// Beyond the plot's limit the collector keeps a sample of fixed size, the same
// on every run, and the largest differences whatever their position.
TEST(FitStatistics, LargeSetsKeepASampleAndTheLargestDifferences) {
  const int n = static_cast<int>(k_scatter_points) * 3;
  auto run = [&] {
    FitCollector collector(default_fit_targets());
    for (int r = 0; r < n; ++r) collector.add(counted(1000.0f, 1000.0f + static_cast<float>(r)));
    ScreenlineTables none;
    none.clear();
    return collector.report(none);
  };
  FitReport first = run();
  FitReport second = run();
  EXPECT_TRUE(first.scatter_sampled);
  ASSERT_EQ(k_scatter_points, first.scatter.size());
  for (std::size_t p = 0; p < first.scatter.size(); ++p) EXPECT_EQ(first.scatter[p].count, second.scatter[p].count);
  EXPECT_LT(first.scatter.front().count, 1000.0 + n / 100) << "the sample spreads over the whole file";
  EXPECT_GT(first.scatter.back().count, 1000.0 + n - n / 100);
  ASSERT_EQ(k_largest_differences, first.largest.size());
  EXPECT_DOUBLE_EQ(1000.0 + n - 1, first.largest[0].count);
}

}  // namespace
}  // namespace norax
