// norax-net: the binary inputs it builds from CSV, read back by the program's
// own readers, and its errors.
#include <gtest/gtest.h>

#include "input/network.h"
#include "input/record_file.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;

TEST(NoraxNet, BuildsANetworkTheReaderReadsBack) {
  ScratchDir dir;
  dir.write("links.csv",
            "a,b,ft,at,lanes,distance,fftime,time,capacity,count,screenline,twoway,check,vol1,vol2,vol3,vol4\n"
            "1,2,21,3,2,1.25,1.50,2.75,1800,1500,7,1,1,10,20,30,40\n"
            "\n"
            "2,1,21,3,2,1.25,1.50,2.50,1800,1400,7,1,1,11,21,31,41\n");
  testing::RunResult result = dir.run(NORAX_NET_EXE, {"build", "links.csv", "VAVUZI.XXX", "--groups", "2", "--values",
                                                      "2", "--weighting", "1", "--text", "TEST NETWORK"});
  ASSERT_EQ(0, result.exit_status) << result.err;
  RecordFile file;
  file.open(dir.path() / "VAVUZI.XXX", "VAVUZI.XXX");
  NetworkHeader header = read_network_header(file);
  EXPECT_EQ(2, header.groups);
  EXPECT_EQ(2, header.values);
  EXPECT_EQ("TEST NETWORK" + std::string(68, ' '), header.text);
  LinkReader reader(file, header, true);
  Link link;
  ASSERT_TRUE(reader.next(link));
  EXPECT_EQ(1, link.a_node);
  EXPECT_EQ(2, link.b_node);
  EXPECT_EQ(21, link.ft);
  EXPECT_EQ(2, link.lanes);
  EXPECT_EQ(3, link.area_type);
  EXPECT_EQ(125, link.distance);
  EXPECT_EQ(150, link.ff_time);
  EXPECT_EQ(275, link.congested[1]);
  EXPECT_EQ(1800, link.capacity);
  EXPECT_EQ(1500, link.count);
  EXPECT_EQ(7, link.screenline);
  EXPECT_TRUE(link.two_way);
  EXPECT_EQ(30, link.volume(1, 0, 2));
  ASSERT_TRUE(reader.next(link));
  EXPECT_EQ(2, link.a_node);
  EXPECT_FALSE(reader.next(link));
}

TEST(NoraxNet, ErrorsNameTheRowAndColumn) {
  struct Case {
    const char* csv;
    std::vector<std::string> options;
    const char* error;
  };
  const Case k_cases[] = {
      {"a,b,capacity,vol\n1,2,1048576,5\n", {},
       "norax-net: links.csv: row 2, column capacity: 1048576 does not fit in its 20-bit field\n"},
      {"a,b,ft,vol\n1,2,16,5\n", {"--coding", "empty"},
       "norax-net: links.csv: row 2, column ft: 16 does not fit in its 4-bit field\n"},
      {"a,b,vol\n1,16384,5\n", {"--packing", "0"},
       "norax-net: links.csv: row 2, column b: 16384 does not fit in its 14-bit field\n"},
      {"a,b,distance,vol\n1,2,x,5\n", {}, "norax-net: links.csv: row 2, column distance: \"x\" is not a number\n"},
      {"a,b,vol\n1,2,5\n", {"--values", "2"},
       "norax-net: links.csv: 1 volume columns, 2 expected (groups x values)\n"},
  };
  for (const Case& c : k_cases) {
    ScratchDir dir;
    dir.write("links.csv", c.csv);
    std::vector<std::string> args = {"build", "links.csv", "VAVUZI.XXX"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    testing::RunResult result = dir.run(NORAX_NET_EXE, args);
    EXPECT_EQ(2, result.exit_status) << c.csv;
    EXPECT_EQ(c.error, result.err) << c.csv;
  }
}

TEST(NoraxNet, AuxiliaryAndDbaseTablesFeedARun) {
  ScratchDir dir;
  dir.write("links.csv", "a,b,ft,at,lanes,distance,time,capacity,check,vol\n1,2,1,1,2,1.00,1.00,1000,1,900\n");
  dir.write("aux.csv", "a,b,code,group\n1,2,7,3\n");
  dir.write("table.csv", "ANODE:N:5,BNODE:N:5,SEQ:N:2,CC:N:2\n1,2,1,4\n");
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, {"build", "links.csv", "VAVUZI.XXX"}).exit_status);
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, {"aux", "aux.csv", "ZARNAUX.XXX"}).exit_status);
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, {"dbf", "table.csv", "LINKS.DBF"}).exit_status);
  dir.write("NXRATES.SYN", std::string(75, '\n'));
  // The group filter keeps the link only when the auxiliary file gives group 3.
  for (const char* gls : {"3", "4"}) {
    dir.write("PROFILE.MAS", std::string(" GLS\n") + gls + "\n");
    testing::RunResult result = dir.norax();
    ASSERT_EQ(0, result.exit_status) << result.err;
    std::string report = dir.read("NORAX.OUT");
    std::size_t at = report.find("    TOTAL NUMBER OF LINKS");
    ASSERT_NE(std::string::npos, at);
    EXPECT_EQ(std::string(gls) == "3" ? "         1" : "         0", report.substr(at + 34, 10)) << gls;
  }
  dir.write("PROFILE.MAS", " ZARNAUXDBF\nLINKS.DBF\n DBFANODE\nANODE\n DBFBNODE\nBNODE\n DBFSEQ\nSEQ\n");
  testing::RunResult result = dir.norax();
  ASSERT_EQ(0, result.exit_status) << result.err;
  EXPECT_EQ(0u, dir.read("NORAX.OUT").find("\f Version > dBASEIV \r\n"));
}

}  // namespace
}  // namespace norax
