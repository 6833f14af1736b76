// norax-net build's files about the links beside the network: NXSPEEDS.CSV,
// observed speeds joined by link or through a crosswalk of road segments
// (tmc), and NXLINKMAP.CSV, the ids, names, stations and geographies of the
// link rows. The expected figures come from each test's own tables.
#include <gtest/gtest.h>

#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/csv_reader.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;
using Rows = std::vector<std::vector<std::string>>;

// The data rows of a CSV text (the header row checked and dropped).
Rows data_rows(const std::string& text, const std::string& header) {
  CsvRecordReader records(text);
  Rows rows;
  bool first = true;
  while (records.next()) {
    std::vector<std::string> cells(records.fields().begin(), records.fields().end());
    if (first) {
      std::string names;
      for (const std::string& cell : cells) names += (names.empty() ? "" : ",") + cell;
      EXPECT_EQ(header, names);
      first = false;
      continue;
    }
    rows.push_back(cells);
  }
  return rows;
}

const char* const k_speeds_header = "a,b,period,speed_mph,epochs,matched_share";
const char* const k_map_header = "a,b,link_id,name,station,geography";

// Three one-way links of lengths 2, 1 and 0.5.
const char* const k_links =
    "link_id,from_node_id,to_node_id,length,twoway,area_type\nL1,1,2,2,0,1\nL2,2,3,1,0,1\nL3,3,4,0.5,0,1\n";

// A number with all the digits it needs to read back.
std::string text_of(double value) {
  std::ostringstream out;
  out << std::setprecision(17) << value;
  return out.str();
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Segments over several links: each link takes the harmonic mean of its
// segments' speeds weighted by matched length, sum L / sum (L / s), their
// epochs summed (unknown when a segment gives none), and matched_share = sum
// L / the link's length; units of length cancel out and speeds in km/h are
// converted.
TEST(LinkFilesBuild, CrosswalkTakesTheHarmonicMeanByMatchedLength) {
  struct Segment {
    const char* tmc;
    double speed;
    const char* epochs;
  };
  const Segment k_segments[] = {{"T1", 60, "96"}, {"T2", 40, "90"}, {"T3", 30, ""}};
  struct Matched {
    const char* link;
    const char* tmc;
    double length;
  };
  const Matched k_matched[] = {{"L1", "T1", 1.2}, {"L1", "T2", 0.6}, {"L2", "T2", 0.4}, {"L2", "T3", 0.5},
                               {"L3", "T3", 0.5}};
  const std::map<std::string, std::tuple<int, int, double>> k_links_of = {
      {"L1", {1, 2, 2.0}}, {"L2", {2, 3, 1.0}}, {"L3", {3, 4, 0.5}}};
  std::string speeds = "tmc,speed,epochs\n", crosswalk = "link_id,tmc,matched_length\n";
  for (const Segment& s : k_segments) speeds += std::string(s.tmc) + "," + std::to_string(s.speed) + "," + s.epochs + "\n";
  for (const Matched& m : k_matched)
    crosswalk += std::string(m.link) + "," + m.tmc + "," + std::to_string(m.length) + "\n";

  struct Case {
    std::vector<std::string> options;
    double mph_per_unit;
  };
  const Case k_cases[] = {{{}, 1.0}, {{"--speed-unit", "kmh", "--length-unit", "km"}, 1 / 1.609344}};
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.mph_per_unit);
    ScratchDir dir;
    dir.write("links.csv", k_links);
    dir.write("speeds.csv", speeds);
    dir.write("crosswalk.csv", crosswalk);
    testing::RunResult result = dir.run(
        NORAX_NET_EXE,
        with({"build", "links.csv", "OUT.NET", "--speeds", "speeds.csv", "--crosswalk", "crosswalk.csv"}, c.options));
    ASSERT_EQ(0, result.exit_status) << result.err;
    EXPECT_NE(std::string::npos, result.err.find("norax-net: speeds.csv: observed speeds for 3 of 3 links\n"))
        << result.err;

    Rows rows = data_rows(dir.read("NXSPEEDS.CSV"), k_speeds_header);
    ASSERT_EQ(3u, rows.size());
    for (const auto& [link, place] : k_links_of) {
      SCOPED_TRACE(link);
      double length = 0, time = 0;
      long epochs = 0;
      bool epochs_known = true;
      for (const Matched& m : k_matched) {
        if (m.link != link) continue;
        for (const Segment& s : k_segments)
          if (std::string(s.tmc) == m.tmc) {
            length += m.length;
            time += m.length / s.speed;
            epochs_known = epochs_known && *s.epochs != '\0';
            if (epochs_known) epochs += std::stol(s.epochs);
          }
      }
      const auto& [a, b, link_length] = place;
      const std::vector<std::string>* row = nullptr;
      for (const auto& r : rows)
        if (r[0] == std::to_string(a) && r[1] == std::to_string(b)) row = &r;
      ASSERT_NE(nullptr, row);
      EXPECT_EQ("", (*row)[2]);
      EXPECT_NEAR(length / time * c.mph_per_unit, std::stod((*row)[3]), 1e-12 * length / time);
      EXPECT_EQ(epochs_known ? std::to_string(epochs) : "", (*row)[4]);
      EXPECT_NEAR(length / link_length, std::stod((*row)[5]), 1e-12);
    }
  }
}

