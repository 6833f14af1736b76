// NXCOUNTS.CSV and NXPERIODMAP.CSV: the counts by period and class read as
// the build writes them, sorted for the link pass; every fault a file error
// naming the file and the row.
#include "input/period_counts.h"

#include <gtest/gtest.h>

#include "base/run_exit.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

// The eight-column header used by most cases: station is last, and the line ends with CRLF.
constexpr const char* k_header = "a,b,period,class,group,value,count,station\r\n";

TEST(PeriodCounts, AbsentFileGivesNoCounts) {
  testing::ScratchDir dir;
  dir.write(k_period_map_file_name, "period,group,hours\nAM,1,3\n");
  // Only the period map is written and no counts file, yet the result is empty. The 3 and 2 are
  // the upper bounds for group and value, as the fault cases show.
  EXPECT_TRUE(read_period_counts(dir.path(), 3, 2).empty());
}

TEST(PeriodCounts, RowsSortedByLinkWithTheirPeriodsClassesAndStations) {
  testing::ScratchDir dir;
  // In file order these rows are 0 to 4, and counts.rows[i].row keeps that zero-based position.
  dir.write(k_counts_file_name, std::string(k_header) +
                                    "7,8,AM,truck,1,2,250,\r\n"
                                    "1,2,AM,auto,1,1,1200.5,S1\r\n"
                                    "2,3,AM,auto,1,1,1200.5,S1\r\n"
                                    "1,2,Daily,,,,15000,\r\n"
                                    "1,2,AM,truck,1,2,90,\r\n");
  dir.write(k_period_map_file_name, "period,group,hours\r\nAM,1,3\r\nDaily,,\r\n");
  const PeriodCounts counts = read_period_counts(dir.path(), 3, 2);
  ASSERT_EQ(5u, counts.rows.size());
  // By A and B, then the file's order.
  const std::uint32_t rows[] = {1, 3, 4, 2, 0};
  // Rows 1, 3 and 4 share link 1-2 and keep their file order. Row 2 (link 2-3) follows, then row 0
  // (link 7-8).
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(rows[i], counts.rows[i].row) << i;
  // The three period and class pairs are AM/truck, AM/auto and Daily with an empty class.
  // strata[0] is AM/truck from file row 0. Group "1" and value "2" are held one lower, as 0 and 1,
  // and the empty group and value of Daily are held as -1.
  ASSERT_EQ(3u, counts.strata.size());
  EXPECT_EQ("AM", counts.strata[0].period);
  EXPECT_EQ("truck", counts.strata[0].vehicle_class);
  EXPECT_EQ(0, counts.strata[0].group);
  EXPECT_EQ(1, counts.strata[0].value);
  EXPECT_EQ("Daily", counts.strata[2].period);
  EXPECT_EQ(-1, counts.strata[2].group);
  EXPECT_EQ(-1, counts.strata[2].value);
  EXPECT_EQ(1200.5, counts.rows[0].count);
  // Only S1 is named. The first sorted row (file row 1) refers to station 0, and the next (file
  // row 3, no station) holds -1.
  ASSERT_EQ(1u, counts.stations.size());
  EXPECT_EQ(0, counts.rows[0].station);
  EXPECT_EQ(-1, counts.rows[1].station);
  // Hours come from NXPERIODMAP.CSV. AM has 3, Daily has an empty hours cell and gets no value,
  // and PM is not in the map at all.
  EXPECT_EQ(3.0, counts.hours_of("AM"));
  EXPECT_FALSE(counts.hours_of("Daily"));
  EXPECT_FALSE(counts.hours_of("PM"));
}

TEST(PeriodCounts, ColumnsAreFoundByNameAndStationMayBeLeftOut) {
  // The columns are in a different order, station is missing and the period map text is empty.
  // With bounds of 1 and 1, empty period, class, group and value are all accepted.
  const PeriodCounts counts = parse_period_counts("count,b,a,class,period,value,group\n5,2,1,,,,\n", "", 1, 1);
  ASSERT_EQ(1u, counts.rows.size());
  EXPECT_EQ(1, counts.rows[0].a_node);
  EXPECT_EQ(2, counts.rows[0].b_node);
  EXPECT_EQ(5.0, counts.rows[0].count);
}

