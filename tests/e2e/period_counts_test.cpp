// norax-net build and tntp with counts and volumes by time period and vehicle
// class: long and wide count tables, the total period and class, stations
// over several links, NXCOUNTS.CSV and NXPERIODMAP.CSV beside the network,
// volumes of several time periods and classes in their groups and value
// columns, and the errors of names the options do not map.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/record_file.h"
#include "input/network.h"
#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;
using testing::read_links;

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Node ids 10, 20, 30 become 1, 2, 3 with --renumber; the directed rows 10-20
// and 20-10 are paired as the two entries of a two-way link, and a count
// stays on the entry its key names.
const char* const k_links =
    "link_id,from_node_id,to_node_id\n"
    "L1,10,20\n"
    "L2,20,30\n"
    "L3,30,10\n"
    "L4,20,10\n";
const std::vector<std::string> k_build = {"build",   "links.csv", "OUT.NET", "--renumber", "--counts", "counts.csv",
                                          "--groups", "2",        "--values", "2"};
const std::vector<std::string> k_maps = {"--periods", "AM:1,PM:2",     "--classes",      "auto:1,truck:2",
                                         "--total",   "Daily,all",     "--period-hours", "AM:3,PM:4,Daily:24"};
const char* const k_counts_header = "a,b,period,class,group,value,count,station\r\n";

// A long table and a wide one give their counts to NXCOUNTS.CSV, one row per
// count in the table's order with the entries' stored node numbers; the
// whole-day count of every class goes into the link's own count field; the
// rows of one station, period and class are one count, which a blank row
// takes (in its column's place), and a direction column tells a station's
// directions apart; a fraction stays as the table gives it in NXCOUNTS.CSV
// and is rounded in the count field.
TEST(PeriodCounts, LongAndWideTablesGiveNxcountsAndTheLinkCount) {
  struct Case {
    const char* name;
    std::string counts;
    std::vector<std::string> options;
    std::string nxcounts;           // rows after the header
    std::vector<int> link_counts;  // in network order: 1-2, 2-1, 2-3, 3-1
  };
  const Case k_cases[] = {
      {"long table",
       "station,link_id,period,class,count\n"
       "S1,L1,Daily,all,1000\n"
       "S1,L1,AM,auto,200\n"
       "S1,L1,AM,truck,30\n"
       "S2,L2,PM,auto,150\n"
       "S2,L3,PM,auto,\n"
       ",L4,AM,truck,12.5\n"
       ",L4,Daily,all,900.5\n",
       k_maps,
       "1,2,Daily,all,,,1000,S1\r\n"
       "1,2,AM,auto,1,1,200,S1\r\n"
       "1,2,AM,truck,1,2,30,S1\r\n"
       "2,3,PM,auto,2,1,150,S2\r\n"
       "3,1,PM,auto,2,1,150,S2\r\n"
       "2,1,AM,truck,1,2,12.5,\r\n"
       "2,1,Daily,all,,,900.5,\r\n",
       {1000, 901, 0, 0}},
      {"wide table, no classes",
       "measurement_id,from_node_id,to_node_id,Daily,AM,PM\n"
       "M1,10,20,1000,200,300\n"
       "M2,20,30,,,7\n"
       "M2,30,10,,40,7\n",
       {"--count-columns", "Daily,AM,PM", "--periods", "AM:1,PM:2", "--total", "Daily"},
       "1,2,Daily,,,,1000,M1\r\n"
       "1,2,AM,,1,,200,M1\r\n"
       "1,2,PM,,2,,300,M1\r\n"
       "2,3,AM,,1,,40,M2\r\n"
       "2,3,PM,,2,,7,M2\r\n"
       "3,1,AM,,1,,40,M2\r\n"
       "3,1,PM,,2,,7,M2\r\n",
       {1000, 0, 0, 0}},
      {"a station's two directions",
       "station,direction,link_id,period,count\n"
       "S,NB,L1,AM,5\n"
       "S,SB,L4,AM,6\n",
       {"--periods", "AM:1"},
       "1,2,AM,,1,,5,S NB\r\n"
       "2,1,AM,,1,,6,S SB\r\n",
       {0, 0, 0, 0}},
      {"classes of the whole day, a station column named by option",
       "site,link_id,class,count\n"
       "A,L1,auto,700\n"
       "A,L1,truck,80\n"
       "A,L1,all,780\n",
       {"--classes", "auto:1,truck:2", "--total", "all", "--station-column", "site"},
       "1,2,,auto,,1,700,A\r\n"
       "1,2,,truck,,2,80,A\r\n"
       "1,2,,all,,,780,A\r\n",
       {780, 0, 0, 0}},
  };
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("links.csv", k_links);
    dir.write("counts.csv", c.counts);
    testing::RunResult result = dir.run(NORAX_NET_EXE, with(k_build, c.options));
    ASSERT_EQ(0, result.exit_status) << result.err;
    EXPECT_EQ(k_counts_header + c.nxcounts, dir.read("NXCOUNTS.CSV"));
    std::vector<int> got;
    for (const Link& link : read_links(dir, "OUT.NET")) got.push_back(link.count);
    EXPECT_EQ(c.link_counts, got);
  }
}

