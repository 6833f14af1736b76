// NXLINKS.GEOJSON: a hand-sized network run whole, read back with a strict
// JSON reader and by GDAL's ogrinfo, and checked against the tables the test
// wrote.
#include "export/link_geojson.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/csv_reader.h"
#include "support/json_reader.h"
#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::JsonValue;
using testing::ScratchDir;
using testing::TestLink;

const std::vector<TestLink> k_links = {
    {.a = 1, .b = 2, .ft = 1, .at = 1, .lanes = 2, .miles = 1.5, .ff_minutes = 1.2, .minutes = 1.5, .capacity = 4000,
     .count = 3600, .screenline = 1, .two_way = true, .volume = 3800},
    {.a = 2, .b = 1, .ft = 1, .at = 1, .lanes = 2, .miles = 1.5, .ff_minutes = 1.2, .minutes = 1.5, .capacity = 4000,
     .count = 3400, .screenline = 1, .two_way = true, .volume = 3500},
    {.a = 2, .b = 3, .ft = 2, .at = 3, .lanes = 2, .miles = 0.75, .ff_minutes = 1.2, .minutes = 1.5, .capacity = 1800,
     .count = 1500, .volume = 1650},
    // node 4 has no point
    {.a = 3, .b = 4, .ft = 3, .at = 3, .lanes = 1, .miles = 0.4, .ff_minutes = 1.2, .minutes = 1.5, .capacity = 900,
     .volume = 720},
};

struct TestNode {
  int node;
  const char* x;
  const char* y;
};
const TestNode k_nodes[] = {{1, "-93.2650001", "44.9778"}, {2, "-93.25", "44.98125"}, {3, "-93.2", "45"}};

void write_run(const ScratchDir& dir, const std::string& profile) {
  testing::write_run_folder(dir, k_links, testing::k_validation_profile + profile);
  std::string nodes = "node,x,y\r\n";
  for (const TestNode& n : k_nodes) nodes += std::to_string(n.node) + "," + n.x + "," + n.y + "\r\n";
  dir.write("NXNODES.CSV", nodes);
}

TEST(LinkGeoJson, OneFeaturePerRecordWithTheNodePointsAndTheLinkAttributes) {
  ScratchDir dir;
  write_run(dir, " LINKGEO\nY\n LINKCSV\nY\n");
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string text = dir.read("NXLINKS.GEOJSON");
  testing::crlf_lines(text);
  const JsonValue doc = testing::parse_json(text);
  EXPECT_EQ("FeatureCollection", doc["type"].text);
  const JsonValue& features = doc["features"];
  ASSERT_EQ(k_links.size(), features.items.size());
  // The CSV's rows, for the attributes both files carry.
  const std::vector<std::string> csv = testing::crlf_lines(dir.read("NXLINKS.CSV"));
  for (std::size_t i = 0; i < k_links.size(); ++i) {
    const TestLink& t = k_links[i];
    const JsonValue& feature = features[i];
    SCOPED_TRACE(std::to_string(t.a) + "-" + std::to_string(t.b));
    EXPECT_EQ("Feature", feature["type"].text);
    const JsonValue& geometry = feature["geometry"];
    if (t.b == 4) {
      EXPECT_TRUE(geometry.is_null()) << "a node without a point gives no line";
    } else {
      EXPECT_EQ("LineString", geometry["type"].text);
      const JsonValue& line = geometry["coordinates"];
      ASSERT_EQ(2u, line.items.size());
      const TestNode& a = k_nodes[t.a - 1];
      const TestNode& b = k_nodes[t.b - 1];
      EXPECT_EQ(std::strtod(a.x, nullptr), line[0][0].number);
      EXPECT_EQ(std::strtod(a.y, nullptr), line[0][1].number);
      EXPECT_EQ(std::strtod(b.x, nullptr), line[1][0].number);
      EXPECT_EQ(std::strtod(b.y, nullptr), line[1][1].number);
    }
    const JsonValue& p = feature["properties"];
    EXPECT_EQ(t.a, p["a_node"].number);
    EXPECT_EQ(t.b, p["b_node"].number);
    EXPECT_EQ(t.ft, p["ft_code"].number);
    EXPECT_EQ(t.two_way ? 0.5 : 1.0, p["weight"].number);
    EXPECT_NEAR(t.miles, p["miles"].number, 1e-6);
    EXPECT_EQ(t.volume, p["volume"].number);
    EXPECT_EQ(t.screenline, p["screenline"].number);
    EXPECT_EQ(JsonValue::Kind::string, p["los"].kind);
    if (t.count == 0) {
      for (const char* name : {"volume_minus_count", "volume_count", "geh"})
        EXPECT_TRUE(p[name].is_null()) << name << " is undefined without a count";
    } else {
      const double v = t.volume * 0.1, c = t.count * 0.1;  // GEHPCT 10 by default
      EXPECT_NEAR(std::sqrt(2 * (v - c) * (v - c) / (v + c)), p["geh"].number, 1e-9);
      EXPECT_EQ(static_cast<double>(t.volume) - t.count, p["volume_minus_count"].number);
    }
    // The numbers are the CSV's, character for character.
    std::string joined;
    for (const char* name : {"a_node", "b_node", "ft_code", "ft_cell", "at_code", "at_cell", "lanes", "lane_class",
                             "weight", "miles", "ff_minutes", "minutes", "speed", "volume", "count", "capacity",
                             "volume_capacity", "los", "screenline", "construction_code", "group_value",
                             "volume_minus_count", "volume_count", "geh", "link_id", "name", "station",
                             "observed_speed"}) {
      if (!joined.empty() || std::string(name) != "a_node") joined += ',';
      joined += p[name].is_null() ? "" : p[name].text;
    }
    EXPECT_EQ(csv[i + 1], joined);
  }
}

