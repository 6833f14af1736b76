// norax-net: the binary inputs it builds from CSV, read back by the program's
// own readers; dump and build as inverses; the synthetic city; and its errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "input/network.h"
#include "base/record_file.h"
#include "network_writer.h"
#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;

const char* const k_columns =
    "from_node_id,to_node_id,facility_type,area_type,lanes,length,ff_time,congested_time,capacity,count,screenline,"
    "twoway,check";

// Builds one two-way pair from CSV with two groups of two values each, then reads it back with the
// program's own header and link readers.
TEST(NoraxNet, BuildsANetworkTheReaderReadsBack) {
  ScratchDir dir;
  // The blank line between the two rows is passed over: the reader below yields exactly two
  // entries and then stops.
  dir.write("links.csv", std::string(k_columns) +
                             ",volume_g1_v1,volume_g1_v2,volume_g2_v1,volume_g2_v2\n"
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
  // The header text is blank-padded to 80 characters: "TEST NETWORK" is 12, plus 68 blanks.
  EXPECT_EQ("TEST NETWORK" + std::string(68, ' '), header.text);
  LinkReader reader(file, header, true);
  Link link;
  ASSERT_TRUE(reader.next(link));
  EXPECT_EQ(1, link.a_node);
  EXPECT_EQ(2, link.b_node);
  EXPECT_EQ(21, link.ft);
  EXPECT_EQ(2, link.lanes);
  EXPECT_EQ(3, link.area_type);
  // Length 1.25, free-flow 1.50 and congested 2.75 come back as 125, 150 and 275, so these fields
  // hold hundredths of the CSV units.
  EXPECT_EQ(125, link.distance);
  EXPECT_EQ(150, link.ff_time);
  // The single congested_time column is checked at index 1 of congested in this two-group network.
  EXPECT_EQ(275, link.congested[1]);
  EXPECT_EQ(1800, link.capacity);
  EXPECT_EQ(1500, link.count);
  EXPECT_EQ(7, link.screenline);
  EXPECT_TRUE(link.two_way);
  // volume(group, value, values) with group 1, value 0 and 2 values per group picks volume_g2_v1,
  // which is 30 in the first row.
  EXPECT_EQ(30, link.volume(1, 0, 2));
  ASSERT_TRUE(reader.next(link));
  EXPECT_EQ(2, link.a_node);
  EXPECT_FALSE(reader.next(link));
}

// Dump, then build of the dump, gives the network back byte for byte, odd
// header settings and entries sharing a record included.
TEST(NoraxNet, DumpThenBuildGivesTheSameFile) {
  ScratchDir dir;
  dir.write("links.csv",
            "from_node_id,to_node_id,facility_type,area_type,lanes,length,ff_time,congested_time_g1,"
            "congested_time_g2,congested_time_g3,alt_time,capacity,count,screenline,twoway,check,"
            "volume_g1_v1,volume_g2_v1,volume_g3_v1,record\n"
            "16383,1,15,255,255,40.95,40.95,-327.68,327.67,0.01,40.95,1048575,524287,255,1,4095,-5,2147483647,0,a\n"
            "1,16383,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,a\n"
            "7,8,3,2,1,0.5,1,1.5,2,2.5,1,900,800,0,0,1,100,200,300,b\n");
  // Every header option is set away from its default, including a negative node range, a group
  // text with leading blanks and a text with doubled blanks. This lets the round trip catch any
  // setting that dump fails to carry into dump.options.
  const std::vector<std::string> k_header = {
      "--groups", "3", "--values", "1", "--style", "2", "--weighting", "1", "--packing", "0", "--node-range", "-7",
      "--coding", "empty", "--group-values", "30000,-1,7", "--group-text", "2:  12 34", "--text", "  A TEXT, WITH  BLANKS",
      "--date", "31DEC99", "--time", "23:59:5"};
  std::vector<std::string> args = {"build", "links.csv", "FIRST.NET"};
  args.insert(args.end(), k_header.begin(), k_header.end());
  testing::RunResult built = dir.run(NORAX_NET_EXE, args);
  ASSERT_EQ(0, built.exit_status) << built.err;
  // Dump needs the same --coding as build so the codes come back unchanged; the options file it
  // writes is what the second build reads through --options.
  testing::RunResult dumped = dir.run(NORAX_NET_EXE, {"dump", "FIRST.NET", "dump.csv", "dump.options", "--coding", "empty"});
  ASSERT_EQ(0, dumped.exit_status) << dumped.err;
  // An empty stderr means dump had nothing to leave out, so the CSV and options carry the whole
  // file.
  EXPECT_EQ("", dumped.err);
  testing::RunResult again = dir.run(NORAX_NET_EXE, {"build", "dump.csv", "SECOND.NET", "--options", "dump.options"});
  ASSERT_EQ(0, again.exit_status) << again.err;
  EXPECT_EQ(dir.read("FIRST.NET"), dir.read("SECOND.NET"));
  // The two rows of record "a" share one LINK record: header + 2 data records.
  RecordFile file;
  file.open(dir.path() / "FIRST.NET", "FIRST.NET");
  std::vector<std::uint8_t> data;
  int records = 0;
  while (file.next(data)) ++records;
  EXPECT_EQ(3, records);
  std::string csv = dir.read("dump.csv");
  // The record column of the dump numbers LINK records by their place in the file, with the header
  // as record 1. Both "a" rows therefore dump as record 2.
  EXPECT_NE(std::string::npos, csv.find("\n16383,1,15,255,255,40.95,40.95,-327.68,327.67,0.01,40.95,1048575,524287,255,1,"
                                        "4095,-5,2147483647,0,2\n"))
      << csv;
}

// Hand-builds a file that holds things the CSV has no column for, then checks that dump names each
// kind on stderr and still succeeds.
TEST(NoraxNet, DumpCountsWhatTheCsvCannotCarry) {
  tools::LinkSpec link;
  link.a_node = 1;
  link.b_node = 2;
  // Sets bits of the entry that the reader ignores; this gives the message about 1 entry carrying
  // unread bits.
  link.e4_middle = 0x5A5;  // bits the program does not read
  tools::NetworkFileBuilder builder(tools::HeaderSpec{});
  // Two entries and two tagged records that are not LINK records, which produces the count of 2 in
  // the third message.
  builder.link(link).tagged(network_format::k_tag_node, {1, 2}).link(tools::LinkSpec{}).tagged(0x454E4420);
  std::vector<std::uint8_t> bytes = builder.bytes();
  // Overwrites one header byte so that dump reports unread header bytes.
  bytes[4 + 10] = 'X';  // a header byte the program does not read
  ScratchDir dir;
  dir.write_bytes("ONE.NET", bytes);
  testing::RunResult result = dir.run(NORAX_NET_EXE, {"dump", "ONE.NET", "dump.csv", "dump.options"});
  ASSERT_EQ(0, result.exit_status) << result.err;
  EXPECT_EQ("norax-net: ONE.NET: header bytes the program does not read are left out\n"
            "norax-net: ONE.NET: 1 entries carry bits the program does not read; they are left out\n"
            "norax-net: ONE.NET: 2 records that are not LINK records are left out\n",
            result.err);
  std::string csv = dir.read("dump.csv");
  // Three newlines are the column row plus one row for each of the two entries.
  EXPECT_EQ(3, std::count(csv.begin(), csv.end(), '\n')) << csv;

  dir.write("NOT.NET", "not a network");
  result = dir.run(NORAX_NET_EXE, {"dump", "NOT.NET", "dump.csv", "dump.options"});
  // A file that is not a record file fails with status 2, and the message names the first record.
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(0u, result.err.find("norax-net: NOT.NET: record 1")) << result.err;
}

TEST(NoraxNet, ErrorsNameTheRowAndColumn) {
  struct Case {
    const char* csv;
    std::vector<std::string> options;
    const char* error;
  };
  // Row numbers count the column row as row 1, so the first data row is row 2. Faults in the
  // column row itself are reported as row 1.
  const Case k_cases[] = {
      {"from_node_id,to_node_id,capacity,volume_g1_v1\n1,2,1048576,5\n", {},
       "norax-net: links.csv: row 2, column capacity: 1048576 does not fit: the field holds at most 1048575 vehicles "
       "after --capacity-per-lane and --capacity-factor (--capacity-factor scales the column; --clamp stores the "
       "largest value)\n"},
      {"from_node_id,to_node_id,facility_type,volume_g1_v1\n1,2,16,5\n", {"--coding", "empty"},
       "norax-net: links.csv: row 2, column facility_type: 16 does not fit: the field holds at most 15 (--coding "
       "profile; --clamp stores the largest value)\n"},
      {"from_node_id,to_node_id,volume_g1_v1\n1,16384,5\n", {"--packing", "0"},
       "norax-net: links.csv: row 2, column to_node_id: node 16384 is past 16383, the largest node number the "
       "network holds (--renumber numbers the nodes 1..N)\n"},
      {"from_node_id,to_node_id,length,volume_g1_v1\n1,2,x,5\n", {},
       "norax-net: links.csv: row 2, column length: \"x\" is not a number\n"},
      {"from_node_id,to_node_id,congested_time,volume_g1_v1\n1,2,,\n3,4,327.68,1\n", {},
       "norax-net: links.csv: row 3, column congested_time: 327.68 does not fit: the field holds -327.68 to 327.67 "
       "minutes (the column is in minutes)\n"},
      {"from_node_id,to_node_id,volume_g1_v1\n1,2,5\n", {"--values", "2"},
       "norax-net: links.csv: row 1: no column volume_g1_v2 (--groups 1 --values 2, or --volumes FILE)\n"},
      {"a,b,volume_g1_v1\n1,2,5\n", {}, "norax-net: links.csv: row 1: no column from_node_id\n"},
      {"from_node_id,to_node_id,volume_g2_v1\n1,2,5\n", {},
       "norax-net: links.csv: row 1: column \"volume_g2_v1\" is not one of --groups 1 --values 1\n"},
      {"from_node_id,volume_g1_v1\n1,5\n", {"--groups", "48", "--values", "50"},
       "norax-net: --groups 48 and --values 50 make entries of 2453 words, more than a LINK record of 500 words "
       "holds\n"},
  };
  for (const Case& c : k_cases) {
    ScratchDir dir;
    dir.write("links.csv", c.csv);
    std::vector<std::string> args = {"build", "links.csv", "VAVUZI.XXX"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    testing::RunResult result = dir.run(NORAX_NET_EXE, args);
    // Every case fails with status 2 and exactly one line on stderr, which is compared whole.
    EXPECT_EQ(2, result.exit_status) << c.csv;
    EXPECT_EQ(c.error, result.err) << c.csv;
  }
}

// Each verb's --help exits 0 and starts stdout with its usage line; an unknown verb exits 2 with
// one line.
TEST(NoraxNet, EveryVerbHasHelpAndAnUnknownVerbFails) {
  ScratchDir dir;
  for (const char* verb : {"build", "dump", "aux", "dbf", "tntp", "synth"}) {
    testing::RunResult result = dir.run(NORAX_NET_EXE, {verb, "--help"});
    EXPECT_EQ(0, result.exit_status) << verb;
    EXPECT_EQ(0u, result.out.find(std::string("usage: norax-net ") + verb)) << result.out;
  }
  testing::RunResult result = dir.run(NORAX_NET_EXE, {"convert"});
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ("norax-net: unknown verb convert (norax-net --help lists them)\n", result.err);
}

TEST(NoraxNet, AuxiliaryAndDbaseTablesFeedARun) {
  ScratchDir dir;
  dir.write("links.csv",
            "from_node_id,to_node_id,facility_type,area_type,lanes,length,congested_time,capacity,check,volume_g1_v1\n"
            "1,2,1,1,2,1.00,1.00,1000,1,900\n");
  dir.write("aux.csv", "from_node_id,to_node_id,code,group\n1,2,7,3\n");
  // The dbf verb reads each column heading as NAME:TYPE:WIDTH. BAD.DBF below fails because
  // "123456" has 6 characters against a width of 5.
  dir.write("table.csv", "ANODE:N:5,BNODE:N:5,SEQ:N:2,CC:N:2\n1,2,1,4\n");
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, {"build", "links.csv", "VAVUZI.XXX"}).exit_status);
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, {"aux", "aux.csv", "ZARNAUX.XXX"}).exit_status);
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, {"dbf", "table.csv", "LINKS.DBF"}).exit_status);
  dir.write("NXRATES.SYN", testing::blank_rates());
  // The group filter keeps the link only when the auxiliary file gives group 3.
  for (const char* gls : {"3", "4"}) {
    dir.write("PROFILE.MAS", std::string(" GLS\n") + gls + "\n");
    testing::RunResult result = dir.norax();
    ASSERT_EQ(0, result.exit_status) << result.err;
    std::string report = dir.read("NORAX.OUT");
    std::size_t at = report.find("    TOTAL NUMBER OF LINKS");
    ASSERT_NE(std::string::npos, at);
    // Reads the 10-character field 34 characters after the label; it holds 1 when the link passes
    // the filter and 0 when it does not.
    EXPECT_EQ(std::string(gls) == "3" ? "         1" : "         0", report.substr(at + 34, 10)) << gls;
  }
  // A second run points the auxiliary table at LINKS.DBF and maps its ANODE, BNODE and SEQ
  // columns.
  dir.write("PROFILE.MAS", " ZARNAUXDBF\nLINKS.DBF\n DBFANODE\nANODE\n DBFBNODE\nBNODE\n DBFSEQ\nSEQ\n");
  testing::RunResult result = dir.norax();
  ASSERT_EQ(0, result.exit_status) << result.err;
  // The report must begin with the form feed and version line, which shows that the dBASE table
  // was read.
  EXPECT_EQ(0u, dir.read("NORAX.OUT").find("\f Version > dBASEIV \r\n"));

  dir.write("bad.csv", "ANODE:N:5,BNODE:N:5\n1,2\n123456,2\n");
  result = dir.run(NORAX_NET_EXE, {"dbf", "bad.csv", "BAD.DBF"});
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ("norax-net: bad.csv: row 3, column ANODE: \"123456\" is wider than the column (5)\n", result.err);
}