// Rows keyed by link_id or by node pair, with periods mapped by --periods:
// the speed as given (converted to mph), matched_share 1, one row per link
// and period in network order, periods in the order the table names them;
// rows matching no link stop the build or, with --unmatched warn, are passed
// over and counted; segments of a crosswalk are averaged period by period.
TEST(LinkFilesBuild, SpeedsByLinkIdNodePairAndPeriod) {
  struct Case {
    std::string speeds;
    std::vector<std::string> options;
    Rows expected;
    std::string said;  // a line on standard error
    std::string crosswalk = "";
  };
  // Two segments of a mile each on L1 in AM, one in PM: each period takes its
  // own segments, and its own share of the link.
  const std::string k_am_speed = text_of(2 / (1 / 40.0 + 1 / 20.0));
  const Case k_cases[] = {
      {"link_id,speed\nL2,35\n", {}, {{"2", "3", "", "35", "", "1"}}, "observed speeds for 1 of 3 links"},
      {"from_node_id,to_node_id,speed,epochs\n1,2,50.5,20\n3,4,,\n",
       {},
       {{"1", "2", "", "50.5", "20", "1"}},
       "1 row without a speed passed over"},
      {"link_id,period,speed\nL3,PM,25\nL1,AM,40\nL1,PM,30\nL1,,45\n",
       {"--groups", "2", "--periods", "AM:1,PM:2"},
       {{"1", "2", "PM", "30", "", "1"},
        {"1", "2", "AM", "40", "", "1"},
        {"1", "2", "", "45", "", "1"},
        {"3", "4", "PM", "25", "", "1"}},
       "observed speeds for 2 of 3 links"},
      {"link_id,speed\nL1,80.4672\nL9,50\nL8,40\n",
       {"--speed-unit", "kmh", "--unmatched", "warn"},
       {{"1", "2", "", "50", "", "1"}},
       "2 rows matching no link passed over: row 3 (link_id L9), row 4 (link_id L8)"},
      {"link_id,from_node_id,to_node_id,speed\nL2,2,3,20\n,3,4,22\n",
       {"--join", "nodes"},
       {{"2", "3", "", "20", "", "1"}, {"3", "4", "", "22", "", "1"}},
       "observed speeds for 2 of 3 links"},
      {"link_id,time_period,speed\nL2,PM,33\n",
       {"--groups", "2", "--periods", "AM:1,PM:2"},
       {{"2", "3", "PM", "33", "", "1"}},
       "observed speeds for 1 of 3 links"},
      {"tmc,period,speed\nT1,AM,40\nT2,AM,20\nT1,PM,50\n",
       {"--groups", "2", "--periods", "AM:1,PM:2", "--crosswalk", "crosswalk.csv"},
       {{"1", "2", "AM", k_am_speed, "", "1"}, {"1", "2", "PM", "50", "", "0.5"}},
       "observed speeds for 1 of 3 links",
       "link_id,tmc,matched_length\nL1,T1,1\nL1,T2,1\n"},
  };
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.speeds);
    ScratchDir dir;
    dir.write("links.csv", k_links);
    dir.write("speeds.csv", c.speeds);
    dir.write("crosswalk.csv", c.crosswalk);
    testing::RunResult result =
        dir.run(NORAX_NET_EXE, with({"build", "links.csv", "OUT.NET", "--speeds", "speeds.csv"}, c.options));
    ASSERT_EQ(0, result.exit_status) << result.err;
    EXPECT_NE(std::string::npos, result.err.find("norax-net: speeds.csv: " + c.said + "\n")) << result.err;
    Rows rows = data_rows(dir.read("NXSPEEDS.CSV"), k_speeds_header);
    ASSERT_EQ(c.expected.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::vector<std::string> got = rows[i], want = c.expected[i];
      // Speeds converted from km/h are compared as numbers.
      EXPECT_NEAR(std::stod(want[3]), std::stod(got[3]), 1e-9);
      got[3] = want[3] = "";
      EXPECT_EQ(want, got) << "row " << i + 1;
    }
  }
}

