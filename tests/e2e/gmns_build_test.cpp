// norax-net on networks as planners bring them: GMNS link tables with a
// byte-order mark, quoted and upper-case names and extra columns; counts,
// assigned volumes and coordinates from tables of their own; ids renumbered;
// entries put in network order; and errors that leave the output alone.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "input/network.h"
#include "base/csv_reader.h"
#include "base/record_file.h"
#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;
using testing::read_links;

// Counts every start position of `part` in `text`, stepping one byte past each match, so
// overlapping matches count too. The tests use it to require that a message appears exactly once
// in standard error, not merely somewhere in it.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Units from config.csv (km, km/h), capacity per lane and hour times 10 for the
// period, names of facility types, one undirected link, counts keyed by link
// and by node pair, volumes of a link performance table, coordinates of a
// node table, and ids past the 16-bit field renumbered 1..N.
TEST(GmnsBuild, LinkTableWithCountsVolumesAndNodesReadsBackFieldByField) {
  // The GMNS example feeds one build four tables at once: links, counts, assigned volumes and node
  // coordinates. It then checks each stored field of every entry against numbers worked out by
  // hand.
  ScratchDir dir;
  // long_length km and speed kmh make LENGTH and free_speed read as kilometres and km/h, so every
  // expected distance below divides by 1.609344.
  dir.write("config.csv", "long_length,speed,crs\nkm,kmh,EPSG:4326\n");
  // The header opens with a byte-order mark and mixes quoted, upper-case and mixed-case names.
  // L7's capacity "1,800" is quoted so that its comma stays inside the cell and reads as 1800. L8
  // is undirected and yields two entries. L9 has a blank free_speed. The geometry column is unused
  // and must be reported as passed over.
  dir.write("link.csv",
            "\xEF\xBB\xBF\"Link_ID\",FROM_NODE_ID,To_Node_Id,name,Directed,LENGTH,lanes,capacity,free_speed,"
            "facility_type,area_type,geometry\r\n"
            "L7,100005,100001,\"Main St, north\",true,3.218688,2,\"1,800\",96.56064,arterial,3,"
            "\"LINESTRING (-72.4 41.3, -72.5 41.25)\"\r\n"
            "L8,100001,100003,\"Elm \"\"Old\"\" Rd\",false,0.804672,1,900,48.28032,Local,4,\r\n"
            "L9,100003,100005,Spur,TRUE,1.609344,3,2000,,freeway,2,\r\n");
  // One count is keyed by LINK_ID (L7). The other is keyed by the node pair 100003-100001, the
  // reverse direction of undirected L8. That makes 2 of the 4 entries counted.
  dir.write("counts.csv", "LINK_ID,from_node_id,to_node_id,count,station\nL7,,,12000,S1\n,100003,100001,4500,S2\n");
  // L7's 11000.4 must round to 11000. Both directions of undirected L8 are given by node pair with
  // a blank link_id, so all four entries get a volume. The travel_time column becomes the
  // congested time.
  dir.write("link_performance.csv",
            "link_id,from_node_id,to_node_id,time_period,volume,travel_time,speed,VOC\n"
            "L7,100005,100001,0700_0800,11000.4,2.5,48,0.3\n"
            "L9,100003,100005,0700_0800,3000,1.25,48,0.05\n"
            ",100001,100003,0700_0800,5000,1.1,,\n"
            ",100003,100001,0700_0800,4000,1.2,,\n");
  // Node 100009 lies on no link, and it must not appear in either node file below.
  dir.write("node.csv",
            "node_id,name,x_coord,y_coord\n100001,A,-72.5,41.25\n100003,B,-72.45,41.275\n100005,C,-72.4,41.3\n"
            "100009,D,0,0\n");
  // The ids exceed the 65535 that a node field holds, so --renumber is needed. --capacity-per-lane
  // multiplies capacity by lanes, and --capacity-factor 10 scales that again.
  testing::RunResult result = dir.run(
      NORAX_NET_EXE, {"build", "link.csv", "VAVUZI.XXX", "--renumber", "--ft-map=arterial:21,local:41,freeway:11",
                      "--capacity-per-lane", "--capacity-factor", "10", "--counts", "counts.csv", "--volumes",
                      "link_performance.csv", "--nodes", "node.csv"});
  // The build must succeed; on failure the assertion prints its standard error.
  ASSERT_EQ(0, result.exit_status) << result.err;
  // Each of the three summary lines must appear exactly once.
  EXPECT_EQ(1u, occurrences(result.err, "norax-net: link.csv: columns passed over: geometry\n")) << result.err;
  EXPECT_EQ(1u, occurrences(result.err, "norax-net: counts.csv: 2 of 4 links got a count\n")) << result.err;
  EXPECT_EQ(1u, occurrences(result.err, "norax-net: link_performance.csv: volumes for 4 of 4 links\n")) << result.err;

  // Ids in ascending order: 100001 -> 1, 100003 -> 2, 100005 -> 3.
  EXPECT_EQ("node,id\r\n1,100001\r\n2,100003\r\n3,100005\r\n", dir.read("NXNODEMAP.CSV"));
  // Coordinates are keyed by the new numbers and copied as given. The unused node 100009 is left
  // out, leaving three rows.
  EXPECT_EQ("node,x,y\r\n1,-72.5,41.25\r\n2,-72.45,41.275\r\n3,-72.4,41.3\r\n", dir.read("NXNODES.CSV"));

  // Multiplying kilometres by this gives miles; for example, 3.218688 km becomes 2 miles.
  const double km = 1 / 1.609344;  // miles
  // Expected values are in miles and minutes. The checks below convert them to the hundredths the
  // network stores, so L7's 2 miles at 60 mph become distance 200 and free-flow time 200.
  struct Expected {
    int a, b, ft, lanes, at;
    double miles, ff_minutes;
    int capacity, count, volume;
    double minutes;
    bool two_way;
  };
  // In ascending (A, B) order: L8 both ways, L9, L7.
  const Expected k_expected[] = {
      {1, 2, 41, 1, 4, 0.804672 * km, 0.804672 / 48.28032 * 60, 900 * 1 * 10, 0, 5000, 1.1, true},
      {2, 1, 41, 1, 4, 0.804672 * km, 0.804672 / 48.28032 * 60, 900 * 1 * 10, 4500, 4000, 1.2, true},
      {2, 3, 11, 3, 2, 1.609344 * km, 0, 2000 * 3 * 10, 0, 3000, 1.25, false},
      {3, 1, 21, 2, 3, 3.218688 * km, 3.218688 / 96.56064 * 60, 1800 * 2 * 10, 12000, 11000, 2.5, false},
  };
  // read_links returns the entries in the order they sit in the file, so the checks below also
  // test the sort order.
  std::vector<Link> links = read_links(dir, "VAVUZI.XXX");
  // There are four entries from three rows, because L8 is undirected.
  ASSERT_EQ(std::size(k_expected), links.size());
  for (std::size_t i = 0; i < links.size(); ++i) {
    const Expected& e = k_expected[i];
    const Link& link = links[i];
    SCOPED_TRACE(std::to_string(e.a) + "-" + std::to_string(e.b));
    EXPECT_EQ(e.a, link.a_node);
    EXPECT_EQ(e.b, link.b_node);
    EXPECT_EQ(e.ft, link.ft);
    EXPECT_EQ(e.lanes, link.lanes);
    EXPECT_EQ(e.at, link.area_type);
    // Distances are stored in hundredths of a mile and rounded. For example, L8's 0.804672 km is
    // 0.5 mile, stored as 50.
    EXPECT_EQ(std::lround(e.miles * 100), link.distance);
    // L9's blank free_speed gives a free-flow time of 0. L8's 0.5 mile at 30 mph gives 1 minute,
    // stored as 100.
    EXPECT_EQ(std::lround(e.ff_minutes * 100), link.ff_time);
    EXPECT_EQ(0, link.alt_time);
    // Capacity is the per-lane value times lanes times the factor, for example 900 × 1 × 10 = 9000
    // for L8.
    EXPECT_EQ(e.capacity, link.capacity);
    EXPECT_EQ(e.count, link.count);
    // L7's 11000.4 must come back as the whole number 11000.
    EXPECT_EQ(e.volume, link.volume(0, 0, 1));
    // Congested time is in hundredths of a minute, so L7's travel_time 2.5 becomes 250.
    EXPECT_EQ(std::lround(e.minutes * 100), link.congested[0]);
    EXPECT_EQ(e.two_way, link.two_way);
    EXPECT_EQ(1, link.check);
    // No table gives a screenline, so every entry keeps 0.
    EXPECT_EQ(0, link.screenline);
  }
  // Snapshots every file in the folder, including VAVUZI.XXX and both node files of the first
  // build.
  std::map<std::string, std::string> inputs = dir.files();
  // A second, identical build writes to another output name. Every earlier file must still match
  // its snapshot byte for byte.
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE,
                       {"build", "link.csv", "SECOND.XXX", "--renumber", "--ft-map=arterial:21,local:41,freeway:11",
                        "--capacity-per-lane", "--capacity-factor", "10", "--counts", "counts.csv", "--volumes",
                        "link_performance.csv", "--nodes", "node.csv"})
                   .exit_status);
  for (const auto& [name, bytes] : inputs) EXPECT_EQ(bytes, dir.read(name)) << name << " changed";
}

