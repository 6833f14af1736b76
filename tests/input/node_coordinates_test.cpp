// NXNODES.CSV: the points of the nodes, read from text in memory.
#include "input/node_coordinates.h"

#include <gtest/gtest.h>

#include "support/scratch_run.h"

namespace norax {
namespace {

// Wraps NodeCoordinates::parse with the file name NXNODES.CSV, the name with which every expected
// message below begins.
NodeCoordinates read_text(const std::string& text) { return NodeCoordinates::parse(text, "NXNODES.CSV"); }

TEST(NodeCoordinates, ReadsColumnsByNameInAnyOrder) {
  // The text opens with a UTF-8 byte order mark and ends lines with CRLF. The header puts the
  // columns in the order Y, name, X, Node, with spaces around "name" and mixed case. One quoted
  // field holds a comma, a blank line separates two rows, and "+45.5" carries a plus sign.
  const NodeCoordinates nodes = read_text(
      "\xEF\xBB\xBFY, name ,X,Node\r\n"
      "44.9778,\"Hennepin, north\",-93.265,12\r\n"
      "\r\n"
      "+45.5,plain,-93.0,3\r\n"
      ",not placed,,5\r\n");
  // size() counts the placed nodes 12 and 3. Node 5, whose x and y are both empty, is counted only
  // by unplaced(), and find() gives null for it as for the absent node 4.
  ASSERT_EQ(2u, nodes.size());
  EXPECT_EQ(1u, nodes.unplaced()) << "x and y empty: a node without a place";
  EXPECT_EQ(nullptr, nodes.find(5));
  const NodePoint* twelve = nodes.find(12);
  ASSERT_NE(nullptr, twelve);
  EXPECT_EQ(-93.265, twelve->x);
  EXPECT_EQ(44.9778, twelve->y);
  EXPECT_EQ(nullptr, nodes.find(4));
  // The bounds cover the placed nodes only: min x -93.265 comes from node 12, and max x -93.0 and
  // max y 45.5 come from node 3.
  EXPECT_EQ(-93.265, nodes.min_x());
  EXPECT_EQ(-93.0, nodes.max_x());
  EXPECT_EQ(45.5, nodes.max_y());
  // Every point here lies within the ranges of longitude and latitude, and lon_lat() is expected
  // to hold.
  EXPECT_TRUE(nodes.lon_lat());
}

TEST(NodeCoordinates, ProjectedCoordinatesAreNotLongitudeAndLatitude) {
  // An x of 2500000.5 is past any longitude, and in the second file a y of 95 is past any
  // latitude.
  EXPECT_FALSE(read_text("node,x,y\n1,2500000.5,400000\n").lon_lat());
  EXPECT_FALSE(read_text("node,x,y\n1,20,95\n").lon_lat());
}

TEST(NodeCoordinates, MalformedFilesNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"node,x\n1,2\n", "NXNODES.CSV: line 1: no column named \"y\" (the first row names the columns node, x and y)"},
      {"node,x,y\n1,2,3\n2,4\n", "NXNODES.CSV: line 3: 2 fields, expected 3 as in the first row"},
      {"node,x,y\n1,2,3\n\n2x,4,5\n", "NXNODES.CSV: line 4: node \"2x\" is not a node number"},
      {"node,x,y\n0,4,5\n", "NXNODES.CSV: line 2: node \"0\" is not a node number"},
      {"node,x,y\n7,4.5.1,5\n", "NXNODES.CSV: line 2: x \"4.5.1\" is not a number"},
      {"node,x,y\n7,+-4,5\n", "NXNODES.CSV: line 2: x \"+-4\" is not a number"},
      {"node,x,y\n7,4,\n", "NXNODES.CSV: line 2: y \"\" is not a number"},
      {"node,x,y\n7,4,nan\n", "NXNODES.CSV: line 2: y \"nan\" is not a number"},
      {"node,x,y\n7,\"4,5\n", "NXNODES.CSV: line 2: a double quote is not closed"},
      {"node,x,y\n7,\"4\"5,6\n", "NXNODES.CSV: line 2: text after the closing double quote of a field"},
      {"node,x,y\n7,1,2\n8,1,2\n7,3,4\n", "NXNODES.CSV: line 4: node 7 is given again (first on line 2)"},
      {"node,x,y\n7,,\n8,1,2\n7,3,4\n", "NXNODES.CSV: line 4: node 7 is given again (first on line 2)"},
      {"node,x,y\n", "NXNODES.CSV: no node rows after the first row"},
      // Points whose span overflows: the map could place none of them.
      {"node,x,y\n1,1e308,0\n2,,\n3,-1e308,0\n",
       "NXNODES.CSV: line 4: x \"-1e308\" lies too far from the other nodes: the span of x would not be a finite number"},
      {"node,x,y\n1,0,-1.7e308\n2,0,1.7E308\n",
       "NXNODES.CSV: line 3: y \"1.7E308\" lies too far from the other nodes: the span of y would not be a finite number"},
      // Node numbers past those a network holds are refused as they are read.
      {"node,x,y\n65535,1,2\n65536,1,2\n",
       "NXNODES.CSV: line 3: node 65536 is past 65535, the largest node number of a network"},
      {"node,x,y\n2000000000,1,2\n",
       "NXNODES.CSV: line 2: node 2000000000 is past 65535, the largest node number of a network"},
      // A node given again is found where it stands, before later rows are read.
      {"node,x,y\n7,1,2\n7,3,4\nx,1,2\n", "NXNODES.CSV: line 3: node 7 is given again (first on line 2)"},
  };
  // file_error_of runs the read and gives the message of the file error it raises; the failing
  // text is printed beside any mismatch.
  for (const Case& c : cases)
    EXPECT_EQ(c.message, testing::file_error_of([&] { read_text(c.text); })) << c.text;
}

}  // namespace
}  // namespace norax
