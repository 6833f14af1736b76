// The fit statistics against figures worked out by hand for a few links.
#include "eval/fit_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "eval/screenlines.h"
#include "base/text_file.h"
#include "support/scratch_run.h"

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

TEST(FitStatistics, TargetsFromTheFile) {
  TextFile file = TextFile::from_text(
      "* agency targets\n"
      "RNG       5000     60.0\n"
      "RNG      10000     30.0\n"
      "VCB         11      0.95      1.05\n"
      "VCB          0      0.85      1.15\n"
      "MDD       1000     50.0\n"
      "MDD      11000     30.0\n"
      "\n",
      "NXTARGET.SYN");
  FitTargets targets = read_fit_targets(file);
  ASSERT_EQ(2u, targets.groups.size());
  EXPECT_EQ(0u, targets.group_of(0)) << "the first group starts at 0 whatever its bound";
  EXPECT_EQ(0u, targets.group_of(9999));
  EXPECT_EQ(1u, targets.group_of(10000));
  EXPECT_EQ("0-9999", targets.group_label(0));
  EXPECT_EQ("10000+", targets.group_label(1));
  EXPECT_DOUBLE_EQ(30.0, targets.groups[1].rmse_target);
  EXPECT_DOUBLE_EQ(0.95, targets.band_for(11).low) << "keyed by facility-type code";
  EXPECT_DOUBLE_EQ(1.15, targets.band_for(7).high) << "types without a band of their own take type 0's";
  // The curve runs straight between its points and level beyond them.
  EXPECT_DOUBLE_EQ(50.0, targets.max_deviation(10));
  EXPECT_DOUBLE_EQ(40.0, targets.max_deviation(6000));
  EXPECT_DOUBLE_EQ(30.0, targets.max_deviation(1e6));
  EXPECT_DOUBLE_EQ(85.0, targets.geh_share_target) << "no GEH record: the default";
  // Each target keeps the text it was given with, for the page.
  EXPECT_EQ("30.0", targets.groups[1].rmse_target_given);
  EXPECT_EQ("0.95", targets.band_for(11).low_given);
  EXPECT_EQ("1.15", targets.band_for(7).high_given);
  EXPECT_EQ("85", targets.geh_share_target_given);

  // A band for one type leaves the default band of every other type.
  TextFile one_band = TextFile::from_text("VCB          2      0.95      1.05\n", "NXTARGET.SYN");
  FitTargets banded = read_fit_targets(one_band);
  EXPECT_DOUBLE_EQ(0.95, banded.band_for(2).low);
  EXPECT_DOUBLE_EQ(0.90, banded.band_for(3).low);
  EXPECT_DOUBLE_EQ(1.10, banded.band_for(0).high);
}

// The worked example of the README, figure by figure.
TEST(FitStatistics, TheReadmeExample) {
  TextFile file = TextFile::from_text(
      "* agency targets: the columns are 1-3, 5-14, 15-24, 25-34\n"
      "RNG          0    100.0\n"
      "RNG       5000     45.0\n"
      "RNG      10000     35.0\n"
      "RNG      30000     25.0\n"
      "VCB         11      0.95      1.05\n"
      "VCB          0      0.90      1.10\n"
      "MDD       1000     50.0\n"
      "MDD      25000     25.0\n"
      "MDD     100000     15.0\n"
      "GEH                85.0\n",
      "NXTARGET.SYN");
  const FitTargets targets = read_fit_targets(file);
  EXPECT_EQ("10000-29999", targets.group_label(targets.group_of(12000)));
  EXPECT_DOUBLE_EQ(35.0, targets.groups[targets.group_of(12000)].rmse_target);
  EXPECT_DOUBLE_EQ(37.5, targets.max_deviation(13000));
  EXPECT_GT(1.07, targets.band_for(11).high);
  EXPECT_LE(1.07, targets.band_for(21).high);
  EXPECT_DOUBLE_EQ(85.0, targets.geh_share_target);
}