// Without a record column the entries come out in ascending (A, B) order;
// --keep-order keeps the rows' order and warns at the first row out of order;
// dump then build gives that network back byte for byte.
TEST(GmnsBuild, EntriesComeInNetworkOrderUnlessKept) {
  // Without --keep-order, rows are sorted by A node then B node; with it, the row order stays and
  // only a warning is given.
  ScratchDir dir;
  // obs_volume_note is an extra column and is ignored. Node 13 must sort after node 2 by value,
  // which would not happen if the ids were compared as text.
  dir.write("links.csv",
            "from_node_id,to_node_id,count,obs_volume_note\n1,2,10,a\n2,1,20,b\n1,13,30,c\n13,1,40,d\n2,3,50,e\n");
  // Node files of an earlier build describe another network: they go.
  dir.write("NXNODEMAP.CSV", "node,id\r\n1,100001\r\n");
  dir.write("NXNODES.CSV", "node,x,y\r\n1,0,0\r\n");
  testing::RunResult sorted = dir.run(NORAX_NET_EXE, {"build", "links.csv", "SORTED.NET"});
  ASSERT_EQ(0, sorted.exit_status);
  // A build without --nodes or --renumber deletes both stale node files instead of leaving them to
  // describe the wrong network.
  EXPECT_FALSE(dir.exists("NXNODEMAP.CSV") || dir.exists("NXNODES.CSV"));
  EXPECT_NE(std::string::npos, sorted.err.find("norax-net: NXNODEMAP.CSV of an earlier build removed: it describes "
                                               "another network\n"))
      << sorted.err;
  // Sorted numerically by A then B, with each row's count travelling along with it.
  const std::vector<std::tuple<int, int, int>> k_sorted = {
      {1, 2, 10}, {1, 13, 30}, {2, 1, 20}, {2, 3, 50}, {13, 1, 40}};
  std::vector<std::tuple<int, int, int>> got;
  for (const Link& link : read_links(dir, "SORTED.NET")) got.emplace_back(link.a_node, link.b_node, link.count);
  EXPECT_EQ(k_sorted, got);

  // --keep-order is given before the file names, so options are accepted in that position.
  testing::RunResult kept = dir.run(NORAX_NET_EXE, {"build", "--keep-order", "links.csv", "KEPT.NET"});
  ASSERT_EQ(0, kept.exit_status) << kept.err;
  // Rows are numbered with the header as row 1. Row 4 is 1-13, the first row that comes after a
  // larger pair (2-1).
  EXPECT_NE(std::string::npos,
            kept.err.find("norax-net: links.csv: row 4: entry 1-13 comes after 2-1: the network is not in ascending A "
                          "node, B node order, which a run's dBASE lookup and two-way merge rely on (the order is kept "
                          "for --keep-order)\n"))
      << kept.err;
  got.clear();
  for (const Link& link : read_links(dir, "KEPT.NET")) got.emplace_back(link.a_node, link.b_node, link.count);
  EXPECT_EQ((std::vector<std::tuple<int, int, int>>{{1, 2, 10}, {2, 1, 20}, {1, 13, 30}, {13, 1, 40}, {2, 3, 50}}),
            got);

  // dump writes the network back out as a CSV table plus an options file. For a network out of
  // order, that options file carries --keep-order.
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, {"dump", "KEPT.NET", "dump.csv", "dump.options"}).exit_status);
  EXPECT_NE(std::string::npos, dir.read("dump.options").find("\n--keep-order\n"));
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, {"build", "dump.csv", "AGAIN.NET", "--options", "dump.options"}).exit_status);
  // Building again from the dump with its options must reproduce the kept-order network exactly,
  // byte for byte.
  EXPECT_EQ(dir.read("KEPT.NET"), dir.read("AGAIN.NET"));
  // A sorted network's dump needs no --keep-order, so the option must be absent.
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, {"dump", "SORTED.NET", "dump.csv", "dump.options"}).exit_status);
  EXPECT_EQ(std::string::npos, dir.read("dump.options").find("--keep-order"));
}

// --renumber numbers whole-number ids by value, then text ids in byte order;
// --clamp stores a length too long for its field as 40.95 miles and says so.
TEST(GmnsBuild, RenumberOrdersIdsByValueThenTextAndClampStoresTheLargest) {
  // This builds mixed numeric and text ids, plus one length too long for its field.
  ScratchDir dir;
  // In the expected map, whole-number ids come first by value (9 before 10, although "10" < "9" as
  // text), then text ids in byte order (A2 before B7). The length 45 exceeds the field's 40.95
  // miles.
  dir.write("links.csv", "from_node_id,to_node_id,length\nB7,9,1\n10,A2,45\n9,10,2\n");
  testing::RunResult result = dir.run(NORAX_NET_EXE, {"build", "links.csv", "OUT.NET", "--renumber", "--clamp"});
  ASSERT_EQ(0, result.exit_status) << result.err;
  // The expected map, 9→1, 10→2, A2→3 and B7→4, comes from that ordering.
  EXPECT_EQ("node,id\r\n1,9\r\n2,10\r\n3,A2\r\n4,B7\r\n", dir.read("NXNODEMAP.CSV"));
  // The clamp is reported once, with a count and the first place it happened (row 3, header
  // counted as row 1).
  EXPECT_NE(std::string::npos, result.err.find("norax-net: 1 values of length clamped to 40.95 miles, the first at "
                                               "links.csv: row 3, column length\n"))
      << result.err;
  std::vector<std::tuple<int, int, int>> got;
  for (const Link& link : read_links(dir, "OUT.NET")) got.emplace_back(link.a_node, link.b_node, link.distance);
  // After renumbering, B7-9 becomes 4-1 and sorts last. 10-A2 becomes 2-3 and is clamped to 4095
  // hundredths. 9-10 becomes 1-2 with 200.
  EXPECT_EQ((std::vector<std::tuple<int, int, int>>{{1, 2, 200}, {2, 3, 4095}, {4, 1, 100}}), got);
}