// The synthetic city: exactly N entries, the same file from the same seed,
// two-way pairs one after the other with the smaller A node first, and a
// network the program and the auxiliary file agree on.
TEST(NoraxNet, SynthWritesAReproducibleCity) {
  ScratchDir dir;
  const std::vector<std::string> k_args = {"synth", "VAVUZI.XXX", "--links", "2501", "--seed", "9",
                                           "--groups", "2", "--values", "3", "--aux", "ZARNAUX.XXX"};
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, k_args).exit_status);
  std::string first = dir.read("VAVUZI.XXX");
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, k_args).exit_status);
  EXPECT_EQ(first, dir.read("VAVUZI.XXX"));
  std::vector<std::string> other_seed = k_args;
  // Index 5 is the value that follows "--seed".
  other_seed[5] = "10";
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, other_seed).exit_status);
  EXPECT_NE(first, dir.read("VAVUZI.XXX"));
  // Rebuilds from seed 9 so the checks below read the same file as first.
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, k_args).exit_status);

  RecordFile file;
  file.open(dir.path() / "VAVUZI.XXX", "VAVUZI.XXX");
  NetworkHeader header = read_network_header(file);
  LinkReader reader(file, header, true);
  Link link, previous;
  int entries = 0, counted = 0, screenlines = 0, freeways = 0, last_pair_node = 0;
  std::set<int> area_types;
  while (reader.next(link)) {
    ++entries;
    // Odd-numbered entries open a pair with the smaller node as A, in nondecreasing order of A;
    // the even entry that follows must be its reverse.
    if (entries % 2 == 1) {
      EXPECT_LT(link.a_node, link.b_node) << entries;
      EXPECT_GE(link.a_node, last_pair_node) << entries;
      last_pair_node = link.a_node;
    } else {
      EXPECT_EQ(previous.a_node, link.b_node) << entries;
      EXPECT_EQ(previous.b_node, link.a_node) << entries;
      EXPECT_TRUE(link.two_way && previous.two_way) << entries;
    }
    EXPECT_GT(link.distance, 0);
    // Congested time is never below free-flow time in any synthetic entry.
    EXPECT_GE(link.congested[1], link.ff_time);
    // Each entry has a volume in value 0 of at least one of its two groups (3 values per group).
    EXPECT_GT(link.volume(0, 0, 3) + link.volume(1, 0, 3), 0);
    counted += link.count != 0;
    screenlines += link.screenline != 0;
    freeways += link.ft == 11;
    area_types.insert(link.area_type);
    previous = link;
  }
  EXPECT_EQ(2501, entries);
  // After the loop, link still holds the 2501st entry, which has no partner.
  EXPECT_FALSE(link.two_way);  // the odd last entry
  EXPECT_GT(counted, 0);
  EXPECT_GT(screenlines, 0);
  EXPECT_GT(freeways, 0);
  // The city uses exactly five distinct area types.
  EXPECT_EQ(5u, area_types.size());

  testing::write_profile_and_rates(dir.path(), testing::profile({"ANALYSIS"}));
  testing::RunResult result = dir.norax();
  ASSERT_EQ(0, result.exit_status) << result.err;
  EXPECT_NE(std::string::npos, result.out.find("NORAX -- Normal Completion")) << result.out;
  std::string report = dir.read("NORAX.OUT");
  std::size_t at = report.find("    TOTAL NUMBER OF LINKS");
  ASSERT_NE(std::string::npos, at);
  // The count sits 44 characters after the label here. 2501 entries are 1250 pairs of 2 plus 1.
  EXPECT_EQ("      1251", report.substr(at + 44, 10));  // 1250 pairs and a one-way entry
}

