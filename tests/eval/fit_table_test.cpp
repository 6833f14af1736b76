// The verdicts of the fit table against targets, on a hand-sized set whose
// figures the test works out itself.
#include "eval/fit_table.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/text_file.h"
#include "export/fit_csv.h"

namespace norax {
namespace {

EvaluatedLink counted(float volume, float count, int ft_code, int screenline = 0) {
  EvaluatedLink link;
  link.volume = volume;
  link.count = count;
  link.ft_code = ft_code;
  link.at_code = 1;
  link.screenline = screenline;
  form_link_figures(link, 10.0);
  return link;
}

const FitFigure& find(const std::vector<FitFigure>& figures, StratumKind kind, const std::string& stratum,
                      const std::string& measure) {
  for (const FitFigure& f : figures)
    if (f.kind == kind && f.stratum == stratum && f.measure == measure) return f;
  ADD_FAILURE() << stratum << " " << measure << " missing";
  return figures.front();
}

// Type 1: volumes 1100 and 2100 on counts 1000 and 2000: ratio 3200/3000 =
// 1.0667, inside the band 0.90-1.10. Type 2: 1300 on 1000: ratio 1.3, above.
// System: 4500 / 4000 = 1.125, above the band. Every count lies in the first
// volume group (below 5000): differences 100, 100, 300, so RMSE =
// sqrt(110000 / 2) = 234.52 and %RMSE = 234.52 / (4000/3) * 100 = 17.59,
// within its target of 20. GEH on 10 % of the values: GEH(130, 100) = 2.8,
// all three below 5: share 100 % against a target of 85.
// Screenline 4 carries counts 1000 (volume 1100) for a deviation of +10 %,
// within 60 %; screenline 6 is crossed by a record without a count.
TEST(FitTable, VerdictsAgainstTargets) {
  TextFile file = TextFile::from_text(
      "RNG          0     20.0\n"
      "RNG       5000     10.0\n"
      "VCB          0      0.90      1.10\n",
      "NXTARGET.SYN");
  const FitTargets targets = read_fit_targets(file);
  FitCollector collector(targets);
  collector.add(counted(1100, 1000, 1, 4));
  collector.add(counted(2100, 2000, 1));
  collector.add(counted(1300, 1000, 2));
  collector.add(counted(800, 0, 2, 6));
  ScreenlineTables screenlines;
  screenlines.clear();
  screenlines.exact_vol[4] = 1100.0;
  screenlines.exact_ref[4] = 1000.0;
  const std::vector<FitFigure> figures = fit_figures(collector.report(screenlines), targets, 10.0);

  struct Case {
    StratumKind kind;
    const char* stratum;
    const char* measure;
    double value;
    Verdict verdict;
  };
  const double rmse = std::sqrt(110000.0 / 2.0);
  const Case cases[] = {
      {StratumKind::system, "all", "volume_count_ratio", 4500.0 / 4000.0, Verdict::does_not_meet},
      {StratumKind::system, "all", "geh_below_5_share", 100.0, Verdict::meets},
      {StratumKind::system, "all", "count_links", 3.0, Verdict::none},
      {StratumKind::facility_type, "1", "volume_count_ratio", 3200.0 / 3000.0, Verdict::meets},
      {StratumKind::facility_type, "2", "volume_count_ratio", 1.3, Verdict::does_not_meet},
      {StratumKind::volume_group, "0-4999", "percent_rmse", rmse / (4000.0 / 3.0) * 100.0, Verdict::meets},
      {StratumKind::screenline, "4", "percent_deviation", 10.0, Verdict::meets},
      {StratumKind::screenline, "6", "crossing_links", 1.0, Verdict::none},
      {StratumKind::parameter, "", "geh_percent", 10.0, Verdict::none},
  };
  for (const Case& c : cases) {
    const FitFigure& f = find(figures, c.kind, c.stratum, c.measure);
    ASSERT_TRUE(f.value) << c.stratum << " " << c.measure;
    EXPECT_NEAR(c.value, *f.value, 1e-9) << c.stratum << " " << c.measure;
    EXPECT_EQ(c.verdict, f.verdict) << c.stratum << " " << c.measure;
  }
  // No figure to judge: no verdict, whatever the target.
  const FitFigure& group_2 = find(figures, StratumKind::volume_group, "5000+", "percent_rmse");
  EXPECT_FALSE(group_2.value);
  EXPECT_EQ(Verdict::none, group_2.verdict);
  const FitFigure& uncounted = find(figures, StratumKind::screenline, "6", "percent_deviation");
  EXPECT_FALSE(uncounted.value);
  EXPECT_FALSE(uncounted.has_target());

  const std::vector<std::string> lines = fit_csv_lines(figures);
  EXPECT_EQ("stratum_kind,stratum,measure,value,target_low,target_high,verdict,period,class", lines.front());
  auto line_of = [&](const std::string& start) {
    for (const std::string& line : lines)
      if (line.rfind(start, 0) == 0) return line;
    return std::string("missing: ") + start;
  };
  EXPECT_EQ("system,all,volume_count_ratio,1.125,0.9,1.1,does not meet,,", line_of("system,all,volume_count_ratio,"));
  EXPECT_EQ("facility_type,2,volume_count_ratio,1.3,0.9,1.1,does not meet,,",
            line_of("facility_type,2,volume_count_ratio,"));
  EXPECT_EQ("volume_group,5000+,percent_rmse,,,10,,,", line_of("volume_group,5000+,percent_rmse,"));
  EXPECT_EQ("system,all,geh_below_5_share,100,85,,meets,,", line_of("system,all,geh_below_5_share,"));
  EXPECT_EQ("screenline,4,percent_deviation,10,-60,60,meets,,", line_of("screenline,4,percent_deviation,"));
  EXPECT_EQ("parameter,,rmse_divisor,n-1,,,,,", line_of("parameter,,rmse_divisor,"));
}

}  // namespace
}  // namespace norax