// NXPERIODMAP.CSV: the periods of --periods in their order, then the total
// period (its group empty), each with its hours or empty; a total that the
// count table uses only as a class is not a period.
TEST(PeriodCounts, PeriodMapHasEveryPeriodWithItsHours) {
  struct Case {
    std::string counts;
    std::vector<std::string> options;
    std::string expected;
  };
  const std::string k_long = "link_id,period,class,count\nL1,Daily,all,10\nL1,AM,auto,2\n";
  const Case k_cases[] = {
      {k_long, k_maps, "period,group,hours\r\nAM,1,3\r\nPM,2,4\r\nDaily,,24\r\n"},
      {k_long,
       {"--periods", "PM:2,AM:1", "--classes", "auto:1", "--total", "Daily,all", "--period-hours", "PM:2.5"},
       "period,group,hours\r\nPM,2,2.5\r\nAM,1,\r\nDaily,,\r\n"},
  };
  for (const Case& c : k_cases) {
    ScratchDir dir;
    dir.write("links.csv", k_links);
    dir.write("counts.csv", c.counts);
    testing::RunResult result = dir.run(NORAX_NET_EXE, with(k_build, c.options));
    ASSERT_EQ(0, result.exit_status) << result.err;
    EXPECT_EQ(c.expected, dir.read("NXPERIODMAP.CSV"));
  }
}

