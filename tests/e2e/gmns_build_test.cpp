// norax-net on networks as planners bring them: GMNS link tables with a
// byte-order mark, quoted and upper-case names and extra columns; counts,
// assigned volumes and coordinates from tables of their own; ids renumbered;
// entries put in network order; and errors that leave the output alone.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "input/network.h"
#include "base/record_file.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;

std::vector<Link> read_links(const ScratchDir& dir, const std::string& name) {
  RecordFile file;
  file.open(dir.path() / name, name);
  NetworkHeader header = read_network_header(file);
  LinkReader reader(file, header, true);
  std::vector<Link> links;
  for (Link link; reader.next(link);) links.push_back(link);
  return links;
}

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
  ScratchDir dir;
  dir.write("config.csv", "long_length,speed,crs\nkm,kmh,EPSG:4326\n");
  dir.write("link.csv",
            "\xEF\xBB\xBF\"Link_ID\",FROM_NODE_ID,To_Node_Id,name,Directed,LENGTH,lanes,capacity,free_speed,"
            "facility_type,area_type,geometry\r\n"
            "L7,100005,100001,\"Main St, north\",true,3.218688,2,\"1,800\",96.56064,arterial,3,"
            "\"LINESTRING (-72.4 41.3, -72.5 41.25)\"\r\n"
            "L8,100001,100003,\"Elm \"\"Old\"\" Rd\",false,0.804672,1,900,48.28032,Local,4,\r\n"
            "L9,100003,100005,Spur,TRUE,1.609344,3,2000,,freeway,2,\r\n");
  dir.write("counts.csv", "LINK_ID,from_node_id,to_node_id,count,station\nL7,,,12000,S1\n,100003,100001,4500,S2\n");
  dir.write("link_performance.csv",
            "link_id,from_node_id,to_node_id,time_period,volume,travel_time,speed,VOC\n"
            "L7,100005,100001,0700_0800,11000.4,2.5,48,0.3\n"
            "L9,100003,100005,0700_0800,3000,1.25,48,0.05\n"
            ",100001,100003,0700_0800,5000,1.1,,\n"
            ",100003,100001,0700_0800,4000,1.2,,\n");
  dir.write("node.csv",
            "node_id,name,x_coord,y_coord\n100001,A,-72.5,41.25\n100003,B,-72.45,41.275\n100005,C,-72.4,41.3\n"
            "100009,D,0,0\n");
  testing::RunResult result = dir.run(
      NORAX_NET_EXE, {"build", "link.csv", "VAVUZI.XXX", "--renumber", "--ft-map=arterial:21,local:41,freeway:11",
                      "--capacity-per-lane", "--capacity-factor", "10", "--counts", "counts.csv", "--volumes",
                      "link_performance.csv", "--nodes", "node.csv"});
  ASSERT_EQ(0, result.exit_status) << result.err;
  EXPECT_EQ(1u, occurrences(result.err, "norax-net: link.csv: columns passed over: name, geometry\n")) << result.err;
  EXPECT_EQ(1u, occurrences(result.err, "norax-net: counts.csv: 2 of 4 links got a count\n")) << result.err;
  EXPECT_EQ(1u, occurrences(result.err, "norax-net: link_performance.csv: volumes for 4 of 4 links\n")) << result.err;

  // Ids in ascending order: 100001 -> 1, 100003 -> 2, 100005 -> 3.
  EXPECT_EQ("node,id\r\n1,100001\r\n2,100003\r\n3,100005\r\n", dir.read("NXNODEMAP.CSV"));
  EXPECT_EQ("node,x,y\r\n1,-72.5,41.25\r\n2,-72.45,41.275\r\n3,-72.4,41.3\r\n", dir.read("NXNODES.CSV"));

  const double km = 1 / 1.609344;  // miles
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
  std::vector<Link> links = read_links(dir, "VAVUZI.XXX");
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
    EXPECT_EQ(std::lround(e.miles * 100), link.distance);
    EXPECT_EQ(std::lround(e.ff_minutes * 100), link.ff_time);
    EXPECT_EQ(0, link.alt_time);
    EXPECT_EQ(e.capacity, link.capacity);
    EXPECT_EQ(e.count, link.count);
    EXPECT_EQ(e.volume, link.volume(0, 0, 1));
    EXPECT_EQ(std::lround(e.minutes * 100), link.congested[0]);
    EXPECT_EQ(e.two_way, link.two_way);
    EXPECT_EQ(1, link.check);
    EXPECT_EQ(0, link.screenline);
  }
  std::map<std::string, std::string> inputs = dir.files();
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
  ScratchDir dir;
  dir.write("links.csv",
            "from_node_id,to_node_id,count,obs_volume_note\n1,2,10,a\n2,1,20,b\n1,13,30,c\n13,1,40,d\n2,3,50,e\n");
  // Node files of an earlier build describe another network: they go.
  dir.write("NXNODEMAP.CSV", "node,id\r\n1,100001\r\n");
  dir.write("NXNODES.CSV", "node,x,y\r\n1,0,0\r\n");
  testing::RunResult sorted = dir.run(NORAX_NET_EXE, {"build", "links.csv", "SORTED.NET"});
  ASSERT_EQ(0, sorted.exit_status);
  EXPECT_FALSE(dir.exists("NXNODEMAP.CSV") || dir.exists("NXNODES.CSV"));
  EXPECT_NE(std::string::npos, sorted.err.find("norax-net: NXNODEMAP.CSV of an earlier build removed: it describes "
                                               "another network\n"))
      << sorted.err;
  const std::vector<std::tuple<int, int, int>> k_sorted = {
      {1, 2, 10}, {1, 13, 30}, {2, 1, 20}, {2, 3, 50}, {13, 1, 40}};
  std::vector<std::tuple<int, int, int>> got;
  for (const Link& link : read_links(dir, "SORTED.NET")) got.emplace_back(link.a_node, link.b_node, link.count);
  EXPECT_EQ(k_sorted, got);

  testing::RunResult kept = dir.run(NORAX_NET_EXE, {"build", "--keep-order", "links.csv", "KEPT.NET"});
  ASSERT_EQ(0, kept.exit_status) << kept.err;
  EXPECT_NE(std::string::npos,
            kept.err.find("norax-net: links.csv: row 4: entry 1-13 comes after 2-1: the network is not in ascending A "
                          "node, B node order, which a run's dBASE lookup and two-way merge rely on (the order is kept "
                          "for --keep-order)\n"))
      << kept.err;
  got.clear();
  for (const Link& link : read_links(dir, "KEPT.NET")) got.emplace_back(link.a_node, link.b_node, link.count);
  EXPECT_EQ((std::vector<std::tuple<int, int, int>>{{1, 2, 10}, {2, 1, 20}, {1, 13, 30}, {13, 1, 40}, {2, 3, 50}}),
            got);

  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, {"dump", "KEPT.NET", "dump.csv", "dump.options"}).exit_status);
  EXPECT_NE(std::string::npos, dir.read("dump.options").find("\n--keep-order\n"));
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, {"build", "dump.csv", "AGAIN.NET", "--options", "dump.options"}).exit_status);
  EXPECT_EQ(dir.read("KEPT.NET"), dir.read("AGAIN.NET"));
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, {"dump", "SORTED.NET", "dump.csv", "dump.options"}).exit_status);
  EXPECT_EQ(std::string::npos, dir.read("dump.options").find("--keep-order"));
}