// Every error is one line on standard error with exit status 2, and leaves
// the output file as it was and writes nothing beside it.
TEST(GmnsBuild, ErrorsAreOneLineAndLeaveTheOutputAlone) {
  // One failing build: the files written before the run, the arguments, and the exact message that
  // follows the "norax-net: " prefix.
  struct Case {
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    std::string error;
  };
  // Link 2 is undirected, so it covers both 20-30 and 30-20. With the header as row 1, link 1 is
  // row 2 and link 2 is row 3, which is how the count errors below name them.
  const std::string k_links = "link_id,from_node_id,to_node_id,directed,length\n1,10,20,true,1\n2,20,30,false,2\n";
  const std::vector<std::string> k_build = {"build", "links.csv", "OUT.NET"};
  // Appends extra options after the basic build arguments.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = k_build;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // Each limit message gives its bound in the unit the user chose. For example, 40.95 miles ×
  // 1.609344 ≈ 65.9 km. Likewise, 40 miles at 50 km/h takes 40 × 1.609344 / 50 × 60 ≈ 77.25
  // minutes, which fits as a length but not as a time. Names missing an FT code are grouped and
  // sorted, each with its row count and first row, while the numeric "11" passes. The last three
  // cases use tntp and need no files.
  const Case k_cases[] = {
      {{{"links.csv", "from_node_id,to_node_id\n1,100001\n"}},
       k_build,
       "links.csv: row 2, column to_node_id: node 100001 is past 65535, the largest node number the network holds "
       "(--renumber numbers the nodes 1..N)"},
      {{{"links.csv", "from_node_id,to_node_id\n1,B7\n"}},
       k_build,
       "links.csv: row 2, column to_node_id: node \"B7\" is not a node number (--renumber numbers the nodes 1..N)"},
      {{{"links.csv", "from_node_id,to_node_id,length\n1,2,45\n"}},
       k_build,
       "links.csv: row 2, column length: 45 does not fit: the field holds at most 40.95 miles (--length-unit names "
       "the column's unit; --clamp stores the largest value)"},
      {{{"links.csv", "from_node_id,to_node_id,length\n1,2,70\n"}},
       with({"--length-unit", "km"}),
       "links.csv: row 2, column length: 70 does not fit: the field holds at most 65.9 km (--length-unit names the "
       "column's unit; --clamp stores the largest value)"},
      {{{"links.csv", "from_node_id,to_node_id,length,free_speed\n1,2,40,50\n"}},
       with({"--speed-unit", "kmh"}),
       "links.csv: row 2, column free_speed: a free-flow time of 77.25 minutes (length / free_speed) does not fit: "
       "the field holds at most 40.95 minutes (--length-unit and --speed-unit name the units; --clamp stores the "
       "largest value)"},
      {{{"links.csv", "from_node_id,to_node_id,facility_type\n1,2,freeway\n"}},
       k_build,
       "links.csv: a name has no FT code: \"freeway\" (1 row, the first row 2) (--ft-map NAME:CODE,..., --ft-map FILE "
       "of name,code rows, or --ft-map osm)"},
      {{{"links.csv", "from_node_id,to_node_id,facility_type\n1,2,hot\n2,3,arterial\n3,4,hot\n4,5,11\n"}},
       k_build,
       "links.csv: 2 names have no FT code: \"arterial\" (1 row, the first row 3), \"hot\" (2 rows, the first row 2) "
       "(--ft-map NAME:CODE,..., --ft-map FILE of name,code rows, or --ft-map osm)"},
      {{{"links.csv", "from_node_id,to_node_id\n0,2\n"}},
       k_build,
       "links.csv: row 2, column from_node_id: node 0 is not a node number: a network numbers its nodes from 1 "
       "(--renumber numbers the nodes 1..N)"},
      {{{"links.csv", "from_node_id,to_node_id\n-3,2\n"}},
       k_build,
       "links.csv: row 2, column from_node_id: node \"-3\" is not a node number (--renumber numbers the nodes 1..N)"},
      // An unquoted thousands separator gives the row a cell too many.
      {{{"links.csv", "from_node_id,to_node_id,capacity,count\n1,2,40,000,12000\n"}},
       k_build,
       "links.csv: row 2: 5 cells, but row 1 has 4"},
      {{{"links.csv", "from_node_id,to_node_id,area_type\n1,2,3\n"}},
       with({"--area-type", "2"}),
       "links.csv: row 1: the area_type column and --area-type both give the area types; keep one"},
      {{{"links.csv", k_links}},
       with({"--area-rings", "0.5"}),
       "--area-rings: measures the distances of the node coordinates of --nodes FILE: give it"},
      {{{"links.csv", k_links}}, with({"--area-type", "2", "--area-rings", "0.5"}),
       "--area-type and --area-rings: give one of them"},
      {{{"links.csv", k_links}}, with({"--crs", "EPSG:abc", "--nodes", "n.csv"}),
       "--crs: \"EPSG:abc\" is not a coordinate reference system as EPSG:N (--crs EPSG:N gives one)"},
      {{{"links.csv", k_links}}, with({"--join", "name"}), "--join: \"name\": auto, link_id or nodes expected"},
      {{{"links.csv", k_links}}, with({"--unmatched", "skip"}), "--unmatched: \"skip\": error or warn expected"},
      // Both keys of a row must name one link.
      {{{"links.csv", k_links}, {"counts.csv", "link_id,from_node_id,to_node_id,count\n1,20,30,5\n"}},
       with({"--counts", "counts.csv"}),
       "counts.csv: row 2: link_id 1 names the link of links.csv: row 2 and the node pair 20-30 names the link of "
       "links.csv: row 3 (--join link_id or --join nodes joins by one key)"},
      {{{"links.csv", k_links}, {"counts.csv", "link_id,from_node_id,to_node_id,count\n1,30,10,5\n"}},
       with({"--counts", "counts.csv"}),
       "counts.csv: row 2: link_id 1 names the link of links.csv: row 2 and the node pair 30-10 names no link "
       "(--join link_id or --join nodes joins by one key)"},
      {{{"links.csv", k_links}, {"volumes.csv", "link_id,time_period,volume\n1,am,5\n1,pm,6\n"}},
       with({"--volumes", "volumes.csv"}),
       "volumes.csv: rows of 2 time periods (am, pm): --period NAME joins those of one"},
      {{{"links.csv", k_links}, {"volumes.csv", "link_id,time_period,volume\n1,am,5\n1,pm,6\n"}},
       with({"--volumes", "volumes.csv", "--period", "md"}),
       "volumes.csv: no row of time_period md (--period); the periods are am, pm"},
      {{{"links.csv", "from_node_id,to_node_id,directed\n1,2,maybe\n"}},
       k_build,
       "links.csv: row 2, column directed: \"maybe\" is neither true nor false"},
      {{{"links.csv", "from_node_id,to_node_id,name\n1,2,\"open\n"}},
       k_build,
       "links.csv: row 2: a double quote is not closed"},
      {{{"links.csv", k_links}, {"counts.csv", "link_id,count\n1,5\n3,6\n"}},
       with({"--counts", "counts.csv"}),
       "counts.csv: row 3: link_id 3 matches no link of the network (--unmatched warn passes such rows over)"},
      {{{"links.csv", k_links}, {"counts.csv", "from_node_id,to_node_id,count\n10,20,5\n30,20,7\n10,20,6\n"}},
       with({"--counts", "counts.csv"}),
       "counts.csv: rows 2 and 4 give the link of links.csv: row 2 two counts"},
      {{{"links.csv", k_links}, {"counts.csv", "link_id,count\n1,-5\n"}},
       with({"--counts", "counts.csv"}),
       "counts.csv: row 2, column count: the count -5 of the link of links.csv: row 2 is negative"},
      {{{"links.csv", k_links}, {"counts.csv", "link_id,count\n2,5\n"}},
       with({"--counts", "counts.csv"}),
       "counts.csv: row 2: link_id 2 is undirected (links.csv: row 3); give its count by from_node_id and to_node_id, "
       "one row per direction"},
      {{{"links.csv", k_links}}, with({"--capacity-factor", "-1"}), "--capacity-factor: -1 is not above 0"},
      {{{"links.csv", k_links}}, with({"--ft-map", "freeway:150"}), "--ft-map: \"freeway:150\": FT codes lie in 1..99"},
      {{{"links.csv", k_links}},
       with({"--length-unit=furlongs"}),
       "--length-unit: \"furlongs\": miles, feet, km or meters expected"},
      {{{"links.csv", k_links}, {"config.csv", "long_length,speed\nleagues,mph\n"}},
       k_build,
       "config.csv: row 2, column long_length: unit \"leagues\" is not known"},
      {{{"links.csv", k_links}}, with({"--clamp=yes"}), "--clamp: takes no value"},
      {{},
       {"tntp", "--area-rings", "0.5,0.25", "net", "flow", "OUT.NET"},
       "--area-rings: the bounds must be above 0 and ascending (0.5,0.25)"},
      {{}, {"tntp", "net", "flow", "OUT.NET", "--capacity-factor=-1"}, "--capacity-factor: -1 is not above 0"},
      {{}, {"tntp", "net", "flow", "OUT.NET", "--ft-map", "1:150"}, "--ft-map: \"1:150\": FT codes lie in 1..99"},
  };
  // Each case runs in a fresh folder, and OUT.NET is filled beforehand with a marker text so that
  // any overwrite shows.
  for (const Case& c : k_cases) {
    ScratchDir dir;
    for (const auto& [name, text] : c.files) dir.write(name, text);
    dir.write("OUT.NET", "an earlier network");
    testing::RunResult result = dir.run(NORAX_NET_EXE, c.args);
    // Exit status 2 marks every error in this table.
    EXPECT_EQ(2, result.exit_status) << c.error;
    // The whole of standard error must be that single line, with no extra warnings before it.
    EXPECT_EQ("norax-net: " + c.error + "\n", result.err);
    // The failed build must leave the existing output file untouched.
    EXPECT_EQ("an earlier network", dir.read("OUT.NET")) << c.error;
    // Node files must not be created either, even where --nodes was given.
    EXPECT_FALSE(dir.exists("NXNODES.CSV") || dir.exists("NXNODEMAP.CSV")) << c.error;
  }
}