// A GIS types a field by its values: each property is a number or null in
// every feature (los a text or null), never a text standing for a missing
// number, whether the record has a count or not.
TEST(LinkGeoJson, EachPropertyKeepsOneJsonTypeAcrossFeatures) {
  ScratchDir dir;
  write_run(dir, " LINKGEO\nY\n");
  // Texts of NXLINKMAP.CSV, a link id of digits among them: texts or null.
  dir.write("NXLINKMAP.CSV", "a,b,link_id,name,station\r\n1,2,12,Main St,7\r\n2,3,,,\r\n");
  ASSERT_EQ(0, dir.norax().exit_status);
  const JsonValue doc = testing::parse_json(dir.read("NXLINKS.GEOJSON"));
  std::map<std::string, std::set<JsonValue::Kind>> kinds;
  for (const JsonValue& feature : doc["features"].items)
    for (const auto& [name, value] : feature["properties"].members)
      if (!value.is_null()) kinds[name].insert(value.kind);
  ASSERT_FALSE(kinds.empty());
  for (const auto& [name, seen] : kinds) {
    EXPECT_EQ(1u, seen.size()) << name;
    const bool text = name == "los" || name == "link_id" || name == "name" || name == "station";
    EXPECT_EQ(text ? JsonValue::Kind::string : JsonValue::Kind::number, *seen.begin()) << name;
  }
  for (const char* name : {"link_id", "name", "station"}) EXPECT_EQ(1u, kinds.count(name)) << name;
  const JsonValue& last = doc["features"][3]["properties"];
  EXPECT_TRUE(last["link_id"].is_null() && last["name"].is_null() && last["station"].is_null())
      << "a record without a row of NXLINKMAP.CSV";
  EXPECT_EQ(1u, kinds.count("geh")) << "the records with a count give geh a number";
}

TEST(LinkGeoJson, OriginalIdsFromTheNodeMap) {
  ScratchDir dir;
  write_run(dir, " LINKGEO\nY\n");
  dir.write("NXNODEMAP.CSV", "node,id\r\n1,100001\r\n2,\"Main St, north\"\r\n3,300003\r\n4,400004\r\n");
  ASSERT_EQ(0, dir.norax().exit_status);
  const JsonValue doc = testing::parse_json(dir.read("NXLINKS.GEOJSON"));
  const JsonValue& p = doc["features"][0]["properties"];
  EXPECT_EQ(JsonValue::Kind::string, p["a_id"].kind);
  EXPECT_EQ("100001", p["a_id"].text);
  EXPECT_EQ("Main St, north", p["b_id"].text);
  EXPECT_EQ(1.0, p["a_node"].number);
}