TEST(NoraxNet, TntpValuesThatDoNotFitAreErrorsUnlessClamped) {
  ScratchDir dir;
  // Rows 1 to 4 are the metadata, the blank line and the column line, so the first link is row 5.
  // Length 50.5, length 60 and free-flow 50 exceed 40.95, which gives 3 values that do not fit.
  dir.write("net.tntp",
            "<NUMBER OF LINKS> 2\n<END OF METADATA>\n\n~ init_node term_node capacity length free_flow_time b power "
            "speed toll link_type ;\n"
            "\t1\t2\t1800\t50.5\t1.0\t0.15\t4\t0\t0\t1\t;\n"
            "\t2\t1\t3600\t60\t50\t0.15\t4\t0\t0\t2\t;\n");
  dir.write("flow.tntp", "From \tTo \tVolume \tCost \n1 \t2 \t100.4 \t1.5 \n2 \t1 \t200.5 \t50.25 \n");
  testing::RunResult result = dir.run(NORAX_NET_EXE, {"tntp", "net.tntp", "flow.tntp", "VAVUZI.XXX"});
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ("norax-net: net.tntp: row 5, column length: 50.5 does not fit: the field holds at most 40.95 miles "
            "(--length-unit names the column's unit; --clamp stores the largest value; 3 values in all do not fit)\n",
            result.err);
  // A value past every whole number is too large, never a wrapped negative.
  dir.write("huge.tntp",
            "<NUMBER OF LINKS> 1\n<END OF METADATA>\n\n~ init_node term_node capacity length free_flow_time b power "
            "speed toll link_type ;\n"
            "\t1\t2\t1e300\t1\t1.0\t0.15\t4\t0\t0\t1\t;\n");
  // A capacity of 1e300 must be reported as too large, not converted into an out-of-range integer
  // that shows up as a negative.
  result = dir.run(NORAX_NET_EXE, {"tntp", "huge.tntp", "flow.tntp", "HUGE.XXX"});
  EXPECT_EQ(2, result.exit_status);
  EXPECT_NE(std::string::npos, result.err.find("row 5, column capacity: 1e300 does not fit")) << result.err;
  EXPECT_EQ(std::string::npos, result.err.find("negative")) << result.err;
  // --clamp stores each value that does not fit as its field's largest value. --ft-map 2:21 turns
  // link_type 2 into facility type 21, while link_type 1 stays 1.
  result = dir.run(NORAX_NET_EXE, {"tntp", "net.tntp", "flow.tntp", "VAVUZI.XXX", "--clamp", "--ft-map", "2:21"});
  ASSERT_EQ(0, result.exit_status) << result.err;
  RecordFile file;
  file.open(dir.path() / "VAVUZI.XXX", "VAVUZI.XXX");
  NetworkHeader header = read_network_header(file);
  LinkReader reader(file, header, true);
  Link link;
  ASSERT_TRUE(reader.next(link));
  // 50.5 miles is clamped to 4095, the stored form of 40.95.
  EXPECT_EQ(4095, link.distance);
  // Flow 100.4 rounds to 100, and 200.5 below rounds to 201.
  EXPECT_EQ(100, link.volume(0, 0, 1));
  // The flow file's Cost 1.5 becomes congested[0] as 150 hundredths; 50.25 becomes 5025, which
  // fits without clamping.
  EXPECT_EQ(150, link.congested[0]);
  EXPECT_EQ(1, link.ft);
  // Lanes come out as 1 for capacity 1800 and 2 for capacity 3600.
  EXPECT_EQ(1, link.lanes);
  ASSERT_TRUE(reader.next(link));
  EXPECT_EQ(4095, link.ff_time);
  EXPECT_EQ(201, link.volume(0, 0, 1));
  EXPECT_EQ(5025, link.congested[0]);
  EXPECT_EQ(21, link.ft);
  EXPECT_EQ(2, link.lanes);
  EXPECT_FALSE(reader.next(link));
}

}  // namespace
}  // namespace norax