// Every wrong speed or crosswalk row stops the build with one line naming
// the file, the row and what is wrong, and leaves the output alone.
TEST(LinkFilesBuild, WrongSpeedsAndCrosswalksStopTheBuild) {
  struct Case {
    std::string speeds, crosswalk;
    std::vector<std::string> options;
    std::string said;
  };
  const std::string k_crosswalk = "link_id,tmc,matched_length\nL1,T1,1\nL2,T1,0.5\n";
  const Case k_cases[] = {
      {"link_id,period,speed\nL1,EV,30\n", "", {"--periods", "AM:1"},
       "speeds.csv: row 2, column period: period EV is not one of --periods (a speed of the whole day has an empty "
       "period)"},
      {"link_id,period,speed\nL1,Daily,30\n", "", {"--periods", "AM:1", "--total", "Daily"},
       "speeds.csv: row 2, column period: period Daily is not one of --periods (a speed of the whole day has an "
       "empty period)"},
      {"link_id,period,speed\nL1,AM,30\n", "", {},
       "speeds.csv: row 2, column period: period AM: --periods NAME:G,... maps the periods to the network's groups"},
      {"link_id,speed\nL1,30\n", "", {"--periods", "AM:1,PM:2"},
       "--periods PM:2: the network has 1 group (--groups)"},
      {"link_id,speed\nL1,0\n", "", {}, "speeds.csv: row 2, column speed: the speed 0 is not above 0"},
      {"link_id,speed\nL1,-5\n", "", {}, "speeds.csv: row 2, column speed: the speed -5 is not above 0"},
      {"link_id,speed,epochs\nL1,30,2.5\n", "", {},
       "speeds.csv: row 2, column epochs: \"2.5\" is not a whole number of epochs"},
      {"link_id,speed\nL1,30\nL1,31\n", "", {}, "speeds.csv: rows 2 and 3 give the link of links.csv: row 2 two speeds"},
      {"link_id,speed\nL7,30\n", "", {},
       "speeds.csv: row 2: link_id L7 matches no link of the network (--unmatched warn passes such rows over)"},
      {"link_id,kmh\nL1,30\n", "", {}, "speeds.csv: row 1: no column speed"},
      {"tmc,speed\nT1,30\n", "", {}, "speeds.csv: row 1: speeds by tmc: --crosswalk FILE gives the links of each tmc"},
      {"tmc,speed\nT1,30\nT9,40\n", k_crosswalk, {},
       "speeds.csv: row 3, column tmc: tmc T9 is on no link of the network by crosswalk.csv (--unmatched warn passes "
       "such rows over)"},
      {"tmc,speed\nT1,30\nT1,40\n", k_crosswalk, {}, "speeds.csv: rows 2 and 3 give tmc T1 two speeds"},
      {"tmc,speed\nT1,30\n", "link_id,tmc,matched_length\nL1,T1,1\nL1,T1,0.5\n", {},
       "crosswalk.csv: rows 2 and 3 both match tmc T1 to the link of links.csv: row 2"},
      {"tmc,speed\nT1,30\n", "link_id,tmc,matched_length\nL1,T1,-1\n", {},
       "crosswalk.csv: row 2, column matched_length: the matched_length -1 is negative"},
      {"tmc,speed\nT1,30\n", "link_id,tmc,matched_length\nL9,T1,1\n", {},
       "crosswalk.csv: row 2: link_id L9 matches no link of the network (--unmatched warn passes such rows over)"},
      {"tmc,speed\nT1,30\n", "link_id,tmc\nL1,T1\n", {}, "crosswalk.csv: row 1: no column matched_length"},
      {"link_id,speed\nL1,30\n", "", {"--crosswalk", "crosswalk.csv"},
       "--crosswalk: joins the tmc rows of --speeds FILE to the links: give it"},
      {"link_id,speed\nL1,30\n", "", {"--periods", "AM:0"}, "--periods: AM:0: groups are numbered from 1"},
      {"link_id,speed\nL1,30\n", "", {"--periods", "AM:1,AM:2"}, "--periods: AM is given twice"},
  };
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.speeds + c.crosswalk);
    ScratchDir dir;
    dir.write("links.csv", k_links);
    dir.write("OUT.NET", "as it was");
    std::vector<std::string> args = {"build", "links.csv", "OUT.NET"};
    if (c.options != std::vector<std::string>{"--crosswalk", "crosswalk.csv"}) {
      dir.write("speeds.csv", c.speeds);
      args = with(args, {"--speeds", "speeds.csv"});
    }
    if (!c.crosswalk.empty()) {
      dir.write("crosswalk.csv", c.crosswalk);
      args = with(args, {"--crosswalk", "crosswalk.csv"});
    }
    testing::RunResult result = dir.run(NORAX_NET_EXE, with(args, c.options));
    EXPECT_EQ(2, result.exit_status);
    EXPECT_EQ("norax-net: " + c.said + "\n", result.err);
    EXPECT_EQ("as it was", dir.read("OUT.NET"));
    EXPECT_FALSE(dir.exists("NXSPEEDS.CSV"));
  }
}