// Features are formed in place in blocks of the file, room asked for each
// value as it comes: ids near the longest record NXNODEMAP.CSV takes, with
// quotes and backslashes escaped to two bytes each, come out whole, each as
// the node map gives it.
TEST(LinkGeoJson, LongIdsWithEscapesComeOutWhole) {
  ScratchDir dir;
  write_run(dir, " LINKGEO\nY\n");
  std::string long_id;
  for (int i = 0; i < 1000; ++i) long_id += i % 7 == 0 ? "\"" : "ab\\";
  std::string quoted = long_id;
  for (std::size_t at = 0; (at = quoted.find('"', at)) != std::string::npos; at += 2) quoted.insert(at, 1, '"');
  dir.write("NXNODEMAP.CSV", "node,id\r\n1,\"" + quoted + "\"\r\n2,two\r\n3,\"" + quoted + "x\"\r\n4,four\r\n");
  const testing::RunResult result = dir.norax();
  ASSERT_EQ(0, result.exit_status) << result.err.substr(0, 300);
  const JsonValue doc = testing::parse_json(dir.read("NXLINKS.GEOJSON"));
  const JsonValue& features = doc["features"];
  ASSERT_EQ(k_links.size(), features.items.size());
  const std::map<int, std::string> ids = {{1, long_id}, {2, "two"}, {3, long_id + "x"}, {4, "four"}};
  for (std::size_t i = 0; i < k_links.size(); ++i) {
    EXPECT_EQ(ids.at(k_links[i].a), features[i]["properties"]["a_id"].text) << i;
    EXPECT_EQ(ids.at(k_links[i].b), features[i]["properties"]["b_id"].text) << i;
  }
}