// --renumber numbers whole-number ids by value, then text ids in byte order;
// --clamp stores a length too long for its field as 40.95 miles and says so.
TEST(GmnsBuild, RenumberOrdersIdsByValueThenTextAndClampStoresTheLargest) {
  ScratchDir dir;
  dir.write("links.csv", "from_node_id,to_node_id,length\nB7,9,1\n10,A2,45\n9,10,2\n");
  testing::RunResult result = dir.run(NORAX_NET_EXE, {"build", "links.csv", "OUT.NET", "--renumber", "--clamp"});
  ASSERT_EQ(0, result.exit_status) << result.err;
  EXPECT_EQ("node,id\r\n1,9\r\n2,10\r\n3,A2\r\n4,B7\r\n", dir.read("NXNODEMAP.CSV"));
  EXPECT_NE(std::string::npos, result.err.find("norax-net: 1 values of length clamped to 40.95 miles, the first at "
                                               "links.csv: row 3, column length\n"))
      << result.err;
  std::vector<std::tuple<int, int, int>> got;
  for (const Link& link : read_links(dir, "OUT.NET")) got.emplace_back(link.a_node, link.b_node, link.distance);
  EXPECT_EQ((std::vector<std::tuple<int, int, int>>{{1, 2, 200}, {2, 3, 4095}, {4, 1, 100}}), got);
}