// tntp takes its options before the file names and as --name=value, joins a
// count table and writes the coordinates of a GMNS node table.
TEST(GmnsBuild, TntpTakesCountsAndNodesAndOptionsAnywhere) {
  // Checks tntp: option placement, a joined count table, node coordinates from a GMNS node table,
  // and area types.
  ScratchDir dir;
  // Lengths are in feet: 5280 feet is 1 mile, stored as 100, and 10560 feet is stored as 200.
  dir.write("net.tntp",
            "<NUMBER OF LINKS> 2\n<END OF METADATA>\n~ init_node term_node capacity length free_flow_time b power "
            "speed toll link_type ;\n"
            "\t1\t2\t1800\t5280\t1.0\t0.15\t4\t0\t0\t1\t;\n"
            "\t2\t1\t3600\t10560\t2.0\t0.15\t4\t0\t0\t2\t;\n");
  // The flow file pads its cells with spaces before the tabs.
  dir.write("flow.tntp", "From \tTo \tVolume \tCost \n1 \t2 \t100 \t1.5 \n2 \t1 \t200 \t2.5 \n");
  // Only the 2-1 direction has a count, which gives the "1 of 2" message.
  dir.write("counts.csv", "from_node_id,to_node_id,count\n2,1,250\n");
  dir.write("node.csv", "node_id,x_coord,y_coord\n1,10.5,20\n2,11,20.25\n");
  // Options come before, between and after the file names, in both the "--name value" and
  // "--name=value" forms.
  testing::RunResult result = dir.run(NORAX_NET_EXE, {"tntp", "--length-unit", "feet", "--counts=counts.csv",
                                                      "net.tntp", "flow.tntp", "VAVUZI.XXX", "--nodes", "node.csv"});
  ASSERT_EQ(0, result.exit_status) << result.err;
  // The count summary must be the only thing on standard error.
  EXPECT_EQ("norax-net: counts.csv: 1 of 2 links got a count\n", result.err);
  std::vector<Link> links = read_links(dir, "VAVUZI.XXX");
  ASSERT_EQ(2u, links.size());
  EXPECT_EQ(100, links[0].distance);  // 5280 feet
  EXPECT_EQ(0, links[0].count);
  EXPECT_EQ(200, links[1].distance);
  EXPECT_EQ(250, links[1].count);
  EXPECT_EQ("node,x,y\r\n1,10.5,20\r\n2,11,20.25\r\n", dir.read("NXNODES.CSV"));

  // Area types as build gives them: --area-type for every link, or rings
  // around --area-center (the midpoint lies half as far from node 1 as node 2).
  struct AreaCase {
    std::vector<std::string> options;
    int area_type;
  };
  // Both links share the midpoint (10.75, 20.125). It lies half as far from node 1 as node 2 does,
  // so the ratio is 0.5. With rings 0.4,0.9 it falls in the second band, giving area type 2. With
  // ring 0.6 it stays inside the first band, giving area type 1.
  const AreaCase k_area_cases[] = {{{"--area-type", "4"}, 4},
                                   {{"--area-rings", "0.4,0.9", "--area-center", "10.5,20"}, 2},
                                   {{"--area-rings", "0.6", "--area-center", "10.5,20"}, 1}};
  for (const AreaCase& c : k_area_cases) {
    std::vector<std::string> args = {"tntp", "net.tntp", "flow.tntp", "AREA.NET", "--nodes", "node.csv",
                                     "--length-unit", "feet"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(0, dir.run(NORAX_NET_EXE, args).exit_status) << c.options[0];
    // Because both links share a midpoint, each must carry the same area type.
    for (const Link& link : read_links(dir, "AREA.NET")) EXPECT_EQ(c.area_type, link.area_type) << c.options[1];
  }
}

// The rows of a count table find their links by --join; the value column may
// be count, obs_volume or volume; a GMNS measurement.csv gives its rows of
// type link; --unmatched warn passes over rows that match no link; fractions
// are rounded and counted.
TEST(GmnsBuild, CountsJoinByTheChosenKey) {
  // One count table, with the options and expected outcome for building it onto the same
  // three-link cycle.
  struct Case {
    std::string counts;
    std::vector<std::string> options;
    std::vector<int> expected;  // counts of 10-20, 20-30, 30-10
    std::string said;           // a line on standard error
  };
  // The two keys disagree: link_id 1 is 10-20, but the pair 20-30 is link 2. --join decides which
  // key wins.
  const std::string k_both = "link_id,from_node_id,to_node_id,count\n1,20,30,5\n";
  // The value column may be named count, obs_volume or volume. The movement row is skipped.
  // Unmatched link_ids 9 and 7 are passed over with --unmatched warn. Fractions are rounded, 5.5
  // to 6 and 2.25 to 2.
  const Case k_cases[] = {
      {"link_id,from_node_id,to_node_id,count\n1,10,20,5\n", {}, {5, 0, 0}, "1 of 3 links got a count"},
      {"link_id,from_node_id,to_node_id,obs_volume\n,20,30,7\n", {}, {0, 7, 0}, "1 of 3 links got a count"},
      {"link_id,volume\n3,9\n", {}, {0, 0, 9}, "1 of 3 links got a count"},
      {k_both, {"--join", "nodes"}, {0, 5, 0}, "1 of 3 links got a count"},
      {k_both, {"--join", "link_id"}, {5, 0, 0}, "1 of 3 links got a count"},
      {"measurement_id,measurement_type,link_id,from_node_id,to_node_id,count\n1,link,,10,20,4\n"
       "2,movement,,20,30,99\n3,link,,30,10,6\n",
       {},
       {4, 0, 6},
       "1 row of a measurement_type other than link passed over"},
      {"link_id,count\n1,5\n9,6\n7,1\n",
       {"--unmatched", "warn"},
       {5, 0, 0},
       "2 rows matching no link passed over: row 3 (link_id 9), row 4 (link_id 7)"},
      {"link_id,count\n1,5.5\n2,2.25\n",
       {},
       {6, 2, 0},
       "2 fractional values of count rounded to whole vehicles, the first at counts.csv: row 2, column count"},
  };
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.counts);
    ScratchDir dir;
    // A twoway cell of 0 keeps each row one-way. The cycle 10-20, 20-30, 30-10 is already in
    // ascending order, so the expected counts line up with its rows.
    dir.write("links.csv", "link_id,from_node_id,to_node_id,twoway\n1,10,20,0\n2,20,30,0\n3,30,10,0\n");
    dir.write("counts.csv", c.counts);
    std::vector<std::string> args = {"build", "links.csv", "OUT.NET", "--counts", "counts.csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    testing::RunResult result = dir.run(NORAX_NET_EXE, args);
    ASSERT_EQ(0, result.exit_status) << result.err;
    // Each case's summary line must appear exactly once.
    EXPECT_EQ(1u, occurrences(result.err, "norax-net: counts.csv: " + c.said + "\n")) << result.err;
    std::vector<int> got;
    for (const Link& link : read_links(dir, "OUT.NET")) got.push_back(link.count);
    EXPECT_EQ(c.expected, got);
  }
}