// A count table of whole-day counts writes no NXCOUNTS.CSV, unless a station
// spans several links (and removes one of an earlier build); tntp writes it
// as build does.
TEST(PeriodCounts, NxcountsOnlyWhereTheCountsNeedIt) {
  ScratchDir dir;
  dir.write("links.csv", k_links);
  const std::vector<std::string> k_daily = {"build", "links.csv", "OUT.NET", "--counts", "counts.csv"};
  dir.write("counts.csv", "station,link_id,count\nS1,L1,500\nS2,L2,600\n");
  dir.write("NXCOUNTS.CSV", "left by an earlier build\n");
  dir.write("NXPERIODMAP.CSV", "left by an earlier build\n");
  testing::RunResult result = dir.run(NORAX_NET_EXE, k_daily);
  ASSERT_EQ(0, result.exit_status) << result.err;
  EXPECT_FALSE(dir.exists("NXCOUNTS.CSV"));
  EXPECT_FALSE(dir.exists("NXPERIODMAP.CSV"));
  EXPECT_NE(std::string::npos, result.err.find("NXCOUNTS.CSV of an earlier build removed")) << result.err;

  // A station's two directions with counts of their own, in a table without
  // periods: the link counts as before, and no NXCOUNTS.CSV.
  dir.write("counts.csv", "station,link_id,count\nS1,L1,500\nS1,L4,450\n");
  result = dir.run(NORAX_NET_EXE, k_daily);
  ASSERT_EQ(0, result.exit_status) << result.err;
  EXPECT_FALSE(dir.exists("NXCOUNTS.CSV"));

  // A station over both directions of a road: one count of the two entries.
  dir.write("counts.csv", "station,link_id,count\nS1,L1,1500\nS1,L4,1500\nS2,L2,600\n");
  result = dir.run(NORAX_NET_EXE, k_daily);
  ASSERT_EQ(0, result.exit_status) << result.err;
  EXPECT_EQ(std::string(k_counts_header) + "10,20,,,,,1500,S1\r\n20,10,,,,,1500,S1\r\n20,30,,,,,600,S2\r\n",
            dir.read("NXCOUNTS.CSV"));

  dir.write("net.tntp",
            "<NUMBER OF LINKS> 2\n<END OF METADATA>\n"
            "\t1\t2\t1800\t1\t1.0\t0.15\t4\t0\t0\t1\t;\n"
            "\t2\t1\t1800\t1\t1.0\t0.15\t4\t0\t0\t1\t;\n");
  dir.write("flow.tntp", "From \tTo \tVolume \tCost \n1 \t2 \t100 \t1.5 \n2 \t1 \t200 \t2.5 \n");
  dir.write("counts.csv", "station,link_id,period,count\nS,1,Daily,320\nS,2,Daily,320\nS,1,AM,40\nS,2,AM,40\n");
  result = dir.run(NORAX_NET_EXE, {"tntp", "net.tntp", "flow.tntp", "T.NET", "--counts", "counts.csv", "--periods",
                                   "AM:1", "--total", "Daily"});
  ASSERT_EQ(0, result.exit_status) << result.err;
  EXPECT_EQ(std::string(k_counts_header) +
                "1,2,Daily,,,,320,S\r\n2,1,Daily,,,,320,S\r\n1,2,AM,,1,,40,S\r\n2,1,AM,,1,,40,S\r\n",
            dir.read("NXCOUNTS.CSV"));
  EXPECT_EQ("period,group,hours\r\nAM,1,\r\nDaily,,\r\n", dir.read("NXPERIODMAP.CSV"));
  std::vector<int> counts;
  for (const Link& link : read_links(dir, "T.NET")) counts.push_back(link.count);
  EXPECT_EQ((std::vector<int>{320, 320}), counts);
}