// One row per entry with a link_id, name, station or geography: a pair of
// directed rows A-B and B-A (a two-way link) carries both ids, its own row's
// first, and takes the other row's texts where its own are blank; an
// undirected row gives both its entries its id; bytes that are not UTF-8
// become U+FFFD and are counted. The network itself is the same as without
// the text columns.
TEST(LinkFilesBuild, LinkMapKeepsIdsNamesStationsAndGeographies) {
  ScratchDir dir;
  dir.write("links.csv",
            "link_id,from_node_id,to_node_id,name,station,geography,directed\n"
            "10,1,2,Main St,S1,County A,\n"
            "11,2,1,,S2,,\n"
            "12,2,3,\"Elm \xFF Rd, north\",,County B,\n"
            "13,3,4,,,,false\n"
            ",4,5,,,,\n"
            ",5,6,Spur,,,\n");
  dir.write("plain.csv",
            "link_id,from_node_id,to_node_id,directed\n10,1,2,\n11,2,1,\n12,2,3,\n13,3,4,false\n,4,5,\n,5,6,\n");
  testing::RunResult result = dir.run(NORAX_NET_EXE, {"build", "links.csv", "OUT.NET"});
  ASSERT_EQ(0, result.exit_status) << result.err;
  EXPECT_NE(std::string::npos,
            result.err.find("norax-net: links.csv: replaced by U+FFFD in link ids, names, stations and geographies: 1 "
                            "(bytes that are not UTF-8 text, and control characters)\n"))
      << result.err;
  EXPECT_EQ(std::string::npos, result.err.find("columns passed over")) << result.err;
  const Rows expected = {
      {"1", "2", "10;11", "Main St", "S1", "County A"},
      {"2", "1", "11;10", "Main St", "S2", "County A"},
      {"2", "3", "12", "Elm \xEF\xBF\xBD Rd, north", "", "County B"},
      {"3", "4", "13", "", "", ""},
      {"4", "3", "13", "", "", ""},
      {"5", "6", "", "Spur", "", ""},
  };
  EXPECT_EQ(expected, data_rows(dir.read("NXLINKMAP.CSV"), k_map_header));
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, {"build", "plain.csv", "PLAIN.NET"}).exit_status);
  EXPECT_EQ(dir.read("PLAIN.NET"), dir.read("OUT.NET"));

  // A build without any of the texts removes the earlier NXLINKMAP.CSV and
  // NXSPEEDS.CSV, which would describe another network.
  dir.write("NXSPEEDS.CSV", "from an earlier build");
  dir.write("bare.csv", "from_node_id,to_node_id\n1,2\n");
  result = dir.run(NORAX_NET_EXE, {"build", "bare.csv", "OUT.NET"});
  ASSERT_EQ(0, result.exit_status) << result.err;
  EXPECT_FALSE(dir.exists("NXLINKMAP.CSV"));
  EXPECT_FALSE(dir.exists("NXSPEEDS.CSV"));
  EXPECT_NE(std::string::npos,
            result.err.find("norax-net: NXLINKMAP.CSV of an earlier build removed: it describes another network\n"))
      << result.err;
}

