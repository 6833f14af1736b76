// NXSTATS.CSV and NXLINKS.CSV: read back with a strict CSV reader, checked
// against the links the test wrote, and the report left as it was.
#include "export/csv_outputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "eval/stats.h"
#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;
using testing::TestLink;
using Rows = std::vector<std::vector<std::string>>;

// RFC 4180: records end in CR LF (the last one too); a field is either plain
// (no comma, quote, CR or LF) or quoted with inner quotes doubled; every
// record has as many fields as the header. Anything else throws.
Rows parse_csv(const std::string& text) {
  Rows rows;
  std::vector<std::string> row;
  std::string field;
  std::size_t i = 0;
  auto fail = [&](const std::string& what) {
    throw std::runtime_error(what + " at byte " + std::to_string(i) + ", record " + std::to_string(rows.size() + 1));
  };
  while (i < text.size()) {
    if (text[i] == '"') {
      ++i;
      for (;;) {
        if (i >= text.size()) fail("unclosed quote");
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
        if (text[i] == '"') fail("quote inside a plain field");
        field += text[i++];
      }
    }
    if (i >= text.size()) fail("record without CR LF");
    if (text[i] == ',') {
      row.push_back(field);
      field.clear();
      ++i;
    } else if (text.compare(i, 2, "\r\n") == 0) {
      row.push_back(field);
      field.clear();
      if (!rows.empty() && row.size() != rows.front().size()) fail("field count differs from the header");
      rows.push_back(row);
      row.clear();
      i += 2;
    } else {
      fail("bare line end or text after a closing quote");
    }
  }
  return rows;
}

TEST(CsvOutputs, StrictReaderRefusesBrokenFiles) {
  EXPECT_EQ((Rows{{"a", "b,c", "say \"x\""}, {"", " 1", "2"}}),
            parse_csv("a,\"b,c\",\"say \"\"x\"\"\"\r\n,\" 1\",2\r\n"));
  for (const char* bad : {"a,b\n", "a,b", "a\"b\r\n", "\"a\"b\r\n", "a,b\r\nc\r\n"})
    EXPECT_THROW(parse_csv(bad), std::runtime_error) << bad;
}

// Facility types 1..3 and area types 1..3 of the default grid.
const std::vector<TestLink> k_links = {
    {.a = 1, .b = 2, .ft = 1, .at = 1, .lanes = 2, .miles = 1.5, .ff_minutes = 1.5, .minutes = 1.5, .capacity = 4000,
     .count = 3600, .screenline = 1, .two_way = true, .volume = 3800},
    {.a = 2, .b = 1, .ft = 1, .at = 1, .lanes = 2, .miles = 1.5, .ff_minutes = 1.5, .minutes = 1.5, .capacity = 4000,
     .count = 3400, .screenline = 1, .two_way = true, .volume = 3500},
    {.a = 2, .b = 3, .ft = 2, .at = 3, .lanes = 2, .miles = 0.75, .ff_minutes = 1.5, .minutes = 1.5, .capacity = 1800,
     .count = 1500, .volume = 1650},
    {.a = 3, .b = 4, .ft = 3, .at = 3, .lanes = 1, .miles = 0.4, .ff_minutes = 1, .minutes = 1, .capacity = 900,
     .screenline = 2, .volume = 720},
};

void write_run(const ScratchDir& dir, const std::string& extra_profile,
               const std::vector<TestLink>& links = k_links, const std::string& screen_names = " 1 RIVER, NORTH \"A\"\n") {
  testing::write_run_folder(dir, links, testing::k_validation_profile + extra_profile);
  dir.write("NXSCREEN.SYN", screen_names);
}

const char* const k_all_keys = " STATCSV\nY\n LINKCSV\nY\n HTMLREPORT\nY\n GEHPCT\n  8\n";

TEST(CsvOutputs, TheReportIsTheSameWithAndWithoutTheKeys) {
  ScratchDir plain, keyed;
  write_run(plain, "");
  write_run(keyed, k_all_keys);
  ASSERT_EQ(0, plain.norax().exit_status);
  ASSERT_EQ(0, keyed.norax().exit_status);
  EXPECT_EQ(plain.read("NORAX.OUT"), keyed.read("NORAX.OUT"));
  std::map<std::string, std::string> files = plain.files();
  for (const char* name : {"NXSTATS.CSV", "NXLINKS.CSV", "NORAX.HTML"}) {
    EXPECT_EQ(0u, files.count(name)) << name << " written without its key";
    EXPECT_TRUE(keyed.exists(name)) << name;
  }
}

