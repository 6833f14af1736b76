// The bundled examples, built and run the way tools/run-example.sh does it,
// checked against their own input tables: every row of the future-year dBASE
// table reaches NXLINKS.CSV, the Mill River bridges carry their counts, and
// the GMNS example keeps its node ids and its counts, and Midvale's observed
// speeds are the harmonic means of its road segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "support/json_reader.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using Table = std::vector<std::map<std::string, std::string>>;

const fs::path k_examples = NORAX_EXAMPLES_DIR;

std::vector<std::string> cells_of(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (c == ',' && !quoted) {
      cells.push_back(cell);
      cell.clear();
    } else
      cell += c;
  }
  cells.push_back(cell);
  return cells;
}

// A CSV table by column name (the name up to a colon, for the dBASE table's
// column descriptions), a leading byte-order mark dropped.
Table read_table(const std::string& text) {
  std::istringstream in(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> names = cells_of(line);
  for (std::string& name : names) name = name.substr(0, name.find(':'));
  Table table;
  while (std::getline(in, line)) {
    if (line.empty() || line == "\r") continue;
    std::vector<std::string> cells = cells_of(line);
    std::map<std::string, std::string> row;
    for (std::size_t c = 0; c < names.size() && c < cells.size(); ++c) row[names[c]] = cells[c];
    table.push_back(row);
  }
  return table;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the example's inputs into `dir` as tools/run-example.sh does and runs
// norax there.
void run_example(const std::string& name, const ScratchDir& dir) {
  const fs::path example = k_examples / name;
  std::string ext;
  for (const fs::directory_entry& entry : fs::directory_iterator(example)) {
    std::string file = entry.path().filename().string();
    if (entry.path().extension() == ".csv" || file == "network-options" || file == "table-options" ||
        file == "SOURCES.txt")
      continue;
    dir.write(file, file_text(entry.path()));
  }
  std::istringstream control(dir.read("VELMAR.CTL"));
  for (std::string line; std::getline(control, line);)
    if (line.compare(1, 5, "FILEO") == 0 && std::getline(control, line)) ext = line.substr(0, 3);
  auto in_example = [&](const char* file) { return (example / file).string(); };
  std::vector<std::string> build = {"build", in_example(fs::exists(example / "link.csv") ? "link.csv" : "links.csv"),
                                    "VAVUZI." + ext, "--options", in_example("network-options")};
  if (fs::exists(example / "link.csv"))
    build.insert(build.end(), {"--counts", in_example("counts.csv"), "--volumes", in_example("link_performance.csv"),
                               "--nodes", in_example("node.csv")});
  else if (fs::exists(example / "node.csv")) {
    build.insert(build.end(), {"--nodes", in_example("node.csv")});
    for (const char* table : {"counts.csv", "volumes.csv"})
      if (fs::exists(example / table))
        build.insert(build.end(), {table == std::string("counts.csv") ? "--counts" : "--volumes", in_example(table)});
  }
  testing::RunResult built = dir.run(NORAX_NET_EXE, build);
  ASSERT_EQ(0, built.exit_status) << built.err;
  if (fs::exists(example / "table.csv")) {
    std::string table_name = file_text(example / "table-options");
    table_name = table_name.substr(0, table_name.find_first_of("\r\n"));
    ASSERT_EQ(0, dir.run(NORAX_NET_EXE, {"dbf", in_example("table.csv"), table_name}).exit_status);
  }
  testing::RunResult run = dir.norax();
  ASSERT_EQ(0, run.exit_status) << run.err;
}

// Midvale's node table gives both runs their map and their GIS file.
TEST(Examples, MidvaleRunsDrawTheirMaps) {
  for (const char* name : {"base-year-validation", "future-year-analysis"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    ASSERT_NO_FATAL_FAILURE(run_example(name, dir));
    EXPECT_NE(std::string::npos, dir.read("NORAX.HTML").find("<svg class=\"map\""));
    const testing::JsonValue links = testing::parse_json(dir.read("NXLINKS.GEOJSON"));
    const std::size_t rows = testing::crlf_lines(dir.read("NXLINKS.CSV")).size() - 1;
    ASSERT_EQ(rows, links["features"].items.size());
    for (const testing::JsonValue& feature : links["features"].items)
      EXPECT_EQ("LineString", feature["geometry"]["type"].text) << "every Midvale node has its point";
  }
}

TEST(Examples, FutureYearAppliesEveryRowOfItsTable) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(run_example("future-year-analysis", dir));
  EXPECT_EQ(std::string::npos, dir.read("NORAX.OUT").find("NOT FOUND"));
  std::map<std::pair<std::string, std::string>, std::map<std::string, std::string>> links;
  for (const auto& row : read_table(dir.read("NXLINKS.CSV"))) links[{row.at("a_node"), row.at("b_node")}] = row;
  int codes = 0, screenlines = 0;
  for (const auto& row : read_table(file_text(k_examples / "future-year-analysis" / "table.csv"))) {
    auto link = links.find({row.at("ANODE"), row.at("BNODE")});
    ASSERT_NE(links.end(), link) << row.at("ANODE") << "-" << row.at("BNODE");
    EXPECT_EQ(row.at("CC"), link->second.at("construction_code"));
    EXPECT_EQ(row.at("SL"), link->second.at("screenline"));
    EXPECT_EQ(row.at("GL"), link->second.at("group_value"));
    codes += row.at("CC") != "0";
    screenlines += row.at("SL") != "0";
  }
  EXPECT_EQ(22, codes);
  EXPECT_EQ(12, screenlines);
}

TEST(Examples, BaseYearMillRiverBridgesCarryTheirCounts) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(run_example("base-year-validation", dir));
  long counted = 0;
  for (const auto& row : read_table(file_text(k_examples / "base-year-validation" / "links.csv")))
    if (row.at("screenline") == "1") counted += std::stol(row.at("count"));
  EXPECT_GT(counted, 0);
  std::string report = dir.read("NORAX.OUT");
  std::size_t at = report.find("TOTALS", report.find("SCREENLINE SUMMARIES"));
  ASSERT_NE(std::string::npos, at);
  std::string line = report.substr(at, report.find('\r', at) - at);
  EXPECT_NE(std::string::npos, line.find(" " + std::to_string(counted) + ". ")) << line;
  EXPECT_NE(std::string::npos, line.find("MILL RIVER BRIDGES")) << line;
}

// Midvale's observed speeds come by road segment (tmc) through a crosswalk:
// each link's speed in NXSPEEDS.CSV is the harmonic mean of its segments'
// speeds weighted by matched length, with their epochs summed and the share
// of its length they cover, computed here from the example's own tables.
TEST(Examples, BaseYearSpeedsAreHarmonicMeansOfTheSegments) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(run_example("base-year-validation", dir));
  const fs::path example = k_examples / "base-year-validation";
  std::map<std::string, std::pair<double, long>> segments;  // tmc -> (speed, epochs)
  for (const auto& row : read_table(file_text(example / "speeds.csv")))
    segments[row.at("tmc")] = {std::stod(row.at("speed")), std::stol(row.at("epochs"))};
  std::map<std::pair<std::string, std::string>, double> lengths;
  for (const auto& row : read_table(file_text(example / "links.csv")))
    lengths[{row.at("from_node_id"), row.at("to_node_id")}] = std::stod(row.at("length"));
  struct Sum {
    double length = 0, time = 0;
    long epochs = 0;
  };
  std::map<std::pair<std::string, std::string>, Sum> sums;
  for (const auto& row : read_table(file_text(example / "tmc_crosswalk.csv"))) {
    const auto& [speed, epochs] = segments.at(row.at("tmc"));
    Sum& sum = sums[{row.at("from_node_id"), row.at("to_node_id")}];
    const double length = std::stod(row.at("matched_length"));
    sum.length += length;
    sum.time += length / speed;
    sum.epochs += epochs;
  }
  Table speeds = read_table(dir.read("NXSPEEDS.CSV"));
  ASSERT_EQ(sums.size(), speeds.size());
  for (const auto& row : speeds) {
    const std::pair<std::string, std::string> link{row.at("a"), row.at("b")};
    SCOPED_TRACE(link.first + "-" + link.second);
    ASSERT_EQ(1u, sums.count(link));
    const Sum& sum = sums.at(link);
    EXPECT_EQ("", row.at("period"));
    EXPECT_NEAR(sum.length / sum.time, std::stod(row.at("speed_mph")), 1e-12 * sum.length / sum.time);
    EXPECT_EQ(std::to_string(sum.epochs), row.at("epochs"));
    EXPECT_NEAR(sum.length / lengths.at(link), std::stod(row.at("matched_share")), 1e-12);
  }
}

