// The reviewer's outputs of whole runs: NXFIT.CSV against figures the test
// works out, the pages of a network without counts and of one whose every
// link is skipped, and a faulty NXTARGET.SYN.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;
using testing::TestLink;

void write_run(const ScratchDir& dir, const std::vector<TestLink>& links, const std::string& profile) {
  testing::write_run_folder(dir, links, testing::k_validation_profile + profile);
}

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The lines of a CRLF file that start with `start`.
std::string line_of(const std::string& file, const std::string& start) {
  for (const std::string& line : testing::crlf_lines(file))
    if (line.rfind(start, 0) == 0) return line;
  return "missing: " + start;
}

// Type 1: 1100 and 2100 on 1000 and 2000 (ratio 3200/3000, inside the band
// 0.95-1.10 given for it); type 2: 1300 on 1000 (1.3, outside the default
// band). Screenline 3 is crossed by counted records only, screenline 4 by a
// record without a count.
TEST(ReviewPage, FitFileHoldsTheFiguresTargetsAndVerdicts) {
  ScratchDir dir;
  write_run(dir,
            {{.a = 1, .b = 2, .ft = 1, .count = 1000, .screenline = 3, .volume = 1100},
             {.a = 2, .b = 3, .ft = 1, .count = 2000, .screenline = 3, .volume = 2100},
             {.a = 3, .b = 4, .ft = 2, .count = 1000, .volume = 1300},
             {.a = 4, .b = 5, .ft = 2, .screenline = 4, .volume = 900}},
            " FITCSV\nY\n HTMLREPORT\nY\n");
  dir.write("NXTARGET.SYN", "VCB          1      0.95      1.10\n");
  dir.write("NXNODEMAP.CSV", "node,id\n3,Elm & 4th\n4,N-4\n");
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string fit = dir.read("NXFIT.CSV");
  EXPECT_EQ("stratum_kind,stratum,measure,value,target_low,target_high,verdict,period,class", testing::crlf_lines(fit).front());
  EXPECT_EQ("system,all,count_links,3,,,,,", line_of(fit, "system,all,count_links,"));
  EXPECT_EQ("system,all,volume_count_ratio,1.125,0.9,1.1,does not meet,,", line_of(fit, "system,all,volume_count_ratio,"));
  const std::string type_1 = line_of(fit, "facility_type,1,volume_count_ratio,");
  const std::size_t value_at = std::string("facility_type,1,volume_count_ratio,").size();
  EXPECT_DOUBLE_EQ(3200.0 / 3000.0, std::stod(type_1.substr(value_at)));
  EXPECT_TRUE(has(type_1, ",0.95,1.1,meets")) << type_1;
  EXPECT_EQ("facility_type,2,volume_count_ratio,1.3,0.9,1.1,does not meet,,",
            line_of(fit, "facility_type,2,volume_count_ratio,"));
  // 3200 on 3000: +6.67 %; the default curve runs from 55 % at 2500 to 45 %
  // at 5000, so 53 % at 3000.
  EXPECT_EQ("screenline,3,percent_deviation,6.666666666666667,-53,53,meets,,", line_of(fit, "screenline,3,percent_deviation,"));
  EXPECT_EQ("screenline,4,count_links,0,,,,,", line_of(fit, "screenline,4,count_links,"));
  EXPECT_EQ("screenline,4,percent_deviation,,,,,,", line_of(fit, "screenline,4,percent_deviation,"));
  EXPECT_EQ("parameter,,geh_percent,10,,,,,", line_of(fit, "parameter,,geh_percent,"));
  EXPECT_EQ("parameter,,rmse_divisor,n-1,,,,,", line_of(fit, "parameter,,rmse_divisor,"));

  const std::string page = dir.read("NORAX.HTML");
  EXPECT_TRUE(has(page, "<h2>Verdicts</h2>"));
  EXPECT_TRUE(has(page, "criteria met; 2 not met")) << "the system band and type 2";
  EXPECT_TRUE(has(page, "screenline without counts") || has(page, "1 screenline has no counted crossing"));
  EXPECT_TRUE(has(page, "<td>no counts</td>"));
  // The largest difference (300, on 3-4) names its nodes by their ids too.
  EXPECT_TRUE(has(page, "<th scope=\"row\">3 (Elm &amp; 4th)</th><td class=\"n\">4 (N-4)</td>"));
}

TEST(ReviewPage, NetworkWithoutCountsSaysSo) {
  ScratchDir dir;
  write_run(dir, {{.a = 1, .b = 2, .ft = 1, .volume = 1100}, {.a = 2, .b = 3, .ft = 2}}, " HTMLREPORT\nY\n FITCSV\nY\n");
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string page = dir.read("NORAX.HTML");
  EXPECT_TRUE(has(page, "This network has no traffic counts"));
  for (const char* left_out : {"Verdicts", "Volume against count", "%RMSE by volume group", "GEH distribution", "R\u00b2 ="})
    EXPECT_FALSE(has(page, left_out)) << left_out;
  EXPECT_TRUE(has(page, "Data checks"));
  EXPECT_EQ("system,all,count_links,0,,,,,", line_of(dir.read("NXFIT.CSV"), "system,all,count_links,"));
}

// Without a label file the grid has rows for facility types 1 to 9 only.
TEST(ReviewPage, EveryLinkSkippedSaysNothingWasEvaluated) {
  ScratchDir dir;
  write_run(dir,
            {{.a = 1, .b = 2, .ft = 12, .count = 500, .volume = 1100},
             {.a = 2, .b = 3, .ft = 12, .volume = 900},
             {.a = 3, .b = 4, .ft = 15, .at = 0, .volume = 900}},
            " HTMLREPORT\nY\n");
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string page = dir.read("NORAX.HTML");
  EXPECT_TRUE(has(page, "Nothing was evaluated"));
  EXPECT_FALSE(has(page, "This network has no traffic counts")) << "one notice, the one that explains";
  EXPECT_FALSE(has(page, "Volume against count"));
  // Skipped records counted per facility type, in a table with their total.
  EXPECT_TRUE(has(page, "<caption>Records skipped for their facility type, by code: 3 records</caption>"));
  EXPECT_TRUE(has(page, "<tr><th scope=\"row\">12</th><td class=\"n\">2</td></tr><tr><th scope=\"row\">15</th>"
                        "<td class=\"n\">1</td></tr>"));
}

TEST(ReviewPage, FaultyTargetFileStopsTheRunNamingTheLine) {
  ScratchDir dir;
  write_run(dir, {{.a = 1, .b = 2, .ft = 1, .count = 1000, .volume = 1100}}, " HTMLREPORT\nY\n");
  dir.write("NXTARGET.SYN", "* bands\nVCB          0      1.20      0.80\n");
  testing::RunResult result = dir.norax();
  EXPECT_EQ(2, result.exit_status);
  EXPECT_TRUE(has(result.err, "NXTARGET.SYN: line 2: volume/count band 1.2 to 0.8")) << result.err;
  EXPECT_FALSE(dir.exists("NORAX.HTML"));
}

}  // namespace
}  // namespace norax