TEST(CsvOutputs, LinkFileHasOneRowPerRecord) {
  ScratchDir dir;
  write_run(dir, k_all_keys);
  ASSERT_EQ(0, dir.norax().exit_status);
  Rows rows = parse_csv(dir.read("NXLINKS.CSV"));
  ASSERT_EQ(k_links.size() + 1, rows.size());
  const std::vector<std::string> header = {
      "a_node", "b_node", "ft_code", "ft_cell", "at_code", "at_cell", "lanes", "lane_class",
      "weight", "miles", "ff_minutes", "minutes", "speed", "volume", "count", "capacity",
      "volume_capacity", "los", "screenline", "construction_code", "group_value", "volume_minus_count",
      "volume_count", "geh", "link_id", "name", "station", "observed_speed"};
  ASSERT_EQ(header, rows[0]);
  auto column = [&](const std::string& name) {
    for (std::size_t c = 0; c < header.size(); ++c)
      if (header[c] == name) return c;
    throw std::runtime_error("no column " + name);
  };
  for (std::size_t r = 0; r < k_links.size(); ++r) {
    const TestLink& t = k_links[r];
    const std::vector<std::string>& row = rows[r + 1];
    SCOPED_TRACE(row[0] + "-" + row[1]);
    EXPECT_EQ(std::to_string(t.a), row[column("a_node")]);
    EXPECT_EQ(t.two_way ? "0.5" : "1", row[column("weight")]);
    EXPECT_EQ(std::to_string(t.two_way ? 2 * t.lanes : t.lanes), row[column("lane_class")]);
    EXPECT_NEAR(t.miles, std::stod(row[column("miles")]), 1e-6);
    EXPECT_DOUBLE_EQ(t.volume, std::stod(row[column("volume")]));
    EXPECT_NEAR(static_cast<double>(t.volume) / t.capacity, std::stod(row[column("volume_capacity")]), 1e-12);
    if (t.count == 0) {
      EXPECT_EQ("", row[column("geh")]);
      EXPECT_EQ("", row[column("volume_count")]);
      continue;
    }
    const double v = t.volume * 0.08, c = t.count * 0.08;  // GEHPCT 8
    EXPECT_NEAR(std::sqrt(2 * (v - c) * (v - c) / (v + c)), std::stod(row[column("geh")]), 1e-9);
    EXPECT_DOUBLE_EQ(static_cast<double>(t.volume) - t.count, std::stod(row[column("volume_minus_count")]));
  }
  // 3800 of 4000 is 0.95: above 0.933, level C; 720 of 900 is 0.8: level A.
  EXPECT_EQ("C", rows[1][column("los")]);
  EXPECT_EQ("A", rows[4][column("los")]);
}

// With NXNODEMAP.CSV in the folder, the original ids follow b_node, quoted
// where they must be, however long, and as the UTF-8 they are; the report
// stays as it was.
TEST(CsvOutputs, LinkFileCarriesTheOriginalIdsOfTheNodeMap) {
  ScratchDir plain, mapped;
  write_run(plain, k_all_keys);
  write_run(mapped, k_all_keys);
  // Node 3 has an id near the longest line NXNODEMAP.CSV may hold.
  const std::string long_id = "100003 " + std::string(4000, 'x') + ", end";
  // Node 4's id is UTF-8, as NXNODEMAP.CSV is written: it passes unchanged.
  mapped.write("NXNODEMAP.CSV", "node,id\r\n1,N-100001\r\n2,\"Elm, south\"\r\n3,\"" + long_id +
                                    "\"\r\n4,Z\u00fcrich Ost\r\n");
  ASSERT_EQ(0, plain.norax().exit_status);
  ASSERT_EQ(0, mapped.norax().exit_status);
  EXPECT_EQ(plain.read("NORAX.OUT"), mapped.read("NORAX.OUT"));
  Rows rows = parse_csv(mapped.read("NXLINKS.CSV"));
  Rows without = parse_csv(plain.read("NXLINKS.CSV"));
  ASSERT_EQ(k_links.size() + 1, rows.size());
  const std::vector<std::string> ids[] = {
      {"a_node", "b_node", "a_id", "b_id"}, {"1", "2", "N-100001", "Elm, south"}, {"2", "1", "Elm, south", "N-100001"},
      {"2", "3", "Elm, south", long_id},   {"3", "4", long_id, "Z\u00fcrich Ost"}};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(without[r].size() + 2, rows[r].size());
    EXPECT_EQ(ids[r], std::vector<std::string>(rows[r].begin(), rows[r].begin() + 4));
    EXPECT_EQ(std::vector<std::string>(without[r].begin() + 2, without[r].end()),
              std::vector<std::string>(rows[r].begin() + 4, rows[r].end()));
  }
  mapped.write("NXNODEMAP.CSV", "node,id\r\n1,a\r\n1,b\r\n");
  testing::RunResult result = mapped.norax();
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ("norax: NXNODEMAP.CSV: line 3: node 1 is given twice\n", result.err);
}

