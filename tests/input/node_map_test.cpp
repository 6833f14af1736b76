// NXNODEMAP.CSV: the original ids of renumbered nodes, read back as written;
// every malformed line ends the run with a file error naming it.
#include "input/node_map.h"

#include <gtest/gtest.h>

#include "base/run_exit.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

TEST(NodeMap, AbsentFileGivesAnEmptyMap) {
  testing::ScratchDir dir;
  EXPECT_TRUE(read_node_map(dir.path()).empty());
}

TEST(NodeMap, ReadsQuotedIdsWithAByteOrderMarkAndCrLf) {
  testing::ScratchDir dir;
  dir.write(k_node_map_file_name,
            "\xEF\xBB\xBFnode,id\r\n1,100001\r\n2,\"Main St, north\"\r\n\r\n3,\"say \"\"hi\"\"\"\r\n40000,A-7\r\n");
  NodeMap map = read_node_map(dir.path());
  EXPECT_EQ(4u, map.size());
  EXPECT_EQ("100001", map.id(1));
  EXPECT_EQ("Main St, north", map.id(2));
  EXPECT_EQ("say \"hi\"", map.id(3));
  EXPECT_EQ("A-7", map.id(40000));
  EXPECT_EQ("", map.id(4));
}

// norax-net quotes an id that holds a line end; the record runs over lines and
// the lines after it keep their numbers. The line end, a control character,
// reaches the outputs as U+FFFD, as in norax-compare.
TEST(NodeMap, AQuotedIdMayHoldLineEnds) {
  NodeMap map = parse_node_map("node,id\r\n1,\"two\r\nlines\"\r\n2,b\r\n", k_node_map_file_name);
  EXPECT_EQ(2u, map.size());
  EXPECT_EQ("two\xEF\xBF\xBD\xEF\xBF\xBDlines", map.id(1));
  EXPECT_EQ("b", map.id(2));
  try {
    parse_node_map("node,id\n1,\"a\nb\"\n1,c\n", k_node_map_file_name);
    ADD_FAILURE() << "no error";
  } catch (const RunExit& exit) {
    EXPECT_EQ("NXNODEMAP.CSV: line 4: node 1 is given twice", std::string(exit.what()));
  }
}

// Ids are written into outputs that say they are UTF-8: each byte that is not
// part of UTF-8 text is kept as U+FFFD and counted; valid ids stay as given.
TEST(NodeMap, IdsThatAreNotUtf8AreMadeSoAndCounted) {
  NodeMap map = parse_node_map("node,id\n1,caf\xe9\n2,caf\xc3\xa9\n3,\xff\xfe x\n", k_node_map_file_name);
  EXPECT_EQ("caf\xef\xbf\xbd", map.id(1));
  EXPECT_EQ("caf\xc3\xa9", map.id(2));
  EXPECT_EQ("\xef\xbf\xbd\xef\xbf\xbd x", map.id(3));
  EXPECT_EQ(3u, map.replaced_bytes());
  // A line end inside a quoted id is a control character, replaced too.
  EXPECT_EQ("a\xef\xbf\xbd" "b", parse_node_map("node,id\n1,\"a\nb\"\n", k_node_map_file_name).id(1));
  EXPECT_EQ(0u, parse_node_map("node,id\n1,caf\xc3\xa9\n", k_node_map_file_name).replaced_bytes());
}

TEST(NodeMap, MalformedLinesAreFileErrorsNamingTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case k_cases[] = {
      {"", "NXNODEMAP.CSV: the file is empty; the header row \"node,id\" expected"},
      {"node,x,y\n1,2,3\n", "NXNODEMAP.CSV: line 1: the header row \"node,id\" expected"},
      {"node,id\n1,a\nx,b\n", "NXNODEMAP.CSV: line 3: node \"x\" is not a node number"},
      {"node,id\n-1,a\n", "NXNODEMAP.CSV: line 2: node \"-1\" is not a node number"},
      {"node,id\n1,a,b\n", "NXNODEMAP.CSV: line 2: 3 cells, 2 expected (node,id)"},
      {"node,id\n1,\n", "NXNODEMAP.CSV: line 2: node 1 has no id"},
      {"node,id\n1,a\n1,b\n", "NXNODEMAP.CSV: line 3: node 1 is given twice"},
      {"node,id\n65535,a\n65536,b\n",
       "NXNODEMAP.CSV: line 3: node 65536 is past 65535, the largest node number of a network"},
      {"node,id\n999999999,a\n",
       "NXNODEMAP.CSV: line 2: node 999999999 is past 65535, the largest node number of a network"},
      {"node,id\n1,\"a\n", "NXNODEMAP.CSV: line 2: a double quote is not closed"},
      {"node,id\n1,\"a\"b\n", "NXNODEMAP.CSV: line 2: text after the closing double quote of a field"},
  };
  for (const Case& c : k_cases) {
    try {
      parse_node_map(c.text, k_node_map_file_name);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const RunExit& exit) {
      EXPECT_EQ(ExitKind::file_error, exit.kind());
      EXPECT_EQ(c.error, std::string(exit.what())) << c.text;
    }
  }
}

}  // namespace
}  // namespace norax