TEST(Examples, GmnsNetworkKeepsItsIdsAndCounts) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(run_example("gmns-network", dir));
  const fs::path example = k_examples / "gmns-network";
  std::set<std::pair<std::string, std::string>> directions;
  std::map<std::string, std::pair<std::string, std::string>> by_link_id;
  for (const auto& row : read_table(file_text(example / "link.csv"))) {
    directions.insert({row.at("from_node_id"), row.at("to_node_id")});
    by_link_id[row.at("link_id")] = {row.at("from_node_id"), row.at("to_node_id")};
    if (row.at("directed") == "false") directions.insert({row.at("to_node_id"), row.at("from_node_id")});
  }
  std::map<std::pair<std::string, std::string>, std::string> counts;
  for (const auto& row : read_table(file_text(example / "counts.csv")))
    counts[row.at("link_id").empty() ? std::make_pair(row.at("from_node_id"), row.at("to_node_id"))
                                     : by_link_id.at(row.at("link_id"))] = row.at("count");
  Table links = read_table(dir.read("NXLINKS.CSV"));
  ASSERT_EQ(directions.size(), links.size());
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& row : links) {
    std::pair<std::string, std::string> ids{row.at("a_id"), row.at("b_id")};
    seen.insert(ids);
    auto count = counts.find(ids);
    EXPECT_EQ(count == counts.end() ? "0" : count->second, row.at("count")) << ids.first << "-" << ids.second;
  }
  EXPECT_EQ(directions, seen);
  EXPECT_TRUE(dir.exists("NXNODES.CSV"));
}

