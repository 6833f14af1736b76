#include "eval/screenlines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/report.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::crlf_lines;
using testing::ScratchDir;

const std::string k_fatal_tail = " LINKS IN THIS SCREENLINE (THAT IS A LIMIT PLACED BY THE PROGRAM).";

ScreenlineRecord crossing(std::int32_t a, std::int32_t b, std::int32_t screenline, float volume, float count,
                          bool two_way = true, float capacity = 0.0f) {
  ScreenlineRecord record;
  record.a_node = a;
  record.b_node = b;
  record.ft = 3;
  record.at = 4;
  record.two_way = two_way;
  record.screenline = screenline;
  record.volume = volume;
  record.count = count;
  record.capacity = capacity;
  return record;
}

// Tallies into fresh tables and collects what the report got.
struct Tally {
  ScratchDir dir;
  Report report;
  ScreenlineTables tables;

  Tally() {
    report.create(dir.path());
    tables.clear();
  }
  void add(const ScreenlineRecord& record, bool analysis = false) { tally_screenline(tables, record, analysis, report); }
  std::vector<std::string> report_lines() {
    report.close();
    return crlf_lines(dir.read("NORAX.OUT"));
  }
};

TEST(ScreenlineTallyTest, TwoWayLinkMetInNodeOrderMakesOneEntry) {
  Tally t;
  t.add(crossing(10, 20, 5, 100.0f, 120.0f));
  t.add(crossing(20, 10, 5, 150.0f, 130.0f));

  ASSERT_EQ(t.tables.members[5].size(), 1u);
  const ScreenlineMember& entry = t.tables.members[5][0];
  EXPECT_EQ(entry.a_node, 10);
  EXPECT_EQ(entry.b_node, 20);
  EXPECT_EQ(entry.ft, 3);
  EXPECT_EQ(entry.at, 4);
  EXPECT_EQ(entry.volume, 250.0f);
  EXPECT_EQ(entry.reference, 250.0f);
  EXPECT_EQ(entry.ratio, 1.0f);
  EXPECT_FALSE(entry.no_reference);
  EXPECT_EQ(t.tables.sl_vol[5], 250.0f);
  EXPECT_EQ(t.tables.sl_ref[5], 250.0f);
  EXPECT_EQ(t.tables.sl_ratio[5], 1.0f);
  EXPECT_TRUE(t.report_lines().empty());
}

TEST(ScreenlineTallyTest, TwoWayLinkMetHighNodeFirstMakesTwoEntries) {
  // On an empty list there is no search and no message.
  Tally quiet;
  quiet.add(crossing(20, 10, 5, 150.0f, 130.0f));
  quiet.add(crossing(10, 20, 5, 100.0f, 120.0f));
  ASSERT_EQ(quiet.tables.members[5].size(), 2u);
  EXPECT_EQ(quiet.tables.members[5][0].a_node, 20);
  EXPECT_EQ(quiet.tables.members[5][1].a_node, 10);
  EXPECT_TRUE(quiet.report_lines().empty());

  // With another link already listed, the failed search is reported.
  Tally noted;
  noted.add(crossing(30, 40, 5, 10.0f, 10.0f, false));
  noted.add(crossing(20, 10, 5, 150.0f, 130.0f));
  noted.add(crossing(10, 20, 5, 100.0f, 120.0f));
  EXPECT_EQ(noted.tables.members[5].size(), 3u);
  EXPECT_EQ(noted.tables.sl_vol[5], 260.0f);
  EXPECT_EQ(noted.report_lines(),
            std::vector<std::string>{
                " ***INFO*** LINK    20 -    10 IS TWOWAY -- SCREEN LINE  5 IS NOT THE SAME FOR LINK    10 -    20"});
}

TEST(ScreenlineTallyTest, LinkOverTheLimitReplacesTheLastEntry) {
  struct Case {
    std::int32_t screenline;
    int limit;
    std::string fatal;
  };
  const Case k_cases[] = {
      {5, 200, " ******** FATAL ******** THERE ARE MORE THAN 200" + k_fatal_tail},
      {99, 3000, " ******** FATAL ******** THERE ARE MORE THAN 3000" + k_fatal_tail},
  };
  for (const Case& c : k_cases) {
    Tally t;
    // The first link is two-way; its other direction, met once the list is
    // full, still finds its entry and opens none.
    for (int n = 1; n <= c.limit + 1; ++n)
      t.add(crossing(1000 + n, 9000 + n, c.screenline, static_cast<float>(n), 1.0f, n == 1));
    t.add(crossing(9001, 1001, c.screenline, 5.0f, 2.0f));

    std::int32_t last_a = 0;
    std::size_t size = 0;
    float last_volume = 0.0f;
    if (c.screenline == 99) {
      size = t.tables.list99.size();
      last_a = t.tables.list99.back().a_node;
      last_volume = t.tables.list99.back().volume;
    } else {
      size = t.tables.members[5].size();
      last_a = t.tables.members[5].back().a_node;
      last_volume = t.tables.members[5].back().volume;
    }
    EXPECT_EQ(size, static_cast<std::size_t>(c.limit)) << c.screenline;
    EXPECT_EQ(last_a, 1000 + c.limit + 1) << c.screenline;
    EXPECT_EQ(last_volume, static_cast<float>(c.limit + 1)) << c.screenline;
    const float first_volume =
        c.screenline == 99 ? t.tables.list99.front().volume : t.tables.members[5].front().volume;
    EXPECT_EQ(first_volume, 6.0f) << c.screenline;
    EXPECT_EQ(t.report_lines(), std::vector<std::string>{c.fatal}) << c.screenline;
  }
}