// Every error is one line on standard error with exit status 2, and leaves
// the output file as it was and writes nothing beside it.
TEST(GmnsBuild, ErrorsAreOneLineAndLeaveTheOutputAlone) {
  struct Case {
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    std::string error;
  };
  const std::string k_links = "link_id,from_node_id,to_node_id,directed,length\n1,10,20,true,1\n2,20,30,false,2\n";
  const std::vector<std::string> k_build = {"build", "links.csv", "OUT.NET"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = k_build;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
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
       "links.csv: row 2, column facility_type: \"freeway\" has no FT code (--ft-map freeway:CODE,...)"},
      {{{"links.csv", "from_node_id,to_node_id,directed\n1,2,maybe\n"}},
       k_build,
       "links.csv: row 2, column directed: \"maybe\" is neither true nor false"},
      {{{"links.csv", "from_node_id,to_node_id,name\n1,2,\"open\n"}},
       k_build,
       "links.csv: row 2: a double quote is not closed"},
      {{{"links.csv", k_links}, {"counts.csv", "link_id,count\n1,5\n3,6\n"}},
       with({"--counts", "counts.csv"}),
       "counts.csv: row 3: link_id 3 matches no link of the network"},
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
  for (const Case& c : k_cases) {
    ScratchDir dir;
    for (const auto& [name, text] : c.files) dir.write(name, text);
    dir.write("OUT.NET", "an earlier network");
    testing::RunResult result = dir.run(NORAX_NET_EXE, c.args);
    EXPECT_EQ(2, result.exit_status) << c.error;
    EXPECT_EQ("norax-net: " + c.error + "\n", result.err);
    EXPECT_EQ("an earlier network", dir.read("OUT.NET")) << c.error;
    EXPECT_FALSE(dir.exists("NXNODES.CSV") || dir.exists("NXNODEMAP.CSV")) << c.error;
  }
}

// tntp takes its options before the file names and as --name=value, joins a
// count table and writes the coordinates of a GMNS node table.
TEST(GmnsBuild, TntpTakesCountsAndNodesAndOptionsAnywhere) {
  ScratchDir dir;
  dir.write("net.tntp",
            "<NUMBER OF LINKS> 2\n<END OF METADATA>\n~ init_node term_node capacity length free_flow_time b power "
            "speed toll link_type ;\n"
            "\t1\t2\t1800\t5280\t1.0\t0.15\t4\t0\t0\t1\t;\n"
            "\t2\t1\t3600\t10560\t2.0\t0.15\t4\t0\t0\t2\t;\n");
  dir.write("flow.tntp", "From \tTo \tVolume \tCost \n1 \t2 \t100 \t1.5 \n2 \t1 \t200 \t2.5 \n");
  dir.write("counts.csv", "from_node_id,to_node_id,count\n2,1,250\n");
  dir.write("node.csv", "node_id,x_coord,y_coord\n1,10.5,20\n2,11,20.25\n");
  testing::RunResult result = dir.run(NORAX_NET_EXE, {"tntp", "--length-unit", "feet", "--counts=counts.csv",
                                                      "net.tntp", "flow.tntp", "VAVUZI.XXX", "--nodes", "node.csv"});
  ASSERT_EQ(0, result.exit_status) << result.err;
  EXPECT_EQ("norax-net: counts.csv: 1 of 2 links got a count\n", result.err);
  std::vector<Link> links = read_links(dir, "VAVUZI.XXX");
  ASSERT_EQ(2u, links.size());
  EXPECT_EQ(100, links[0].distance);  // 5280 feet
  EXPECT_EQ(0, links[0].count);
  EXPECT_EQ(200, links[1].distance);
  EXPECT_EQ(250, links[1].count);
  EXPECT_EQ("node,x,y\r\n1,10.5,20\r\n2,11,20.25\r\n", dir.read("NXNODES.CSV"));
}

TEST(GmnsBuild, VersionAndShortHelpOnBothPrograms) {
  ScratchDir dir;
  for (const char* program : {NORAX_NET_EXE, NORAX_EXE}) {
    std::string name = std::string(program) == NORAX_EXE ? "norax" : "norax-net";
    testing::RunResult version = dir.run(program, {"--version"});
    EXPECT_EQ(0, version.exit_status);
    EXPECT_EQ(name + " " + NORAX_VERSION + "\n", version.out);
    testing::RunResult help = dir.run(program, {"-h"});
    EXPECT_EQ(0, help.exit_status);
    EXPECT_EQ(dir.run(program, {"--help"}).out, help.out);
    EXPECT_EQ(0u, help.out.find("usage: " + name)) << help.out;
  }
  EXPECT_TRUE(dir.files().empty());
}

}  // namespace
}  // namespace norax