// A volumes table of several time periods joins those of --period.
TEST(GmnsBuild, PeriodPicksTheVolumesOfOneTimePeriod) {
  // Picks one time period's rows from a volume table that mixes periods.
  ScratchDir dir;
  dir.write("links.csv", "link_id,from_node_id,to_node_id\n1,1,2\n2,2,3\n");
  // The pm period has a row for link 1 only, so link 2 gets no volume and no congested time.
  dir.write("volumes.csv", "link_id,time_period,volume,travel_time\n1,am,500,1.5\n2,am,600,2\n1,pm,700,2.5\n");
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, {"build", "links.csv", "OUT.NET", "--volumes", "volumes.csv", "--period", "pm"})
                   .exit_status);
  std::vector<std::pair<int, int>> got;
  for (const Link& link : read_links(dir, "OUT.NET")) got.emplace_back(link.volume(0, 0, 1), link.congested[0]);
  // Link 1 gets pm volume 700 with travel_time 2.5 stored as 250; link 2 gets (0, 0).
  EXPECT_EQ((std::vector<std::pair<int, int>>{{700, 250}, {0, 0}}), got);
}

// Directed rows A-B and B-A without a twoway cell become the two entries of a
// two-way link, one pair per row; a twoway cell and --no-pairing keep rows
// one-way.
TEST(GmnsBuild, ReverseRowsArePairedAsTwoWayLinks) {
  // Rows, options, expected entries in (A, B) order, and the number of pairs the build must
  // report.
  struct Case {
    std::string links;
    std::vector<std::string> options;
    std::vector<std::tuple<int, int, bool>> expected;  // in (A, B) order
    long pairs;
  };
  // Here 1-2 and 2-1 form one pair and 2-3 and 3-2 another. The second 3-2 finds no partner left,
  // and 1-3 has no reverse.
  const std::string k_links = "from_node_id,to_node_id\n1,2\n2,1\n2,3\n3,2\n3,2\n1,3\n";
  // In the default case, the extra 3-2 stays one-way next to the paired one. In the third case, a
  // twoway column keeps 1-2 and 2-1 one-way even where its cell is blank. In the fourth, the
  // undirected 1-2 row makes both directions two-way, and the directed 2-1 row stays a separate
  // one-way entry.
  const Case k_cases[] = {
      {k_links, {}, {{1, 2, true}, {1, 3, false}, {2, 1, true}, {2, 3, true}, {3, 2, true}, {3, 2, false}}, 2},
      {k_links,
       {"--no-pairing"},
       {{1, 2, false}, {1, 3, false}, {2, 1, false}, {2, 3, false}, {3, 2, false}, {3, 2, false}},
       0},
      {"from_node_id,to_node_id,twoway\n1,2,0\n2,1,\n", {}, {{1, 2, false}, {2, 1, false}}, 0},
      {"from_node_id,to_node_id,directed\n1,2,false\n2,1,true\n", {}, {{1, 2, true}, {2, 1, true}, {2, 1, false}}, 0},
  };
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.links);
    ScratchDir dir;
    dir.write("links.csv", c.links);
    std::vector<std::string> args = {"build", "links.csv", "OUT.NET"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    testing::RunResult result = dir.run(NORAX_NET_EXE, args);
    ASSERT_EQ(0, result.exit_status) << result.err;
    std::vector<std::tuple<int, int, bool>> got;
    for (const Link& link : read_links(dir, "OUT.NET")) got.emplace_back(link.a_node, link.b_node, link.two_way);
    EXPECT_EQ(c.expected, got);
    // When pairs are made, the message must appear exactly once. When none are made, the "0 pairs"
    // message must be absent.
    EXPECT_EQ(c.pairs == 0 ? 0u : 1u,
              occurrences(result.err, "norax-net: links.csv: " + std::to_string(c.pairs) +
                                          " pairs of directed rows A-B and B-A made two-way links (--no-pairing "
                                          "keeps them one-way)\n"))
        << result.err;
  }
}