TEST(ScreenlineTallyTest, ReplacedEntryKeepsNothingOfTheLinkItReplaces) {
  // The 200th link had volume without a count (flagged, no ratio); the 201st
  // link that takes its place has a count of its own.
  Tally t;
  for (int n = 1; n <= 199; ++n) t.add(crossing(1000 + n, 9000 + n, 5, 10.0f, 10.0f, false));
  t.add(crossing(1200, 9200, 5, 350.0f, 0.0f, false));
  ASSERT_TRUE(t.tables.members[5].back().no_reference);
  t.add(crossing(1201, 9201, 5, 30.0f, 20.0f, false));
  const ScreenlineMember& last = t.tables.members[5].back();
  EXPECT_EQ(last.a_node, 1201);
  EXPECT_EQ(last.reference, 20.0f);
  EXPECT_EQ(last.ratio, 1.5f);
  EXPECT_FALSE(last.no_reference);

  // A 202nd link without a count leaves no ratio behind either.
  t.add(crossing(1202, 9202, 5, 40.0f, 0.0f, false));
  EXPECT_EQ(t.tables.members[5].back().ratio, 0.0f);
  EXPECT_TRUE(t.tables.members[5].back().no_reference);
}

TEST(ScreenlineTallyTest, VolumeWithoutReferenceFlagsTheEntry) {
  struct Case {
    bool analysis;
    ScreenlineRecord first, reverse;
  };
  // The reference value is the count in a validation run, the capacity in an
  // analysis run; the other field carries a decoy.
  const Case k_cases[] = {
      {false, crossing(10, 20, 5, 350.0f, 0.0f, true, 900.0f), crossing(20, 10, 5, 150.0f, 200.0f, true, 0.0f)},
      {true, crossing(10, 20, 5, 350.0f, 900.0f, true, 0.0f), crossing(20, 10, 5, 150.0f, 0.0f, true, 200.0f)},
  };
  for (const Case& c : k_cases) {
    Tally t;
    t.add(c.first, c.analysis);
    const ScreenlineMember& entry = t.tables.members[5][0];
    EXPECT_EQ(t.tables.sl_vol[5], 0.0f) << c.analysis;
    EXPECT_EQ(t.tables.sl_ref[5], 0.0f) << c.analysis;
    EXPECT_EQ(t.tables.sl_ratio[5], 0.0f) << c.analysis;
    EXPECT_EQ(entry.volume, 350.0f) << c.analysis;
    EXPECT_EQ(entry.reference, 0.0f) << c.analysis;
    EXPECT_EQ(entry.ratio, 0.0f) << c.analysis;
    EXPECT_TRUE(entry.no_reference) << c.analysis;

    t.add(c.reverse, c.analysis);
    ASSERT_EQ(t.tables.members[5].size(), 1u) << c.analysis;
    EXPECT_EQ(t.tables.sl_vol[5], 150.0f) << c.analysis;
    EXPECT_EQ(t.tables.sl_ref[5], 200.0f) << c.analysis;
    EXPECT_EQ(t.tables.sl_ratio[5], 0.75f) << c.analysis;
    EXPECT_EQ(entry.volume, 500.0f) << c.analysis;
    EXPECT_EQ(entry.reference, 200.0f) << c.analysis;
    EXPECT_EQ(entry.ratio, 2.5f) << c.analysis;
    EXPECT_TRUE(entry.no_reference) << c.analysis;
  }
}