// With NXLINKMAP.CSV in the folder, link_id,name,station carry each
// entry's link id, street name and count station; the B-A direction of a
// two-way entry carries the entry's. Without a row the cells are empty, and
// nothing else of the file or the report changes.
TEST(CsvOutputs, LinkFileCarriesTheTextsOfTheLinkMap) {
  ScratchDir plain, named;
  write_run(plain, k_all_keys);
  write_run(named, k_all_keys);
  named.write("NXLINKMAP.CSV", "a,b,link_id,name,station,geography\r\n1,2,L12;L21,\"Main St, north\",S-7,North\r\n"
                               "3,4,L34,Z\u00fcrich Ost,,\r\n");
  ASSERT_EQ(0, plain.norax().exit_status);
  const testing::RunResult result = named.norax();
  ASSERT_EQ(0, result.exit_status);
  EXPECT_EQ(plain.read("NORAX.OUT"), named.read("NORAX.OUT"));
  EXPECT_EQ(plain.norax().out, result.out);
  const Rows rows = parse_csv(named.read("NXLINKS.CSV")), without = parse_csv(plain.read("NXLINKS.CSV"));
  ASSERT_EQ(k_links.size() + 1, rows.size());
  const std::vector<std::string> texts[] = {{"link_id", "name", "station"},
                                            {"L12;L21", "Main St, north", "S-7"},
                                            {"L12;L21", "Main St, north", "S-7"},
                                            {"", "", ""},
                                            {"L34", "Z\u00fcrich Ost", ""}};
  // The three texts stand where the header names them (before observed_speed,
  // the last column); every other cell is as without the file.
  const auto at = std::find(rows[0].begin(), rows[0].end(), "link_id") - rows[0].begin();
  ASSERT_EQ(static_cast<std::ptrdiff_t>(rows[0].size()) - 4, at);
  auto texts_of = [&](const std::vector<std::string>& row) {
    return std::vector<std::string>(row.begin() + at, row.begin() + at + 3);
  };
  auto others_of = [&](std::vector<std::string> row) {
    row.erase(row.begin() + at, row.begin() + at + 3);
    return row;
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(without[r].size(), rows[r].size());
    EXPECT_EQ(texts[r], texts_of(rows[r])) << "row " << r;
    EXPECT_EQ(others_of(without[r]), others_of(rows[r]));
    if (r > 0) {
      EXPECT_EQ((std::vector<std::string>{"", "", ""}), texts_of(without[r]));
    }
  }
  named.write("NXLINKMAP.CSV", "a,b,name\r\n1,2,x\r\n1,x,y\r\n");
  const testing::RunResult bad = named.norax();
  EXPECT_EQ(2, bad.exit_status);
  EXPECT_EQ("norax: NXLINKMAP.CSV: line 3: b \"x\" is not a node number\n", bad.err);
}