// A volumes table of several time periods and classes fills the groups of
// --periods and the value columns of --classes, under a weighting that adds
// the groups up; a period's travel time is its group's congested time; rows
// of the total period are passed over; --period still picks one time_period
// of a table without --periods.
TEST(PeriodCounts, VolumesOfSeveralPeriodsFillTheGroups) {
  ScratchDir dir;
  dir.write("links.csv", "link_id,from_node_id,to_node_id,congested_time\n1,1,2,9\n2,2,3,9\n");
  dir.write("volumes.csv",
            "link_id,time_period,class,volume,travel_time\n"
            "1,am,car,500,1.5\n"
            "1,am,hgv,50,1.5\n"
            "1,pm,car,700,2.5\n"
            "2,pm,hgv,60,3\n"
            "1,day,car,9999,\n");
  const std::vector<std::string> k_period_build = {"build",     "links.csv", "OUT.NET",     "--volumes",
                                                   "volumes.csv", "--groups", "2",           "--values",
                                                   "2",         "--periods", "am:1,pm:2",   "--classes",
                                                   "car:1,hgv:2", "--total",  "day"};
  // Under an even weighting flag a run would take the mean of the periods.
  testing::RunResult result = dir.run(NORAX_NET_EXE, k_period_build);
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ("norax-net: --periods fills 2 groups with the volumes of periods, which a run adds up only under "
            "--weighting 1 with group values 30000 (--group-values 30000,...); with --weighting 0 it takes their "
            "mean\n",
            result.err);
  result = dir.run(NORAX_NET_EXE, with(k_period_build, {"--weighting", "1", "--group-values", "30000,15000"}));
  ASSERT_EQ(0, result.exit_status) << result.err;
  EXPECT_NE(std::string::npos, result.err.find("norax-net: --periods: group 2 has the group value 15000: a run "
                                               "weighs its volumes by 15000/30000 in a link's volume"))
      << result.err;
  EXPECT_NE(std::string::npos, result.err.find("volumes.csv: 1 row of a --total period or class passed over"))
      << result.err;
  std::vector<Link> links = read_links(dir, "OUT.NET");
  ASSERT_EQ(2u, links.size());
  // volume(group, value): group 0 am, 1 pm; value 0 car, 1 hgv.
  const int k_volumes[2][2][2] = {{{500, 50}, {700, 0}}, {{0, 0}, {0, 60}}};
  const int k_times[2][2] = {{150, 250}, {900, 300}};
  for (std::size_t i = 0; i < 2; ++i)
    for (int g = 0; g < 2; ++g) {
      EXPECT_EQ(k_times[i][g], links[i].congested[static_cast<std::size_t>(g)]) << i << " " << g;
      for (int v = 0; v < 2; ++v) EXPECT_EQ(k_volumes[i][g][v], links[i].volume(g, v, 2)) << i << " " << g << " " << v;
    }

  // Faults of a period volumes table: one line naming the rows.
  const std::pair<const char*, const char*> k_faults[] = {
      {"link_id,time_period,class,volume\n1,am,car,5\n1,am,car,6\n",
       "rows 2 and 3 give the link of links.csv: row 2 two volumes of period am and class car"},
      {"link_id,time_period,class,volume,travel_time\n1,am,car,5,1\n1,am,hgv,6,2\n",
       "rows 2 and 3 give the link of links.csv: row 2 two travel times of period am; a group has one congested time"},
      {"link_id,time_period,volume\n1,am,5\n",
       "row 1: no column class to fill the 2 value columns of the network by (--classes NAME:V,...)"},
  };
  for (const auto& [table, error] : k_faults) {
    dir.write("volumes.csv", table);
    result = dir.run(NORAX_NET_EXE, with(k_period_build, {"--weighting", "1", "--group-values", "30000,30000"}));
    EXPECT_EQ(2, result.exit_status);
    EXPECT_EQ(std::string("norax-net: volumes.csv: ") + error + "\n", result.err);
  }

  dir.write("volumes.csv",
            "link_id,time_period,class,volume,travel_time\n"
            "1,am,car,500,1.5\n"
            "1,am,hgv,50,1.5\n"
            "1,pm,car,700,2.5\n"
            "2,pm,hgv,60,3\n"
            "1,day,car,9999,\n");
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, {"build", "links.csv", "ONE.NET", "--volumes", "volumes.csv", "--period", "pm",
                                       "--classes", "car:1,hgv:2", "--values", "2"})
                   .exit_status);
  links = read_links(dir, "ONE.NET");
  EXPECT_EQ(700, links[0].volume(0, 0, 2));
  EXPECT_EQ(60, links[1].volume(0, 1, 2));
}