TEST(PeriodCounts, FaultsNameTheFileAndTheRow) {
  struct Case {
    const char* counts;
    const char* period_map;
    const char* message;
  };
  const Case cases[] = {
      {"", "", "NXCOUNTS.CSV: the file is empty; a header row naming the columns expected"},
      {"a,b,period,class,group,value\n", "", "NXCOUNTS.CSV: line 1: no column named \"count\""},
      {"1,2,AM,auto,1,1,5\n", "", "NXCOUNTS.CSV: row 1 (line 2): 7 cells, 8 expected as in the header row"},
      {"x,2,AM,auto,1,1,5,\n", "", "NXCOUNTS.CSV: row 1 (line 2): a \"x\" is not a node number of a network (1 to 65535)"},
      {"1,70000,AM,auto,1,1,5,\n", "",
       "NXCOUNTS.CSV: row 1 (line 2): b \"70000\" is not a node number of a network (1 to 65535)"},
      {"1,2,AM,auto,1,1,5,\n1,0,AM,auto,1,1,5,\n", "",
       "NXCOUNTS.CSV: row 2 (line 3): b \"0\" is not a node number of a network (1 to 65535)"},
      {"1,2,AM,auto,4,1,5,\n", "", "NXCOUNTS.CSV: row 1 (line 2): group \"4\" is not a whole number from 1 to 3"},
      {"1,2,AM,auto,1,3,5,\n", "", "NXCOUNTS.CSV: row 1 (line 2): value \"3\" is not a whole number from 1 to 2"},
      {"1,2,AM,auto,1,1,-5,\n", "", "NXCOUNTS.CSV: row 1 (line 2): count -5 is below 0"},
      {"1,2,AM,auto,1,1,,\n", "", "NXCOUNTS.CSV: row 1 (line 2): count is empty"},
      {"1,2,AM,auto,1,1,nan,\n", "", "NXCOUNTS.CSV: row 1 (line 2): count \"nan\" is not a number"},
      {"1,2,AM,auto,1,1,5,\n2,3,AM,auto,2,1,5,\n", "",
       "NXCOUNTS.CSV: row 2 (line 3): period \"AM\" has group 2 here and 1 on an earlier row"},
      {"1,2,AM,auto,1,1,5,\n2,3,PM,auto,3,,5,\n", "",
       "NXCOUNTS.CSV: row 2 (line 3): class \"auto\" has value empty here and 1 on an earlier row"},
      {"1,2,AM,auto,1,1,5,\n3,4,AM,auto,1,1,6,\n1,2,AM,auto,1,1,7,\n", "",
       "NXCOUNTS.CSV: rows 1 and 3 both count link 1-2 in period \"AM\", class \"auto\""},
      {"1,2,AM,auto,1,1,5,S\n2,3,AM,auto,1,1,6,S\n", "",
       "NXCOUNTS.CSV: rows 1 and 2 of station \"S\", period \"AM\", class \"auto\" give different counts"},
      {"1,2,AM,auto,1,1,5,\n", "period,group,hours\nAM,2,3\n",
       "NXPERIODMAP.CSV: line 2: period \"AM\" has group 2 here and 1 in NXCOUNTS.CSV"},
      {"1,2,AM,auto,1,1,5,\n", "period,group,hours\nAM,1,0\n", "NXPERIODMAP.CSV: line 2: hours 0 must lie above 0"},
      {"1,2,AM,auto,1,1,5,\n", "period,group,hours\nAM,1,3\nAM,1,3\n",
       "NXPERIODMAP.CSV: line 3: period \"AM\" is given twice"},
      {"1,2,AM,auto,1,1,5,\n", "period,hours\nAM,3\n", "NXPERIODMAP.CSV: line 1: no column named \"group\""},
      {"1,2,\"AM,auto,1,1,5,\n", "", "NXCOUNTS.CSV: line 2: a double quote is not closed"},
  };
  for (const Case& c : cases) {
    const std::string counts = std::string(c.counts).empty() || std::string(c.counts).rfind("a,b", 0) == 0
                                   ? std::string(c.counts)
                                   : std::string(k_header) + c.counts;
    // The bounds 3 and 2 give the "1 to 3" and "1 to 2" ranges in the messages.
    const std::string message = testing::file_error_of([&] { parse_period_counts(counts, c.period_map, 3, 2); });
    EXPECT_EQ(c.message, message) << c.counts;
  }
}

}  // namespace
}  // namespace norax
