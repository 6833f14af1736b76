// NXLINKMAP.CSV: the link ids, street names, count stations and geographies
// that norax-net build keeps beside the network, read back by the run; every
// malformed line ends the run with a file error naming it.
#include "input/link_names.h"

#include <gtest/gtest.h>

#include "base/run_exit.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

TEST(LinkNames, AbsentFileGivesNoNames) {
  testing::ScratchDir dir;
  EXPECT_TRUE(read_link_names(dir.path()).empty());
}

// The file as the build writes it: CR LF, quoted commas, a two-way entry
// carrying both rows' ids; the B-A direction of that entry finds its texts.
TEST(LinkNames, ReadsEachEntryAndFindsTheOtherDirectionOfATwoWayEntry) {
  testing::ScratchDir dir;
  dir.write(k_link_names_file_name,
            "\xEF\xBB\xBF" "a,b,link_id,name,station,geography\r\n"
            "1,2,L12;L21,\"Main St, north\",S-7,North\r\n"
            "2,3,,Elm St,,\r\n"
            "65535,4,99,,,\r\n");
  const LinkNames names = read_link_names(dir.path());
  ASSERT_EQ(3u, names.size());
  const LinkName* main = names.find(1, 2, false);
  ASSERT_NE(nullptr, main);
  EXPECT_EQ("L12;L21", main->link_id);
  EXPECT_EQ("Main St, north", main->name);
  EXPECT_EQ("S-7", main->station);
  EXPECT_EQ("North", main->geography);
  EXPECT_EQ(main, names.find(2, 1, true)) << "the B-A direction of a two-way entry";
  EXPECT_EQ(nullptr, names.find(2, 1, false)) << "a one-way B-A record is another link";
  ASSERT_NE(nullptr, names.find(2, 3, false));
  EXPECT_EQ("", names.find(2, 3, false)->link_id);
  EXPECT_EQ("Elm St", names.find(2, 3, false)->name);
  EXPECT_EQ("99", names.find(65535, 4, false)->link_id);
  EXPECT_EQ(nullptr, names.find(70000, 4, true));
}

// Columns are found by name: a file with only some of them, in another
// order, or with a column the run does not know, reads too.
TEST(LinkNames, FindsItsColumnsByName) {
  const LinkNames names = parse_link_names("name,b,extra,a\nOak Ave,5,x,4\n", k_link_names_file_name);
  ASSERT_NE(nullptr, names.find(4, 5, false));
  EXPECT_EQ("Oak Ave", names.find(4, 5, false)->name);
  EXPECT_EQ("", names.find(4, 5, false)->link_id);
}

// The texts reach outputs that say they are UTF-8, as NXNODEMAP.CSV's ids do.
TEST(LinkNames, TextsThatAreNotUtf8AreMadeSoAndCounted) {
  const LinkNames names =
      parse_link_names("a,b,link_id,name\n1,2,\"x\ny\",caf\xe9\n3,4,7,caf\xc3\xa9\n", k_link_names_file_name);
  EXPECT_EQ("x\xef\xbf\xbdy", names.find(1, 2, false)->link_id);
  EXPECT_EQ("caf\xef\xbf\xbd", names.find(1, 2, false)->name);
  EXPECT_EQ("caf\xc3\xa9", names.find(3, 4, false)->name);
  EXPECT_EQ(2u, names.replaced_bytes());
}

TEST(LinkNames, MalformedLinesAreFileErrorsNamingTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case k_cases[] = {
      {"", "NXLINKMAP.CSV: the file is empty; a header row with the columns a and b expected"},
      {"node,id\n1,a\n", "NXLINKMAP.CSV: line 1: a header row with the columns a and b expected"},
      {"a,b,a\n", "NXLINKMAP.CSV: line 1: the column a is named twice"},
      {"a,b,name\n1,2,x\nq,3,y\n", "NXLINKMAP.CSV: line 3: a \"q\" is not a node number"},
      {"a,b,name\n1,,x\n", "NXLINKMAP.CSV: line 2: b \"\" is not a node number"},
      {"a,b,name\n1,-2,x\n", "NXLINKMAP.CSV: line 2: b \"-2\" is not a node number"},
      {"a,b,name\n1,65536,x\n",
       "NXLINKMAP.CSV: line 2: b 65536 is past 65535, the largest node number of a network"},
      {"a,b,name\n1,2,x,y\n", "NXLINKMAP.CSV: line 2: 4 cells, 3 expected as in the header row"},
      {"a,b,name\n1,2,x\n\n1,2,y\n", "NXLINKMAP.CSV: line 4: the link 1-2 is given twice"},
      {"a,b,name\n1,2,\"x\n", "NXLINKMAP.CSV: line 2: a double quote is not closed"},
  };
  for (const Case& c : k_cases) {
    try {
      parse_link_names(c.text, k_link_names_file_name);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const RunExit& exit) {
      EXPECT_EQ(ExitKind::file_error, exit.kind());
      EXPECT_EQ(c.error, std::string(exit.what())) << c.text;
    }
  }
  // A record longer than any line of a text input may be.
  const std::string long_name(5000, 'x');
  EXPECT_THROW(parse_link_names("a,b,name\n1,2," + long_name + "\n", k_link_names_file_name), RunExit);
}

}  // namespace
}  // namespace norax