TEST(CsvOutputs, StatisticsFileHoldsTheBlockAndTheExtraTables) {
  ScratchDir dir;
  write_run(dir, " STATCSV\nY\n");
  ASSERT_EQ(0, dir.norax().exit_status);
  Rows rows = parse_csv(dir.read("NXSTATS.CSV"));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ((std::vector<std::string>{"table", "ft_cell", "ft_label", "at_cell", "at_label", "lane_class",
                                      "screenline", "screenline_name", "slot", "name", "label", "value"}),
            rows[0]);
  // The default grid: 10 facility-type cells, 6 area-type cells, totals included.
  std::map<std::string, int> per_table;
  double grand_links = -1, grand_volume = -1;
  std::vector<std::string> screenline_1;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    ++per_table[row[0]];
    if (row[0] == "stats" && row[1] == "10" && row[3] == "6" && row[5] == "10") {
      if (row[9] == "links") {
        EXPECT_EQ("14", row[8]);
        EXPECT_EQ("TOTAL NUMBER OF LINKS", row[10]);
        EXPECT_EQ("Total", row[2]);
        grand_links = std::stod(row[11]);
      }
      if (row[9] == "vol_all") grand_volume = std::stod(row[11]);
    }
    if (row[0] == "screenline" && row[6] == "1" && row[9] == "sl_ref") screenline_1 = row;
    // Facility type 3 carries no count: its volume/count is undefined, not 0.
    if (row[0] == "stats" && row[1] == "3" && row[9] == "vol_ratio") {
      EXPECT_EQ("", row[11]) << row[3] << " " << row[5];
    }
    if (row[0] == "stats" && row[1] == "1" && row[3] == "1" && row[9] == "vol_ratio") {
      EXPECT_NE("", row[11]);
    }
    for (const std::string& field : row) EXPECT_EQ(std::string::npos, field.find("e+")) << field;
  }
  // A row per cell that holds a link: each link's own cell and the totals it
  // feeds (facility-type row 10, area-type column 6, lane class 10).
  std::set<std::array<int, 3>> cells;
  std::set<int> rows_with_links;
  for (const TestLink& t : k_links) {
    const int k = static_cast<int>(t.two_way ? 2 * t.lanes : t.lanes);
    for (int i : {static_cast<int>(t.ft), 10})
      for (int j : {static_cast<int>(t.at), 6})
        for (int lane_class : {k, 10}) cells.insert({i, j, lane_class});
    rows_with_links.insert({static_cast<int>(t.ft), 10});
  }
  rows_with_links.insert(10);
  EXPECT_EQ(static_cast<int>(cells.size()) * k_slot_count, per_table["stats"]);
  EXPECT_EQ(static_cast<int>(rows_with_links.size()) * 7, per_table["los_miles"]);
  EXPECT_EQ(0, per_table["los_percent"]) << "formed only in analysis runs";
  // Screenline 2's only link has no count, so it carries nothing in a
  // validation run and is left out, as on the screenline pages.
  EXPECT_EQ(3, per_table["screenline"]) << "screenline 1, three values";
  // What the run is, in the two rows before the figures.
  EXPECT_EQ(2, per_table["run"]);
  EXPECT_EQ((std::vector<std::string>{"run", "", "", "", "", "", "", "", "", "mode", "RUN MODE", "validation"}),
            rows[1]);
  EXPECT_EQ((std::vector<std::string>{"run", "", "", "", "", "", "", "", "", "version", "PROGRAM VERSION",
                                      NORAX_VERSION}),
            rows[2]);
  EXPECT_DOUBLE_EQ(3.0, grand_links);  // 0.5 + 0.5 + 1 + 1
  EXPECT_DOUBLE_EQ(3800 + 3500 + 1650 + 720, grand_volume);
  ASSERT_FALSE(screenline_1.empty());
  EXPECT_EQ("RIVER, NORTH \"A\"", screenline_1[7]);
  EXPECT_DOUBLE_EQ(3600 + 3400, std::stod(screenline_1[11]));
}

// Values that a single-precision product or the shortest general form would
// spoil: 0.72 miles, 1.44 minutes, 100000 and more.
TEST(CsvOutputs, NumbersReadBackWithoutExponentsOrArtefacts) {
  ScratchDir dir;
  const std::vector<TestLink> links = {
      {.a = 1, .b = 2, .miles = 0.72, .ff_minutes = 1.44, .minutes = 1.44, .capacity = 1000000, .count = 200000,
       .screenline = 1, .volume = 100000},
      {.a = 2, .b = 3, .ft = 2, .miles = 0.01, .ff_minutes = 0.05, .minutes = 0.05, .capacity = 0, .volume = 7},
  };
  write_run(dir, k_all_keys, links, " 1 Z\x81RICH BR\x9c\n");
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string text = dir.read("NXLINKS.CSV");
  Rows rows = parse_csv(text);
  ASSERT_EQ(3u, rows.size());
  const std::vector<std::string>& header = rows[0];
  auto field = [&](std::size_t r, const std::string& name) {
    for (std::size_t c = 0; c < header.size(); ++c)
      if (header[c] == name) return rows[r][c];
    throw std::runtime_error("no column " + name);
  };
  EXPECT_EQ("0.72", field(1, "miles"));
  EXPECT_EQ("1.44", field(1, "ff_minutes"));
  EXPECT_EQ("1.44", field(1, "minutes"));
  EXPECT_EQ("100000", field(1, "volume"));
  EXPECT_EQ("200000", field(1, "count"));
  EXPECT_EQ("1000000", field(1, "capacity"));
  EXPECT_EQ("-100000", field(1, "volume_minus_count"));
  EXPECT_EQ("0.1", field(1, "volume_capacity"));
  EXPECT_EQ("0.5", field(1, "volume_count"));
  EXPECT_EQ("0.01", field(2, "miles"));
  EXPECT_EQ("0.05", field(2, "minutes"));
  EXPECT_EQ("", field(2, "volume_capacity")) << "no capacity: undefined";
  EXPECT_EQ("", field(2, "volume_count")) << "no count: undefined";
  for (const char* artefact : {"e+", "e-", "9999", "0000001"}) EXPECT_EQ(std::string::npos, text.find(artefact)) << artefact;

  // The screenline name's bytes above 127 arrive as the UTF-8 of the
  // characters the report shows.
  const std::string stats = dir.read("NXSTATS.CSV");
  EXPECT_NE(std::string::npos, stats.find("Z\u00fcRICH BR\u00a3")) << "u-umlaut and pound sign";
  EXPECT_EQ(std::string::npos, stats.find("\x81"));
  EXPECT_NE(std::string::npos, dir.read("NORAX.HTML").find("Z\u00fcRICH BR\u00a3"));
}