// The station comes from the column --station-column names, else station,
// else measurement_id.
TEST(LinkFilesBuild, StationColumnByNameOrOption) {
  struct Case {
    std::string links;
    std::vector<std::string> options;
    std::string station;
  };
  const Case k_cases[] = {
      {"from_node_id,to_node_id,station,measurement_id\n1,2,S1,M1\n", {}, "S1"},
      {"from_node_id,to_node_id,measurement_id\n1,2,M1\n", {}, "M1"},
      {"from_node_id,to_node_id,station,count_site\n1,2,S1,C1\n", {"--station-column", "Count_Site"}, "C1"},
      {"from_node_id,to_node_id,station\n1,2,S1\n", {"--station-column", "count_site"}, "S1"},
  };
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.links);
    ScratchDir dir;
    dir.write("links.csv", c.links);
    testing::RunResult result = dir.run(NORAX_NET_EXE, with({"build", "links.csv", "OUT.NET"}, c.options));
    ASSERT_EQ(0, result.exit_status) << result.err;
    EXPECT_EQ((Rows{{"1", "2", "", "", c.station, ""}}), data_rows(dir.read("NXLINKMAP.CSV"), k_map_header));
  }
}

// An options file names its files beside itself.
TEST(LinkFilesBuild, OptionsFileNamesFilesBesideItself) {
  ScratchDir dir;
  dir.write("links.csv", k_links);
  std::filesystem::create_directory(dir.path() / "data");
  dir.write("data/speeds.csv", "tmc,speed\nT1,30\n");
  dir.write("data/crosswalk.csv", "link_id,tmc,matched_length\nL3,T1,0.25\n");
  dir.write("data/options", "--speeds speeds.csv\n--crosswalk crosswalk.csv\n");
  testing::RunResult result = dir.run(NORAX_NET_EXE, {"build", "links.csv", "OUT.NET", "--options", "data/options"});
  ASSERT_EQ(0, result.exit_status) << result.err;
  EXPECT_EQ((Rows{{"3", "4", "", "30", "", "0.5"}}), data_rows(dir.read("NXSPEEDS.CSV"), k_speeds_header));
}

}  // namespace
}  // namespace norax