// The Midvale period example holds the base year by period and class: the
// eight parts of each link's volume add up to the base year's volume, each
// station's Daily count is the base year's count, and every row of the count
// table reaches NXCOUNTS.CSV. So the run's link table is the base year's, and
// so is its report but for the titles.
TEST(Examples, MidvalePeriodsAddUpToTheBaseYear) {
  using Pair = std::pair<std::string, std::string>;
  const fs::path example = k_examples / "midvale-periods";
  std::map<Pair, long> base_volumes, base_counts, volumes;
  for (const auto& row : read_table(file_text(k_examples / "base-year-validation" / "links.csv"))) {
    Pair link{row.at("from_node_id"), row.at("to_node_id")};
    base_volumes[link] = std::stol(row.at("volume_g1_v1"));
    if (row.at("count") != "0") base_counts[link] = std::stol(row.at("count"));
  }
  for (const auto& row : read_table(file_text(example / "volumes.csv")))
    volumes[{row.at("from_node_id"), row.at("to_node_id")}] += std::stol(row.at("volume"));
  EXPECT_EQ(base_volumes, volumes);
  std::map<Pair, long> daily;
  const Table counts = read_table(file_text(example / "counts.csv"));
  for (const auto& row : counts)
    if (row.at("period") == "Daily") daily[{row.at("from_node_id"), row.at("to_node_id")}] = std::stol(row.at("count"));
  EXPECT_EQ(base_counts, daily);

  ScratchDir base, periods;
  ASSERT_NO_FATAL_FAILURE(run_example("base-year-validation", base));
  ASSERT_NO_FATAL_FAILURE(run_example("midvale-periods", periods));
  // The link table's columns up to geh (columns added at the end may carry
  // what only one of the two folders has).
  auto up_to_geh = [](const std::string& text) {
    std::string kept;
    std::size_t columns = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> cells = cells_of(line);
      if (columns == 0)
        columns = static_cast<std::size_t>(std::find(cells.begin(), cells.end(), "geh") - cells.begin()) + 1;
      cells.resize(std::min(columns, cells.size()));
      for (const std::string& cell : cells) kept += cell + ",";
      kept += "\n";
    }
    return kept;
  };
  EXPECT_EQ(up_to_geh(base.read("NXLINKS.CSV")), up_to_geh(periods.read("NXLINKS.CSV")));
  auto without_titles = [](const std::string& report) {
    std::string kept;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
      if (line.find("MIDVALE") == std::string::npos) kept += line + "\n";
    return kept;
  };
  EXPECT_EQ(without_titles(base.read("NORAX.OUT")), without_titles(periods.read("NORAX.OUT")));

  const Table written = read_table(periods.read("NXCOUNTS.CSV"));
  ASSERT_EQ(counts.size(), written.size());
  for (std::size_t i = 0; i < counts.size(); ++i) {
    SCOPED_TRACE(i);
    // Midvale's node ids are the network's numbers.
    EXPECT_EQ(counts[i].at("from_node_id"), written[i].at("a"));
    EXPECT_EQ(counts[i].at("to_node_id"), written[i].at("b"));
    for (const char* column : {"period", "class", "count", "station"})
      EXPECT_EQ(counts[i].at(column), written[i].at(column)) << column;
  }
  EXPECT_EQ("period,group,hours\r\nAM,1,3\r\nMD,2,6\r\nPM,3,4\r\nNT,4,11\r\nDaily,,24\r\n",
            periods.read("NXPERIODMAP.CSV"));
}

}  // namespace
}  // namespace norax