// An analysis run: the emission slots reach the file in kilograms under the
// names co_kg, hc_kg and nox_kg, the labels are the analysis pages' wording,
// and the level-of-service percentages are there. Every speed class and
// facility type emits 100 grams of CO per vehicle mile, so CO in kilograms is
// a tenth of the VMT.
TEST(CsvOutputs, StatisticsFileOfAnAnalysisRun) {
  ScratchDir dir;
  write_run(dir, " STATCSV\nY\n ANALYSIS\nY\n");
  std::string rates;
  for (int line = 1; line <= 75; ++line) {
    for (int k = 1; k <= 9; ++k) rates += line >= 5 && line <= 14 ? "   100 " : "       ";
    rates += "\n";
  }
  dir.write("NXRATES.SYN", rates);
  ASSERT_EQ(0, dir.norax().exit_status);
  Rows rows = parse_csv(dir.read("NXSTATS.CSV"));
  std::map<std::string, std::vector<std::string>> grand;  // by slot name, the all-cells all-lanes row
  std::map<std::string, int> per_table;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    ++per_table[rows[r][0]];
    if (rows[r][0] == "stats" && rows[r][1] == "10" && rows[r][3] == "6" && rows[r][5] == "10") grand[rows[r][9]] = rows[r];
  }
  for (const char* name : {"co_kg", "hc_kg", "nox_kg", "vmt_all", "vmt_ratio", "speed_change", "fuel_gals"})
    ASSERT_EQ(1u, grand.count(name)) << name;
  EXPECT_EQ(0u, grand.count("co_grams"));
  const double vmt = std::stod(grand["vmt_all"][11]);
  EXPECT_DOUBLE_EQ(1.5 * 3800 + 1.5 * 3500 + 0.75 * 1650 + 0.4 * 720, vmt);
  EXPECT_NEAR(vmt * 100.0 / 1000.0, std::stod(grand["co_kg"][11]), vmt * 1e-6);
  EXPECT_EQ("TOTAL EMISSIONS OF CARBON MONOXIDE (KILOGRAMS)", grand["co_kg"][10]);
  EXPECT_EQ("0", grand["hc_kg"][11]);
  EXPECT_EQ("RATIO OF VOLUME OVER CAPACITY VMT", grand["vmt_ratio"][10]);
  EXPECT_EQ("PERCENT CHANGE IN SPEED", grand["speed_change"][10]);
  // Both level-of-service tables hold the seven classes of each facility row
  // that has links (the total row among them), as the statistics rows show.
  std::set<std::string> rows_with_links;
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (rows[r][0] == "stats") rows_with_links.insert(rows[r][1]);
  EXPECT_EQ(static_cast<int>(rows_with_links.size()) * 7, per_table["los_miles"]);
  EXPECT_EQ(static_cast<int>(rows_with_links.size()) * 7, per_table["los_percent"]);
  EXPECT_EQ((std::vector<std::string>{"run", "", "", "", "", "", "", "", "", "mode", "RUN MODE", "analysis"}),
            rows[1]);
}

}  // namespace
}  // namespace norax