// Area types come from the link table, the A node's row of the node table,
// --area-type, or rings around --area-center; with none of these every link
// has area type 1 and standard error names the ways to give them.
TEST(GmnsBuild, AreaTypesFromColumnsOptionsOrRings) {
  // Links, node table, options, and the expected area types of links 1-2, 2-3 and 3-1. An expected
  // 0 marks a case that must fail.
  struct Case {
    std::string links, nodes;
    std::vector<std::string> options;
    std::vector<int> expected;  // links 1-2, 2-3, 3-1
  };
  const std::string k_links = "from_node_id,to_node_id\n1,2\n2,3\n3,1\n";
  // Node 2 lies 300 east of node 1 and node 3 lies 400 north, so node 3 is the farthest at 400.
  const std::string k_nodes = "node_id,x_coord,y_coord\n1,1000,1000\n2,1300,1000\n3,1000,1400\n";
  // Rings of 0.5 around node 1: the midpoints lie 150, 250 and 200 from it,
  // the farthest node 400.
  std::vector<int> rings;
  // Midpoint distances divided by 400 give 0.375, 0.625 and 0.5, so the expected area types are 1,
  // 2 and 2.
  for (double distance : {150.0, 250.0, 200.0}) rings.push_back(distance / 400 >= 0.5 ? 2 : 1);
  // When the node table supplies area types, each link takes the value of its A node. Node 3's
  // blank cell makes link 3-1 fail.
  const Case k_cases[] = {
      {"from_node_id,to_node_id,area_type\n1,2,3\n2,3,4\n3,1,5\n", "", {}, {3, 4, 5}},
      {k_links, "node_id,x_coord,y_coord,area_type\n1,0,0,4\n2,1,1,5\n3,2,2,\n", {}, {4, 5, 0}},
      {k_links, "", {"--area-type", "2"}, {2, 2, 2}},
      {k_links, k_nodes, {"--area-rings", "0.5", "--area-center", "1000,1000"}, rings},
      {k_links, k_nodes, {}, {1, 1, 1}},
  };
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.links + c.nodes);
    ScratchDir dir;
    dir.write("links.csv", c.links);
    std::vector<std::string> args = {"build", "links.csv", "OUT.NET"};
    if (!c.nodes.empty()) {
      dir.write("nodes.csv", c.nodes);
      args.insert(args.end(), {"--nodes", "nodes.csv"});
    }
    args.insert(args.end(), c.options.begin(), c.options.end());
    testing::RunResult result = dir.run(NORAX_NET_EXE, args);
    // Link 3-1 is row 4 of the link table, and its A node 3 has no value.
    if (c.expected[2] == 0) {  // node 3 has no area type
      EXPECT_EQ(2, result.exit_status);
      EXPECT_EQ("norax-net: links.csv: row 4, column from_node_id: node 3 has no area_type in nodes.csv\n", result.err);
      continue;
    }
    ASSERT_EQ(0, result.exit_status) << result.err;
    std::map<std::pair<int, int>, int> got;
    for (const Link& link : read_links(dir, "OUT.NET")) got[{link.a_node, link.b_node}] = link.area_type;
    EXPECT_EQ((std::map<std::pair<int, int>, int>{{{1, 2}, c.expected[0]}, {{2, 3}, c.expected[1]}, {{3, 1}, c.expected[2]}}), got);
    // The "no area types" warning must appear exactly when every link fell back to 1.
    EXPECT_EQ((c.expected == std::vector<int>{1, 1, 1}) ? 1u : 0u,
              occurrences(result.err, "norax-net: links.csv: no area types: every link has area type 1 (an area_type "
                                      "column in the link or node table, --area-type N, or --area-rings with --nodes "
                                      "gives them)\n"))
        << result.err;
  }
}

// --ft-map osm maps the OSM classes of link_type_name and leaves out the rows
// of rail and the like; rows whose allowed_uses names none of --modes are left
// out; both are counted. A --ft-map file gives name,code rows.
TEST(GmnsBuild, FacilityTypesAndModesLeaveOutWhatIsNotARoad) {
  // Links, options, the expected (A node, FT) of the kept entries, and the summary lines required
  // on standard error.
  struct Case {
    std::string links;
    std::vector<std::string> options;
    std::vector<std::pair<int, int>> expected;  // (A node, FT)
    std::vector<std::string> said;
  };
  // The rows are motorway, motorway_link, rail, tram, primary (auto;bike), footway (walk) and
  // tertiary (bus). A blank allowed_uses counts as allowed.
  const std::string k_osm =
      "from_node_id,to_node_id,link_type_name,link_type,allowed_uses\n1,2,motorway,1,auto\n2,3,motorway_link,1,\n"
      "3,4,rail,10,\n4,5,tram,11,\n5,6,primary,3,\"auto;bike\"\n6,7,footway,8,walk\n7,8,tertiary,5,bus\n";
  // Under osm, motorway and motorway_link map to FT 1 and primary to 2. The mode list is
  // lower-cased, so "Bus" matches bus and tertiary maps to 4. Without --ft-map, link_type supplies
  // the codes, but the default modes still drop footway and tertiary. Map files work with or
  // without a name,code header, and names match regardless of case ("Fwy" against fwy).
  const Case k_cases[] = {
      {k_osm,
       {"--ft-map", "osm"},
       {{1, 1}, {2, 1}, {5, 2}},
       {"2 rows left out, not roads: rail (1 row), tram (1 row)",
        "2 rows left out, allowed_uses allows none of auto, car, all (--modes changes the list), the first row 7"}},
      {k_osm,
       {"--ft-map", "osm", "--modes", "Bus,auto"},
       {{1, 1}, {2, 1}, {5, 2}, {7, 4}},
       {"1 row left out, allowed_uses allows none of bus, auto (--modes changes the list), the first row 7"}},
      // Without --ft-map, link_type gives the codes.
      {k_osm, {}, {{1, 1}, {2, 1}, {3, 10}, {4, 11}, {5, 3}}, {}},
      {"from_node_id,to_node_id,facility_type\n1,2,Fwy\n2,3,art\n", {"--ft-map", "map.csv"}, {{1, 1}, {2, 3}}, {}},
      {"from_node_id,to_node_id,facility_type\n1,2,Fwy\n2,3,art\n", {"--ft-map", "named.csv"}, {{1, 1}, {2, 3}}, {}},
  };
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.links);
    ScratchDir dir;
    dir.write("links.csv", c.links);
    // Both map files are written in every case; only the one named by --ft-map is used.
    dir.write("map.csv", "fwy,1\nArt,3\n");
    dir.write("named.csv", "name,code\nfwy,1\nArt,3\n");
    std::vector<std::string> args = {"build", "links.csv", "OUT.NET"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    testing::RunResult result = dir.run(NORAX_NET_EXE, args);
    ASSERT_EQ(0, result.exit_status) << result.err;
    std::vector<std::pair<int, int>> got;
    for (const Link& link : read_links(dir, "OUT.NET")) got.emplace_back(link.a_node, link.ft);
    EXPECT_EQ(c.expected, got);
    for (const std::string& line : c.said)
      EXPECT_EQ(1u, occurrences(result.err, "norax-net: links.csv: " + line + "\n")) << result.err;
  }
}

// Blank capacities and lanes, and fractional counts and volumes rounded, are
// counted per column on standard error.
TEST(GmnsBuild, BlankAndRoundedValuesAreCountedPerColumn) {
  ScratchDir dir;
  // Blank capacities are in rows 2 and 4, and blank lanes in rows 3 and 4. Fractional counts are
  // 10.5 and 4.25, and the fractional volume is 100.4.
  dir.write("links.csv",
            "from_node_id,to_node_id,capacity,lanes,count,volume_g1_v1\n1,2,,2,10.5,100.4\n2,3,900,,3,7\n"
            "3,4,,,4.25,8\n");
  testing::RunResult result = dir.run(NORAX_NET_EXE, {"build", "links.csv", "OUT.NET"});
  ASSERT_EQ(0, result.exit_status) << result.err;
  // Each column gets one summary line, with its count and the first row or cell where it happened.
  for (const char* line : {"links.csv: 2 rows without capacity, stored as 0, the first row 2",
                           "links.csv: 2 rows without lanes, stored as 0, the first row 3",
                           "links.csv: 2 fractional values of count rounded to whole vehicles, the first at "
                           "links.csv: row 2, column count",
                           "links.csv: 1 fractional value of volume_g1_v1 rounded to whole vehicles, the first at "
                           "links.csv: row 2, column volume_g1_v1"})
    EXPECT_EQ(1u, occurrences(result.err, std::string("norax-net: ") + line + "\n")) << result.err;
  std::vector<std::tuple<int, int, int>> got;
  for (const Link& link : read_links(dir, "OUT.NET")) got.emplace_back(link.capacity, link.count, link.volume(0, 0, 1));
  // Blanks are stored as 0. 10.5 rounds up to 11, 4.25 down to 4, and 100.4 to 100.
  EXPECT_EQ((std::vector<std::tuple<int, int, int>>{{0, 11, 100}, {900, 3, 7}, {0, 4, 8}}), got);
}