TEST(ScreenlineTallyTest, ScreenlineNinetyNineListsCountedLinksInValidationOnly) {
  Tally validation;
  validation.add(crossing(10, 20, 99, 100.0f, 80.0f));
  validation.add(crossing(20, 10, 99, 60.0f, 40.0f));
  validation.add(crossing(30, 40, 99, 500.0f, 0.0f, false));  // no count: not listed
  validation.add(crossing(50, 60, 99, 70.0f, 35.0f, false));
  ASSERT_EQ(validation.tables.list99.size(), 2u);
  const Screenline99Entry& merged = validation.tables.list99[0];
  EXPECT_EQ(merged.a_node, 10);
  EXPECT_EQ(merged.b_node, 20);
  EXPECT_EQ(merged.ft, 3);
  EXPECT_EQ(merged.at, 4);
  EXPECT_EQ(merged.volume, 160.0f);
  EXPECT_EQ(merged.count, 120.0f);
  EXPECT_EQ(merged.ratio, 160.0f / 120.0f);
  EXPECT_EQ(validation.tables.list99[1].ratio, 2.0f);
  EXPECT_EQ(validation.tables.sl_vol[99], 230.0f);
  EXPECT_EQ(validation.tables.sl_ref[99], 155.0f);
  EXPECT_TRUE(validation.tables.members[99].empty());

  Tally analysis;
  analysis.add(crossing(10, 20, 99, 100.0f, 80.0f, true, 400.0f), true);
  EXPECT_TRUE(analysis.tables.list99.empty());
  EXPECT_EQ(analysis.tables.sl_vol[99], 100.0f);
  EXPECT_EQ(analysis.tables.sl_ref[99], 400.0f);
  EXPECT_EQ(analysis.tables.sl_ratio[99], 0.25f);
}

TEST(ScreenlineTallyTest, ScreenlineOutsideTheTablesIsReportedNotTallied) {
  Tally t;
  t.add(crossing(10, 20, 120, 100.0f, 80.0f));
  t.add(crossing(123456, 7, -3, 100.0f, 80.0f));
  for (int s = 1; s <= k_screenlines; ++s) {
    const auto slot = static_cast<std::size_t>(s);
    EXPECT_EQ(t.tables.sl_ref[slot], 0.0f) << s;
    EXPECT_TRUE(t.tables.members[slot].empty()) << s;
  }
  EXPECT_EQ(t.report_lines(), (std::vector<std::string>{
                                  " ***INFO*** LINK    10 -    20 SCREEN LINE   120 IS OUTSIDE 1-99 -- NOT TALLIED",
                                  " ***INFO*** LINK123456 -     7 SCREEN LINE    -3 IS OUTSIDE 1-99 -- NOT TALLIED",
                              }));
}

TEST(ScreenlineTallyTest, ClearEmptiesEveryTable) {
  Tally t;
  t.add(crossing(10, 20, 5, 100.0f, 80.0f));
  t.add(crossing(10, 20, 99, 100.0f, 80.0f));
  t.tables.clear();
  EXPECT_EQ(t.tables.sl_vol[5], 0.0f);
  EXPECT_EQ(t.tables.sl_ref[99], 0.0f);
  EXPECT_EQ(t.tables.sl_ratio[5], 0.0f);
  EXPECT_TRUE(t.tables.members[5].empty());
  EXPECT_TRUE(t.tables.list99.empty());
}

struct SkipRun {
  ScratchDir dir;
  std::ostringstream out, err;
  std::istringstream in;
  Console console{out, in, err};
  SkipFile skip;
};

TEST(SkipFileTest, ListsSkippedLinksAndTellsTheConsole) {
  SkipRun run;
  run.dir.write("NXSKIP.LNK", "old list\r\n");
  run.skip.remove_old(run.dir.path());
  EXPECT_FALSE(run.dir.exists("NXSKIP.LNK"));

  run.skip.skip_record(10, 20, 7, 3);
  run.skip.skip_record(1234567, -5, 77, 12);
  EXPECT_EQ(run.skip.count(), 2);
  run.skip.finish_skip_file(run.console);

  EXPECT_EQ(crlf_lines(run.dir.read("NXSKIP.LNK")), (std::vector<std::string>{
                                                        " LIST IS SKIPPED LINKS:",
                                                        "",
                                                        "  ANODE  BNODE  FT  AT",
                                                        "",
                                                        "     10     20   7   3",
                                                        "1234567     -5  77  12",
                                                    }));
  const std::string first =
      " ***INFO***    2 LINKS SKIPPED WITH FACILITY OR AREA TYPES NOT ON \"NXLABELS.SYN\"";
  const std::string second = "                 CHECK \"NXSKIP.LNK\" FILE FOR LIST OF LINKS SKIPPED";
  EXPECT_EQ(first.size(), 80u);
  EXPECT_EQ(second.size(), 66u);
  EXPECT_EQ(run.out.str(), first + "\n" + second + "\n");
}

TEST(SkipFileTest, NothingSkippedLeavesNoFileAndNoConsoleLines) {
  SkipRun run;
  run.dir.write("NXSKIP.LNK", "old list\r\n");
  run.skip.remove_old(run.dir.path());
  run.skip.finish_skip_file(run.console);
  EXPECT_FALSE(run.dir.exists("NXSKIP.LNK"));
  EXPECT_EQ(run.skip.count(), 0);
  EXPECT_EQ(run.out.str(), "");
}

}  // namespace
}  // namespace norax