// A period or class without a mapping, and the other faults of period tables:
// one line naming the file and the row (or the option), status 2, and no
// network written.
TEST(PeriodCounts, NamesWithoutAMappingAndOtherFaultsAreErrors) {
  struct Case {
    std::string counts;
    std::vector<std::string> options;
    std::string error;
  };
  const std::string k_long = "link_id,period,class,count\nL1,AM,auto,5\nL1,EV,auto,6\nL2,MD,truck,7\n";
  const Case k_cases[] = {
      {k_long,
       {"--periods", "AM:1,MD:2", "--classes", "auto:1,truck:2"},
       "counts.csv: row 3, column period: period \"EV\" maps to no group of the network; the table's periods are AM, "
       "EV, MD (--periods NAME:G,... maps periods to groups, --total NAME names the total)"},
      {k_long,
       {"--periods", "AM:1,MD:2,EV:2"},
       "--periods: MD and EV both map to group 2 (a --total NAME is the sum)"},
      {k_long,
       {"--periods", "AM:1,MD:2,EV:1"},
       "--periods: AM and EV both map to group 1 (a --total NAME is the sum)"},
      {k_long,
       {"--periods", "AM:1,MD:2,EV:3", "--classes", "auto:1,truck:2"},
       "--periods EV:3: the network has 2 groups (--groups)"},
      {k_long,
       {"--periods", "AM:1,MD:2,EV:2x"},
       "--periods: EV: \"2x\" is not a whole number"},
      {k_long,
       {"--periods", "AM:1,EV:2", "--total", "MD"},
       "counts.csv: row 2, column class: class \"auto\" maps to no value column of the network; the table's classes "
       "are auto, truck (--classes NAME:V,... maps classes to value columns, --total NAME names the total)"},
      {k_long, {"--periods", "AM"}, "--periods: \"AM\" is not NAME:GROUP"},
      {k_long, {"--periods", "AM:0"}, "--periods: AM:0: groups are numbered from 1"},
      {k_long, {"--classes", "auto:3"}, "--classes auto:3: the network has 2 value columns (--values)"},
      {k_long,
       {"--periods", "AM:1,MD:2", "--total", "MD"},
       "--total MD: MD is mapped to group 2 too; the total is the sum"},
      {k_long, {"--period-hours", "AM:-3"}, "--period-hours: AM:-3: hours above 0 expected"},
      {k_long,
       {"--periods", "AM:1,MD:2", "--period-hours", "AM:3,PM:4"},
       "--period-hours PM: not a period of --periods or --total"},
      {k_long, {"--periods", "AM:1,MD:2", "--period", "AM"}, "--period AM: picks the rows of one time_period, while "
                                                             "--periods maps periods of their own: give one"},
      {"link_id,AM,PM\nL1,5,6\n",
       {"--count-columns", "AM,PM", "--periods", "AM:1"},
       "counts.csv: row 1, column PM: period \"PM\" maps to no group of the network (--periods NAME:G,... maps "
       "periods to groups, --total NAME names the total)"},
      {"link_id,AM,count\nL1,5,6\n",
       {"--count-columns", "AM", "--periods", "AM:1"},
       "counts.csv: row 1: column count and --count-columns both give counts; keep one"},
      {"link_id,AM\nL1,5\n", {"--count-columns", "AM,PM", "--periods", "AM:1,PM:2"},
       "counts.csv: row 1: no column PM (--count-columns)"},
      {"station,link_id,period,count\nS,L1,AM,5\nS,L2,AM,6\n",
       {"--periods", "AM:1"},
       "counts.csv: rows 2 and 3: station S has two counts of period AM (5 and 6); the links under one station share "
       "its count (a direction column tells a station's directions apart)"},
      {"link_id,period,class,count\nL1,AM,auto,5\nL1,AM,auto,6\n",
       {"--periods", "AM:1", "--classes", "auto:1"},
       "counts.csv: rows 2 and 3 give the link of links.csv: row 2 two counts of period AM and class auto"},
      {"link_id,period,count\nL1,AM,-5\n",
       {"--periods", "AM:1"},
       "counts.csv: row 2, column count: the count -5 of the link of links.csv: row 2 is negative"},
  };
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.error);
    ScratchDir dir;
    dir.write("links.csv", k_links);
    dir.write("counts.csv", c.counts);
    testing::RunResult result = dir.run(NORAX_NET_EXE, with(k_build, c.options));
    EXPECT_EQ(2, result.exit_status);
    EXPECT_EQ("norax-net: " + c.error + "\n", result.err);
    EXPECT_FALSE(dir.exists("OUT.NET"));
    EXPECT_FALSE(dir.exists("NXCOUNTS.CSV"));
  }
}

}  // namespace
}  // namespace norax