// A network whose file spans many of the writer's blocks (about 14 MB): ids
// of every length up to long ones with escapes, nodes without a point, links
// with and without a count. Every feature is one whole line, in the order of
// the records, its geometry the shortest texts of the node file's points, its
// properties the values of the test's tables and, number for number, the
// CSV's row.
TEST(LinkGeoJson, ManyBlocksOfFeaturesAreWholeAndInOrder) {
  constexpr int k_node_count = 3000;
  constexpr int k_link_count = 20000;
  std::vector<TestLink> links;
  for (int i = 0; i < k_link_count; ++i) {
    const auto a = static_cast<std::uint32_t>(1 + i % k_node_count);
    auto b = static_cast<std::uint32_t>(1 + (i * 7 + 3) % k_node_count);
    if (b == a) b = a % k_node_count + 1;
    links.push_back({.a = a, .b = b, .ft = static_cast<std::uint32_t>(1 + i % 3), .lanes = static_cast<std::uint32_t>(1 + i % 4),
                     .miles = 0.01 * (1 + i % 250), .capacity = static_cast<std::uint32_t>(1000 + i % 7 * 100),
                     .count = i % 3 == 0 ? 0u : static_cast<std::uint32_t>(500 + i % 1000),
                     .screenline = i % 11 == 0 ? static_cast<std::uint32_t>(1 + i % 5) : 0u,
                     .volume = 400 + (i * 13) % 2000});
  }
  ScratchDir dir;
  testing::write_run_folder(dir, links, std::string(testing::k_validation_profile) + " LINKGEO\nY\n LINKCSV\nY\n");
  // Points of up to seven decimals; every 97th node has none.
  std::map<int, std::pair<double, double>> points;
  std::string nodes = "node,x,y\r\n";
  for (int n = 1; n <= k_node_count; ++n) {
    if (n % 97 == 0) continue;
    char x[32], y[32];
    std::snprintf(x, sizeof x, "%.*f", n % 8, -93.0 - n * 0.0001234567);
    std::snprintf(y, sizeof y, "%.*f", (n + 3) % 8, 44.5 + n * 0.000087654321);
    points[n] = {std::strtod(x, nullptr), std::strtod(y, nullptr)};
    nodes += std::to_string(n) + "," + x + "," + y + "\r\n";
  }
  dir.write("NXNODES.CSV", nodes);
  // Ids: every 50th long, of quotes and backslashes (each escaped to two
  // bytes in the file), so that long texts meet the ends of blocks.
  std::map<int, std::string> ids;
  std::string map = "node,id\r\n";
  for (int n = 1; n <= k_node_count; ++n) {
    std::string id = "n" + std::to_string(n);
    if (n % 50 == 0)
      for (int k = 0; k < 300 + n % 700; ++k) id += k % 3 == 0 ? '"' : k % 3 == 1 ? '\\' : 'x';
    ids[n] = id;
    std::string quoted = id;
    for (std::size_t at = 0; (at = quoted.find('"', at)) != std::string::npos; at += 2) quoted.insert(at, 1, '"');
    map += std::to_string(n) + ",\"" + quoted + "\"\r\n";
  }
  dir.write("NXNODEMAP.CSV", map);
  const testing::RunResult result = dir.norax();
  ASSERT_EQ(0, result.exit_status) << result.err;

  const std::string text = dir.read("NXLINKS.GEOJSON");
  ASSERT_GT(text.size(), std::size_t{8} << 20) << "the file spans several blocks";
  const std::vector<std::string> lines = testing::crlf_lines(text);
  ASSERT_EQ(links.size() + 2, lines.size());
  EXPECT_EQ("{\"type\":\"FeatureCollection\",\"features\":[", lines.front());
  EXPECT_EQ("]}", lines.back());
  auto shortest = [](double value) {
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
  };
  auto position = [&](int node) {
    const auto& [x, y] = points.at(node);
    return "[" + shortest(x) + "," + shortest(y) + "]";
  };
  const JsonValue doc = testing::parse_json(text);
  const JsonValue& features = doc["features"];
  ASSERT_EQ(links.size(), features.items.size());
  std::vector<std::vector<std::string>> csv;
  const std::string csv_text = dir.read("NXLINKS.CSV");
  CsvRecordReader reader{std::string_view(csv_text)};
  while (reader.next()) csv.emplace_back(reader.fields().begin(), reader.fields().end());
  ASSERT_EQ(links.size() + 1, csv.size());
  const std::vector<std::string>& columns = csv[0];
  for (std::size_t i = 0; i < links.size(); ++i) {
    const TestLink& t = links[i];
    SCOPED_TRACE("record " + std::to_string(i + 1) + ": " + std::to_string(t.a) + "-" + std::to_string(t.b));
    const std::string& line = lines[i + 1];
    const int a = static_cast<int>(t.a), b = static_cast<int>(t.b);
    const std::string geometry = points.count(a) != 0 && points.count(b) != 0
                                     ? "{\"type\":\"LineString\",\"coordinates\":[" + position(a) + "," + position(b) + "]}"
                                     : "null";
    const std::string start = "{\"type\":\"Feature\",\"geometry\":" + geometry + ",\"properties\":{\"a_node\":";
    ASSERT_EQ(start, line.substr(0, start.size()));
    ASSERT_EQ(i + 1 < links.size() ? "}}," : "}}", line.substr(line.rfind('}') - 1));
    const JsonValue& p = features[i]["properties"];
    EXPECT_EQ(t.a, p["a_node"].number);
    EXPECT_EQ(t.b, p["b_node"].number);
    EXPECT_EQ(ids.at(a), p["a_id"].text);
    EXPECT_EQ(ids.at(b), p["b_id"].text);
    EXPECT_EQ(t.ft, p["ft_code"].number);
    EXPECT_EQ(t.lanes, p["lanes"].number);
    EXPECT_NEAR(t.miles, p["miles"].number, 1e-9);
    EXPECT_EQ(t.volume, p["volume"].number);
    EXPECT_EQ(t.capacity, p["capacity"].number);
    EXPECT_EQ(t.screenline, p["screenline"].number);
    if (t.count == 0) {
      EXPECT_TRUE(p["count"].number == 0 && p["geh"].is_null());
    } else {
      EXPECT_EQ(t.count, p["count"].number);
      EXPECT_EQ(static_cast<double>(t.volume) - t.count, p["volume_minus_count"].number);
    }
    // Every property is a column of the CSV, and each number the same text.
    const std::vector<std::string>& row = csv[i + 1];
    ASSERT_EQ(columns.size(), p.members.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const JsonValue& value = p[columns[c]];
      if (value.kind == JsonValue::Kind::number || value.is_null())
        EXPECT_EQ(row[c], value.is_null() ? "" : value.text) << columns[c];
      else
        EXPECT_EQ(row[c], value.text) << columns[c];
    }
  }
}