TEST(FitStatistics, TargetFileErrors) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"RNG      10000     30.0\nRNG       5000     40.0\n",
       "NXTARGET.SYN: line 2: volume groups must ascend: 5000 follows 10000"},
      {"MDD      10000     30.0\nMDD      10000     40.0\n",
       "NXTARGET.SYN: line 2: curve points must ascend: 10000 follows 10000"},
      {"XYZ          1\n", "NXTARGET.SYN: line 1: unknown record kind \"XYZ\" (RNG, VCB, MDD or GEH)"},
      {"RNG 0 100\n", "NXTARGET.SYN: line 1: columns 5-14 (lowest count of a volume group) hold \"0 100\", not one number"},
      {"GEH       85\n", "NXTARGET.SYN: line 1: columns 15-24 (share of links with GEH below 5) are blank"},
      {"GEH       85       85\n", "NXTARGET.SYN: line 1: column 11 lies outside the fields of a GEH record (columns 15-24)"},
      {"VCB          0      0.90      1.10   x\n",
       "NXTARGET.SYN: line 1: column 38 lies outside the fields of a VCB record (columns 5-14, 15-24, 25-34)"},
      {"VCB          0      1.20      0.80\n",
       "NXTARGET.SYN: line 1: volume/count band 1.2 to 0.8: the lowest must lie above 0 and not above the highest"},
      {"VCB          0         0      1.10\n",
       "NXTARGET.SYN: line 1: volume/count band 0 to 1.1: the lowest must lie above 0 and not above the highest"},
      {"VCB        100      0.90      1.10\n",
       "NXTARGET.SYN: line 1: facility-type code 100 must be a whole number from 0 to 99"},
      {"VCB        2.5      0.90      1.10\n",
       "NXTARGET.SYN: line 1: facility-type code 2.5 must be a whole number from 0 to 99"},
      {"MDD       5000    -10.0\n", "NXTARGET.SYN: line 1: maximum desirable deviation -10 lies outside 0 to 100"},
      {"GEH               150.0\n", "NXTARGET.SYN: line 1: share of links with GEH below 5 150 lies outside 0 to 100"},
      {"RNG     2500.5     40.0\n",
       "NXTARGET.SYN: line 1: lowest count of a volume group 2500.5 must be a whole number from 0 to 1000000000"},
      {"RNG       5000     4O.0\n", "NXTARGET.SYN: line 1: columns 15-24 (%RMSE target): invalid number: \"4O.0\""},
      {"RNG       5000    101.0\n", "NXTARGET.SYN: line 1: %RMSE target 101 lies outside 0 to 100"},
  };
  for (const Case& c : cases) {
    std::string message = testing::file_error_of([&] {
      TextFile file = TextFile::from_text(c.text, "NXTARGET.SYN");
      read_fit_targets(file);
    });
    EXPECT_EQ(c.message, message) << c.text;
  }
}

// Numbers at the ends of a double's range are named whole in the message:
// every digit of the double nearest 1e300 or -1e308, a denormal to its last
// decimal, never bytes that are not part of the number.
TEST(FitStatistics, TargetFileErrorsNameExtremeNumbersWhole) {
  struct Case {
    const char* text;
    const char* before;  // the message up to the first number
    double value;        // the number that follows
    const char* after;
  };
  const Case cases[] = {
      {"RNG      1E300     40.0\n", "NXTARGET.SYN: line 1: lowest count of a volume group ", 1e300,
       " must be a whole number from 0 to 1000000000"},
      {"VCB          1   -1E308        1.2\n", "NXTARGET.SYN: line 1: volume/count band ", -1e308,
       " to 1.2: the lowest must lie above 0 and not above the highest"},
      {"VCB          1 4.9E-324          0\n", "NXTARGET.SYN: line 1: volume/count band ", 4.9e-324,
       " to 0: the lowest must lie above 0 and not above the highest"},
      {"GEH            1.7E308\n", "NXTARGET.SYN: line 1: share of links with GEH below 5 ", 1.7e308,
       " lies outside 0 to 100"},
  };
  for (const Case& c : cases) {
    const std::string message = testing::file_error_of([&] {
      TextFile file = TextFile::from_text(c.text, "NXTARGET.SYN");
      read_fit_targets(file);
    });
    const std::string before = c.before;
    const std::string after = c.after;
    ASSERT_GT(message.size(), before.size() + after.size()) << message;
    EXPECT_EQ(before, message.substr(0, before.size())) << message;
    EXPECT_EQ(after, message.substr(message.size() - after.size())) << message;
    const std::string number = message.substr(before.size(), message.size() - before.size() - after.size());
    EXPECT_EQ(std::string::npos, number.find_first_not_of("-.0123456789")) << number;
    EXPECT_EQ(c.value, std::strtod(number.c_str(), nullptr)) << number;
  }
}

}  // namespace
}  // namespace norax