// The points of NXNODES.CSV as numbers, by node.
std::map<int, std::pair<double, double>> node_points(const std::string& text) {
  // Skips the header and splits each line at its first two commas. This assumes unquoted numeric
  // cells, as NXNODES.CSV writes them.
  std::map<int, std::pair<double, double>> points;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::size_t first = line.find(','), second = line.find(',', first + 1);
    points[std::stoi(line.substr(0, first))] = {std::stod(line.substr(first + 1, second - first - 1)),
                                                std::stod(line.substr(second + 1))};
  }
  return points;
}

// --crs or the crs of config.csv reprojects the nodes to longitude and
// latitude: on the central meridian of UTM zone 19N (69 degrees west) at the
// equator and a thousand kilometres north of it. Without a crs, coordinates
// that cannot be longitude and latitude stay as they are, with a warning.
TEST(GmnsBuild, CrsReprojectsNodesToLongitudeAndLatitude) {
  // Easting 500000 is the zone's false easting, so both nodes lie on its central meridian. The
  // northings are 0 and 1000000 metres.
  const std::string k_nodes = "node_id,x_coord,y_coord\n1,500000,0\n2,500000,1000000\n";
  struct Case {
    std::vector<std::string> args;
    std::string config;
    bool reprojected;
  };
  // The crs comes from --crs, from config.csv as a bare number, from tntp as lower-case "epsg:",
  // or not at all.
  const Case k_cases[] = {
      {{"build", "links.csv", "OUT.NET", "--nodes", "nodes.csv", "--crs", "EPSG:32619"}, "", true},
      {{"build", "links.csv", "OUT.NET", "--nodes", "nodes.csv"}, "long_length,crs\nmiles,32619\n", true},
      {{"tntp", "net.tntp", "flow.tntp", "OUT.NET", "--nodes", "nodes.csv", "--crs=epsg:32619"}, "", true},
      {{"build", "links.csv", "OUT.NET", "--nodes", "nodes.csv"}, "", false},
  };
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.args[0] + " " + c.config);
    ScratchDir dir;
    dir.write("links.csv", "from_node_id,to_node_id,area_type\n1,2,1\n");
    // A minimal TNTP net and flow file, used only by the tntp case.
    dir.write("net.tntp", "<END OF METADATA>\n1 2 1800 1 1 0.15 4 0 0 1 ;\n");
    dir.write("flow.tntp", "From To Volume Cost\n1 2 100 1.5\n");
    dir.write("nodes.csv", k_nodes);
    if (!c.config.empty()) dir.write("config.csv", c.config);
    testing::RunResult result = dir.run(NORAX_NET_EXE, c.args);
    ASSERT_EQ(0, result.exit_status) << result.err;
    std::map<int, std::pair<double, double>> points = node_points(dir.read("NXNODES.CSV"));
    ASSERT_EQ(2u, points.size());
    // The warning must appear exactly when no crs reprojects the nodes.
    const bool warned = result.err.find("nodes.csv: the coordinates are not longitude and latitude and no crs is known") !=
                        std::string::npos;
    EXPECT_EQ(!c.reprojected, warned) << result.err;
    if (!c.reprojected) {
      // Without a crs, the UTM metres are kept as they are.
      EXPECT_EQ(std::make_pair(500000.0, 0.0), points[1]);
      continue;
    }
    // The central meridian of zone 19N is 69 degrees west, and northing 0 is the equator.
    EXPECT_NEAR(-69.0, points[1].first, 1e-9);
    EXPECT_NEAR(0.0, points[1].second, 1e-9);
    EXPECT_NEAR(-69.0, points[2].first, 1e-9);
    // A thousand kilometres of meridian arc at scale 0.9996 from the equator:
    // about 9.04 degrees.
    EXPECT_NEAR(1000000.0 / 0.9996 / 110574.0, points[2].second, 0.01);
  }
}

// The rows of a CSV text as maps of column name to cell.
std::vector<std::map<std::string, std::string>> csv_rows(const std::string& text) {
  // Reads with CsvRecordReader, so quoted cells are handled. The first record supplies the column
  // names, with any byte-order mark stripped. Cells beyond the header's width are dropped, and
  // short rows simply lack the missing keys.
  CsvRecordReader records(text);
  std::vector<std::string> names;
  std::vector<std::map<std::string, std::string>> rows;
  while (records.next()) {
    std::vector<std::string> cells(records.fields().begin(), records.fields().end());
    if (names.empty()) {
      names = cells;
      if (!names.empty() && names[0].rfind("\xEF\xBB\xBF", 0) == 0) names[0].erase(0, 3);
      continue;
    }
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < names.size() && i < cells.size(); ++i) row[names[i]] = cells[i];
    rows.push_back(row);
  }
  return rows;
}

// Published GMNS networks (tests/data/gmns-examples), as their repositories
// ship them, built with documented options only and run: every road row is
// evaluated, each two-way road counts once, and the nodes lie where the places
// are (Arlington's in UTM metres and Lima's in Ohio state plane feet until
// reprojected).
struct PublishedNetwork {
  // The folder under tests/data/gmns-examples.
  const char* folder;
  std::vector<std::string> tables;   // copied into the run folder
  std::vector<std::string> options;  // after build link.csv VAVUZI.XXX --nodes node.csv
  // The longitude and latitude box in which every built node must lie.
  double west, east, south, north;
};

// Chicago's options end with "--join nodes"; the Chicago test drops those two to get the default
// join. Lima's ids need --renumber.
const PublishedNetwork k_published[] = {
    {"arlington-signals", {"link.csv", "node.csv", "config.csv"}, {"--ft-map", "arterial:3"}, -71.2, -71.1, 42.38, 42.44},
    {"freeway-interchange",
     {"link.csv", "node.csv", "config.csv"},
     {"--length-unit", "feet", "--ft-map", "freeway:1,ramp:1,arterial:3"},
     -71.25,
     -71.19,
     42.46,
     42.5},
    {"chicago-sketch",
     {"link.csv", "node.csv", "measurement.csv"},
     {"--ft-map", "Highway:1", "--counts", "measurement.csv", "--join", "nodes"},
     -89.0,
     -87.0,
     40.5,
     42.8},
    {"lima",
     {"link.csv", "node.csv", "config.csv", "link_performance.csv"},
     {"--length-unit", "feet", "--renumber", "--ft-map", "arterial:3,freeway:1,highway:2,hot:5,on-ramp:7", "--volumes",
      "link_performance.csv", "--join", "nodes"},
     -84.5,
     -83.8,
     40.6,
     41.0},
};

// Copies the network's tables byte for byte into the run folder. A missing table fails the
// assertion and ends the copy.
void copy_tables(const ScratchDir& dir, const PublishedNetwork& network) {
  const std::string folder = std::string(NORAX_TEST_DATA_DIR) + "/gmns-examples/" + network.folder + "/";
  for (const std::string& table : network.tables) {
    std::ifstream in(folder + table, std::ios::binary);
    ASSERT_TRUE(in) << folder + table;
    dir.write(table, std::string(std::istreambuf_iterator<char>(in), {}));
  }
}

// Runs a build with link.csv, node.csv and the network's options, writing VAVUZI.XXX.
testing::RunResult build_published(const ScratchDir& dir, const PublishedNetwork& network) {
  std::vector<std::string> args = {"build", "link.csv", "VAVUZI.XXX", "--nodes", "node.csv"};
  args.insert(args.end(), network.options.begin(), network.options.end());
  return dir.run(NORAX_NET_EXE, args);
}