TEST(LinkGeoJson, PageCountsTheRecordsWithoutPoints) {
  ScratchDir dir;
  write_run(dir, " HTMLREPORT\nY\n");
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string page = dir.read("NORAX.HTML");
  EXPECT_NE(std::string::npos, page.find("<svg class=\"map\""));
  EXPECT_NE(std::string::npos,
            page.find("4 link records. The two directions of a two-way road are drawn side by side, each on its "
                      "right-hand side."));
  EXPECT_NE(std::string::npos, page.find("1 record is not drawn: a node has no point in NXNODES.CSV (node 4)."));
}

TEST(LinkGeoJson, ReportAndOtherFilesStayAsTheyWereWithTheNodeFile) {
  ScratchDir plain, placed;
  write_run(plain, "");
  std::filesystem::remove(plain.path() / "NXNODES.CSV");
  write_run(placed, " LINKGEO\nY\n");
  const testing::RunResult a = plain.norax(), b = placed.norax();
  ASSERT_EQ(0, a.exit_status);
  ASSERT_EQ(0, b.exit_status);
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(plain.read("NORAX.OUT"), placed.read("NORAX.OUT"));
  EXPECT_FALSE(plain.exists("NXLINKS.GEOJSON"));
}

TEST(LinkGeoJson, MalformedNodeFileEndsTheRunNamingTheLine) {
  ScratchDir dir;
  write_run(dir, "");
  dir.write("NXNODES.CSV", "node,x,y\n1,2,3\n2,east,3\n");
  const testing::RunResult result = dir.norax();
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ("norax: NXNODES.CSV: line 3: x \"east\" is not a number\n", result.err);
}

// LINKGEO without a node file, or with coordinates of a projected system (Ohio
// state plane feet), stops the run rather than put the network in the wrong
// place.
TEST(LinkGeoJson, LinkGeoWithoutLongitudeAndLatitudeIsAnError) {
  struct Case {
    const char* nodes;  // nullptr: no NXNODES.CSV
    std::string error;
  };
  const Case k_cases[] = {
      {nullptr, "norax: NXNODES.CSV: file not found; NXLINKS.GEOJSON (LINKGEO) needs the node coordinates\n"},
      {"node,x,y\n1,1825304.5,743127.25\n2,1826304.5,743127.25\n",
       "norax: NXNODES.CSV: the coordinates are not longitude and latitude, which NXLINKS.GEOJSON (LINKGEO) holds; "
       "build the network with norax-net build --crs EPSG:N\n"},
  };
  for (const Case& c : k_cases) {
    ScratchDir dir;
    write_run(dir, " LINKGEO\nY\n");
    if (c.nodes == nullptr)
      std::filesystem::remove(dir.path() / "NXNODES.CSV");
    else
      dir.write("NXNODES.CSV", c.nodes);
    const testing::RunResult result = dir.norax();
    EXPECT_EQ(2, result.exit_status);
    EXPECT_EQ(c.error, result.err);
    EXPECT_FALSE(dir.exists("NXLINKS.GEOJSON"));
  }
}

// GDAL reads the file as a layer of line strings with the attributes as fields.
TEST(LinkGeoJson, OgrinfoOpensTheFile) {
  // Without GDAL the test fails, in CI and out of it: nothing is passed over.
  if (std::system("ogrinfo --version > /dev/null 2>&1") != 0)
    FAIL() << "ogrinfo is missing: install gdal-bin (sh tools/install-deps.sh test installs it)";
  ScratchDir dir;
  write_run(dir, " LINKGEO\nY\n");
  ASSERT_EQ(0, dir.norax().exit_status);
  const testing::RunResult info = dir.run("/bin/sh", {"-c", "ogrinfo -ro -so -al NXLINKS.GEOJSON"});
  ASSERT_EQ(0, info.exit_status) << info.err;
  SCOPED_TRACE(info.out);
  testing::expect_in_order(info.out, {"Geometry: Line String", "Feature Count: 4", "a_node: Integer",
                                      "weight: Real", "los: String", "geh: Real"});
}

}  // namespace
}  // namespace norax