TEST(GmnsBuild, PublishedNetworksBuildAndRun) {
  for (const PublishedNetwork& c : k_published) {
    SCOPED_TRACE(c.folder);
    ScratchDir dir;
    copy_tables(dir, c);
    // The figures of the published table: rows that allow cars, their
    // entries, and the pairs of directed rows A-B and B-A among them.
    long entries = 0, pairs = 0;
    // For each directed node pair, how many rows are still waiting for their reverse.
    std::map<std::pair<std::string, std::string>, long> open;
    for (const auto& row : csv_rows(dir.read("link.csv"))) {
      // A missing or blank allowed_uses counts as open to cars. Otherwise the lower-cased value
      // must contain "auto" or "all".
      std::string uses = row.count("allowed_uses") ? row.at("allowed_uses") : "";
      for (char& ch : uses) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (!uses.empty() && uses.find("auto") == std::string::npos && uses.find("all") == std::string::npos) continue;
      const std::string directed_cell = row.count("directed") ? row.at("directed") : "";
      // Any directed value other than "0" or "false" counts as directed, a blank cell included. An
      // undirected row yields two entries.
      const bool directed = directed_cell != "0" && directed_cell != "false";
      entries += directed ? 1 : 2;
      if (!directed) continue;
      // Each directed row pairs with one earlier unmatched reverse row, if there is one. For
      // example, rows 1-2, 2-1, 2-1 make one pair and leave the last row open.
      long& reverse = open[{row.at("to_node_id"), row.at("from_node_id")}];
      if (reverse > 0) {
        --reverse;
        ++pairs;
      } else {
        ++open[{row.at("from_node_id"), row.at("to_node_id")}];
      }
    }
    // Every network must contain pairs, so the message check below can never pass vacuously.
    ASSERT_GT(pairs, 0);
    const std::map<std::string, std::string> inputs = dir.files();
    testing::RunResult built = build_published(dir, c);
    ASSERT_EQ(0, built.exit_status) << built.err;
    // The pairs the build reports must equal the count made here.
    EXPECT_EQ(1u, occurrences(built.err, "norax-net: link.csv: " + std::to_string(pairs) + " pairs of directed rows"))
        << built.err;
    // Every node must fall inside the place's box. For Arlington and Lima, that holds only after
    // reprojection.
    for (const auto& [node, point] : node_points(dir.read("NXNODES.CSV"))) {
      EXPECT_TRUE(point.first > c.west && point.first < c.east && point.second > c.south && point.second < c.north)
          << "node " << node << " at " << point.first << "," << point.second;
    }

    // A validating run that writes both the link CSV and its GeoJSON.
    testing::write_profile_and_rates(dir.path(), testing::profile({"VALIDATE", "LINKCSV", "LINKGEO"}));
    testing::RunResult run = dir.norax();
    ASSERT_EQ(0, run.exit_status) << run.err;
    double weights = 0;
    std::vector<std::map<std::string, std::string>> links = csv_rows(dir.read("NXLINKS.CSV"));
    for (const auto& link : links) weights += std::stod(link.at("weight"));
    // Every entry of the build reaches NXLINKS.CSV, and every counted car row yields its entries.
    EXPECT_EQ(static_cast<std::size_t>(entries), links.size());
    // Weights must sum to entries minus pairs. For example, 10 entries with 3 pairs must weigh 7
    // in total.
    EXPECT_EQ(static_cast<double>(entries - pairs), weights);  // a two-way road counts once
    EXPECT_TRUE(dir.exists("NXLINKS.GEOJSON"));
    // Neither the build nor the run may change the copied tables.
    for (const auto& [name, bytes] : inputs) EXPECT_EQ(bytes, dir.read(name)) << name << " changed";
  }
}

// Chicago's measurement.csv gives every row the link_id 76 beside its own node
// pair: by default the build stops on the first row whose two keys name
// different links; joined on the node pair, every count lands.
TEST(GmnsBuild, ChicagoCountsJoinOnTheirNodePairs) {
  // Index 2 of k_published is the Chicago network.
  const PublishedNetwork& chicago = k_published[2];
  ScratchDir dir;
  copy_tables(dir, chicago);
  long counts = 0;
  double total_count = 0;
  std::set<std::pair<std::string, std::string>> pairs;
  // Keeps the rows of type link and rounds each count half up, as the build does for fractions.
  for (const auto& row : csv_rows(dir.read("measurement.csv"))) {
    if (row.at("measurement_type") != "link") continue;
    ++counts;
    total_count += std::floor(std::stod(row.at("count")) + 0.5);
    pairs.insert({row.at("from_node_id"), row.at("to_node_id")});
  }
  // Each count names a distinct node pair, so every count can land on its own link.
  ASSERT_EQ(static_cast<std::size_t>(counts), pairs.size());

  PublishedNetwork by_default = chicago;
  // Drops the last two options, "--join" and "nodes", leaving the default join.
  by_default.options.resize(by_default.options.size() - 2);  // no --join
  const testing::RunResult stopped = build_published(dir, by_default);
  EXPECT_EQ(2, stopped.exit_status);
  // A single newline means the error is exactly one line.
  EXPECT_EQ(1u, occurrences(stopped.err, "\n"));
  EXPECT_NE(std::string::npos, stopped.err.find("measurement.csv: row 2: link_id 76")) << stopped.err;
  EXPECT_NE(std::string::npos, stopped.err.find("--join")) << stopped.err;
  // The folder is fresh, so this shows that the failed build created no network.
  EXPECT_FALSE(dir.exists("VAVUZI.XXX"));

  const testing::RunResult built = build_published(dir, chicago);
  ASSERT_EQ(0, built.exit_status) << built.err;
  // FITCSV writes NXFIT.CSV, which holds the system totals checked below.
  testing::write_profile_and_rates(dir.path(), testing::profile({"VALIDATE", "FITCSV"}));
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string fit = dir.read("NXFIT.CSV");
  // Every link count in the table must reach the fit as one counted link.
  EXPECT_NE(std::string::npos, fit.find("system,all,count_links," + std::to_string(counts) + ","));
  std::ostringstream total;
  // Formats the total as a whole number with no decimals, matching the CSV cell.
  total << "system,all,total_count," << std::fixed << std::setprecision(0) << total_count << ",";
  EXPECT_NE(std::string::npos, fit.find(total.str())) << total.str();
}

// Checks the version and help output of both programs, run in an empty folder.
TEST(GmnsBuild, VersionAndShortHelpOnBothPrograms) {
  ScratchDir dir;
  for (const char* program : {NORAX_NET_EXE, NORAX_EXE}) {
    std::string name = std::string(program) == NORAX_EXE ? "norax" : "norax-net";
    testing::RunResult version = dir.run(program, {"--version"});
    EXPECT_EQ(0, version.exit_status);
    // The version output is the program name, a space and the build's version string, on one line
    // of standard output.
    EXPECT_EQ(name + " " + NORAX_VERSION + "\n", version.out);
    testing::RunResult help = dir.run(program, {"-h"});
    EXPECT_EQ(0, help.exit_status);
    // -h and --help must print the same text.
    EXPECT_EQ(dir.run(program, {"--help"}).out, help.out);
    // The help text must start with the usage line itself, at offset 0.
    EXPECT_EQ(0u, help.out.find("usage: " + name)) << help.out;
  }
  // Neither --version nor help may write any file.
  EXPECT_TRUE(dir.files().empty());
}

}  // namespace
}  // namespace norax
