// norax-compare over hand-sized runs whose CSV files the tests write: the
// figures of COMPARE.CSV and COMPARE-LINKS.CSV computed here from the same
// tables, links in one run only, runs of different modes, folders without
// the CSV files.
#include "compare_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <optional>

#include <sys/stat.h>
#include <random>
#include <set>
#include <sstream>
#include <cstdlib>
#include <tuple>
#include <string>
#include <vector>

#include "csv_reader.h"
#include "link_join.h"
#include "base/run_files.h"
#include "page/html_parts.h"
#include "support/browser.h"
#include "support/scratch_run.h"

namespace norax::compare {
namespace {

using testing::ScratchDir;

constexpr const char* k_vmt = "TOTAL VMT FOR ALL LINKS USING VOLUMES";
constexpr const char* k_vmt_counts = "TOTAL VMT USING VOLUMES ON LINKS WITH COUNTS";
constexpr const char* k_vmt_capacities = "TOTAL VMT USING VOLUMES ON LINKS WITH CAPACITIES";
constexpr const char* k_vmt_ratio = "RATIO OF VOLUME OVER COUNT VMT";
constexpr const char* k_delay = "TOTAL DELAY DUE TO CONGESTION (VEH-HRS)";

struct Stat {
  const char* table;
  int ft_cell;
  const char* ft_label;
  int at_cell, lane_class, screenline;
  const char* screenline_name;
  int slot;
  const char* name;
  const char* label;
  const char* value;
};

// NXSTATS.CSV of the rows; `reordered` writes the columns in another order,
// as a later version of the program may.
std::string stats_csv(const std::vector<Stat>& rows, bool reordered = false) {
  auto cell = [](int v) { return v == 0 ? std::string() : std::to_string(v); };
  std::string text = reordered ? "value,label,name,slot,screenline_name,screenline,lane_class,at_label,at_cell,"
                                 "ft_label,ft_cell,table\n"
                               : "table,ft_cell,ft_label,at_cell,at_label,lane_class,screenline,screenline_name,"
                                 "slot,name,label,value\n";
  for (const Stat& s : rows) {
    std::vector<std::string> f = {s.table,         cell(s.ft_cell), s.ft_label, cell(s.at_cell),  "",      cell(s.lane_class),
                                  cell(s.screenline), s.screenline_name, cell(s.slot), s.name, s.label, s.value};
    if (reordered) f = {f[11], f[10], f[9], f[8], f[7], f[6], f[5], f[4], f[3], f[2], f[1], f[0]};
    for (std::size_t i = 0; i < f.size(); ++i) text += (i ? "," : "") + f[i];
    text += "\r\n";
  }
  return text;
}

struct Link {
  const char* a;
  const char* b;
  const char* volume;
  const char* count;
  const char* volume_capacity;
  const char* los;
  const char* speed;
};

std::string links_csv(const std::vector<Link>& links, bool with_ids = false) {
  std::string text = with_ids ? "a_node,b_node,a_id,b_id,ft_code,volume,count,capacity,volume_capacity,los,speed\n"
                              : "a_node,b_node,ft_code,volume,count,capacity,volume_capacity,los,speed\n";
  int node = 0;
  for (const Link& l : links) {
    node += 2;
    text += with_ids ? std::to_string(node - 1) + "," + std::to_string(node) + "," + l.a + "," + l.b
                     : std::string(l.a) + "," + l.b;
    text += std::string(",11,") + l.volume + "," + l.count + ",2000," + l.volume_capacity + "," + l.los + "," +
            l.speed + "\n";
  }
  return text;
}

void write_run(const ScratchDir& dir, const std::string& folder, const std::vector<Stat>& stats,
               const std::vector<Link>& links, bool reordered = false) {
  std::filesystem::create_directory(dir.path() / folder);
  dir.write(folder + "/NXSTATS.CSV", stats_csv(stats, reordered));
  dir.write(folder + "/NXLINKS.CSV", links_csv(links));
}

struct Outcome {
  int status;
  std::string out, err;
};

Outcome compare(const ScratchDir& dir, std::vector<std::string> args) {
  for (std::string& arg : args)
    if (std::filesystem::is_directory(dir.path() / arg)) arg = (dir.path() / arg).string();
  std::ostringstream out, err;
  const int status = run_compare(args, out, err);
  return {status, out.str(), err.str()};
}

// COMPARE-LINKS.CSV of the runs in `folders` joined into `file` with blocks
// of `block_bytes`: a join too large for one block sorted at a time, made of
// hand-sized runs.
std::vector<std::string> join_in_blocks(const ScratchDir& dir, const std::vector<std::string>& folders,
                                        const std::string& file, std::size_t block_bytes) {
  std::vector<RunOutputs> runs;
  for (const std::string& folder : folders) runs.push_back(read_run_outputs(dir.path() / folder, folder));
  join_links(runs, dir.path() / file, block_bytes);
  commit_pending_set();
  return testing::crlf_lines(dir.read(file));
}

// A CSV file read by column name: one map per record.
std::vector<std::map<std::string, std::string>> table(const std::filesystem::path& file) {
  CsvReader reader(file, file.string());
  std::vector<std::map<std::string, std::string>> rows;
  while (reader.next()) {
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < reader.names().size(); ++i)
      row[reader.names()[i]] = reader.field(static_cast<int>(i));
    rows.push_back(row);
  }
  return rows;
}

// The COMPARE.CSV row of a figure and run; fails when there is not exactly one.
std::map<std::string, std::string> figure(const std::vector<std::map<std::string, std::string>>& rows,
                                          const std::string& kind, const std::string& stratum,
                                          const std::string& label, const std::string& run,
                                          const std::string& basis = "") {
  std::vector<std::map<std::string, std::string>> found;
  for (const auto& row : rows)
    if (row.at("stratum_kind") == kind && row.at("stratum") == stratum && row.at("label") == label &&
        row.at("run") == run && row.at("basis") == basis)
      found.push_back(row);
  EXPECT_EQ(1u, found.size()) << kind << " " << stratum << " " << label << " " << run;
  return found.empty() ? std::map<std::string, std::string>{} : found[0];
}

double number(const std::string& text) { return std::stod(text); }

// Base and a later iteration, both validation runs: 3 facility-type cells
// (the third the total) and 2 area-type cells (the second the total).
const std::vector<Stat> k_base_stats = {
    {"stats", 3, "", 2, 10, 0, "", 4, "VMT_ALL", k_vmt, "1000.5"},
    {"stats", 3, "", 2, 10, 0, "", 1, "VMT_VOL_CNT", k_vmt_counts, "800"},
    {"stats", 3, "", 2, 10, 0, "", 8, "VMT_RATIO", k_vmt_ratio, "0.95"},
    {"stats", 3, "", 2, 10, 0, "", 7, "DELAY", k_delay, "0"},
    {"stats", 1, "Freeway", 2, 10, 0, "", 4, "VMT_ALL", k_vmt, "600.25"},
    {"stats", 2, "Arterial", 2, 10, 0, "", 4, "VMT_ALL", k_vmt, "400.25"},
    // Not totals over every area type and lane class: left out.
    {"stats", 1, "Freeway", 1, 3, 0, "", 4, "VMT_ALL", k_vmt, "300"},
    {"stats", 3, "", 1, 10, 0, "", 4, "VMT_ALL", k_vmt, "1000.5"},
    {"los_miles", 3, "", 0, 0, 0, "", 0, "A", "MILES OF ROADWAY AT LEVEL OF SERVICE A", "10.5"},
    {"screenline", 0, "", 0, 0, 1, "RIVER", 0, "SL_VOL", "VOLUME ON CROSSING LINKS WITH COUNTS", "5000"},
};
const std::vector<Stat> k_next_stats = {
    {"stats", 3, "", 2, 10, 0, "", 4, "VMT_ALL", k_vmt, "1200.75"},
    {"stats", 3, "", 2, 10, 0, "", 1, "VMT_VOL_CNT", k_vmt_counts, "900"},
    {"stats", 3, "", 2, 10, 0, "", 8, "VMT_RATIO", k_vmt_ratio, "1.05"},
    {"stats", 1, "Freeway", 2, 10, 0, "", 4, "VMT_ALL", k_vmt, "700.5"},
    // The arterial cell carries no link in this run: its rows are dropped.
    {"los_miles", 3, "", 0, 0, 0, "", 0, "A", "MILES OF ROADWAY AT LEVEL OF SERVICE A", "0"},
    {"screenline", 0, "", 0, 0, 1, "RIVER", 0, "SL_VOL", "VOLUME ON CROSSING LINKS WITH COUNTS", "5100"},
};
// An analysis run: the same slots mean volume over capacity.
const std::vector<Stat> k_analysis_stats = {
    {"stats", 3, "", 2, 10, 0, "", 4, "VMT_ALL", k_vmt, "1300"},
    {"stats", 3, "", 2, 10, 0, "", 1, "VMT_VOL_CNT", k_vmt_capacities, "950"},
    {"stats", 3, "", 2, 10, 0, "", 8, "VMT_RATIO", k_vmt_ratio, "0.7"},
    {"stats", 3, "", 2, 10, 0, "", 7, "DELAY", k_delay, "55"},
    {"los_percent", 3, "", 0, 0, 0, "", 0, "A", "PERCENT OF MILEAGE AT LEVEL OF SERVICE A", "100"},
    // The freeway class under its short label, the measure in other words.
    {"stats", 1, "FREEWAY", 2, 10, 0, "", 4, "VMT_ALL", "VMT ON ALL LINKS", "800.75"},
};

const std::vector<Link> k_base_links = {{"1", "2", "100", "90", "0.5", "A", "30"},
                                        {"2", "1", "50", "", "0.25", "A", "30.5"},
                                        {"2", "10", "0", "", "0", "A", "25"},
                                        {"3", "4", "70", "", "0.35", "A", "40"}};
const std::vector<Link> k_next_links = {{"1", "2", "150.5", "90", "0.7525", "A", "28.25"},
                                        {"2", "1", "50", "", "0.25", "A", "30.5"},
                                        {"2", "10", "10", "", "0.005", "A", "25"},
                                        {"4", "5", "20", "", "0.01", "A", "45"}};

TEST(CompareCommand, FiguresOfEachRunTheirDifferencesAndPercentChanges) {
  ScratchDir dir;
  write_run(dir, "base", k_base_stats, k_base_links);
  write_run(dir, "next", k_next_stats, k_next_links, /*reordered=*/true);
  const Outcome outcome = compare(dir, {"base", "next", "--out", (dir.path() / "out").string()});
  ASSERT_EQ(0, outcome.status) << outcome.err;
  const auto rows = table(dir.path() / "out" / "COMPARE.CSV");

  struct Case {
    const char* kind;
    const char* stratum;
    const char* label;
    const char* base;
    const char* next;
  };
  const Case cases[] = {{"system", "", k_vmt, "1000.5", "1200.75"},
                        {"system", "", k_vmt_counts, "800", "900"},
                        {"facility_class", "Freeway", k_vmt, "600.25", "700.5"},
                        {"system", "", "MILES OF ROADWAY AT LEVEL OF SERVICE A", "10.5", "0"},
                        {"screenline", "1", "VOLUME ON CROSSING LINKS WITH COUNTS", "5000", "5100"}};
  for (const Case& c : cases) {
    const std::string basis = std::string(c.label) == k_vmt_counts || c.stratum == std::string("1") ? "count" : "";
    const auto base = figure(rows, c.kind, c.stratum, c.label, "base", basis);
    const auto next = figure(rows, c.kind, c.stratum, c.label, "next", basis);
    EXPECT_EQ(c.base, base.at("value")) << c.label;
    EXPECT_EQ("0", base.at("difference")) << c.label;
    EXPECT_EQ(c.next, next.at("value")) << c.label;
    const double change = number(c.next) - number(c.base);
    EXPECT_NEAR(change, number(next.at("difference")), 1e-9) << c.label;
    EXPECT_NEAR(change / number(c.base) * 100.0, number(next.at("percent_change")), 1e-9) << c.label;
  }
  // 1200.75 - 1000.5 written as the decimals show it, not as binary leaves it.
  EXPECT_EQ("200.25", figure(rows, "system", "", k_vmt, "next").at("difference"));
  EXPECT_EQ("600.25", figure(rows, "facility_class", "Freeway", k_vmt, "base").at("value"))
      << "the total over area types, not a cell";

  // A cell without links in the later run is absent there, never 0.
  const auto arterial = figure(rows, "facility_class", "Arterial", k_vmt, "next");
  EXPECT_EQ("", arterial.at("value"));
  EXPECT_EQ("", arterial.at("difference"));
  EXPECT_EQ("", arterial.at("percent_change"));
  EXPECT_EQ("-100", figure(rows, "system", "", "MILES OF ROADWAY AT LEVEL OF SERVICE A", "next").at("percent_change"));
  // Delay is not a measure of a validation run: absent, not 0.
  EXPECT_EQ(0, std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row.at("label") == k_delay; }));
  EXPECT_NE(std::string::npos, outcome.out.find("wrote COMPARE.CSV"));
}

TEST(CompareCommand, LinksJoinedOnTheirNodesWithLinksOfOneRunOnly) {
  ScratchDir dir;
  write_run(dir, "base", k_base_stats, k_base_links);
  write_run(dir, "next", k_next_stats, k_next_links);
  ASSERT_EQ(0, compare(dir, {"base", "next", "--out", dir.path().string()}).status);
  const auto rows = table(dir.path() / "COMPARE-LINKS.CSV");

  // Every link of either run once, in ascending A and B (10 after 2).
  std::vector<std::string> keys;
  for (const auto& row : rows) keys.push_back(row.at("a_node") + "-" + row.at("b_node"));
  EXPECT_EQ((std::vector<std::string>{"1-2", "2-1", "2-10", "3-4", "4-5"}), keys);

  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    const Link* base = nullptr;
    const Link* next = nullptr;
    for (const Link& l : k_base_links)
      if (row.at("a_node") == l.a && row.at("b_node") == l.b) base = &l;
    for (const Link& l : k_next_links)
      if (row.at("a_node") == l.a && row.at("b_node") == l.b) next = &l;
    const std::string in_runs = std::string(base ? "base" : "") + (base && next ? ";" : "") + (next ? "next" : "");
    EXPECT_EQ(in_runs, row.at("in_runs")) << keys[i];
    EXPECT_EQ(base ? base->volume : "", row.at("volume_base")) << keys[i];
    EXPECT_EQ(next ? next->los : "", row.at("los_next")) << keys[i];
    EXPECT_EQ(next ? next->volume_capacity : "", row.at("volume_capacity_next")) << keys[i];
    if (base == nullptr || next == nullptr) {
      for (const char* column : {"volume_change_next", "volume_change_pct_next", "volume_capacity_change_next",
                                 "speed_change_next"})
        EXPECT_EQ("", row.at(column)) << keys[i] << " " << column;
      continue;
    }
    const double change = number(next->volume) - number(base->volume);
    EXPECT_NEAR(change, number(row.at("volume_change_next")), 1e-9) << keys[i];
    if (number(base->volume) == 0.0)
      EXPECT_EQ("", row.at("volume_change_pct_next")) << keys[i];
    else
      EXPECT_NEAR(change / number(base->volume) * 100.0, number(row.at("volume_change_pct_next")), 1e-9) << keys[i];
    EXPECT_NEAR(number(next->volume_capacity) - number(base->volume_capacity),
                number(row.at("volume_capacity_change_next")), 1e-12)
        << keys[i];
    EXPECT_NEAR(number(next->speed) - number(base->speed), number(row.at("speed_change_next")), 1e-12) << keys[i];
  }
  EXPECT_EQ("0.2525", rows[0].at("volume_capacity_change_next"));
  EXPECT_EQ("-1.75", rows[0].at("speed_change_next"));

  const std::string page = dir.read("COMPARE.HTML");
  EXPECT_NE(std::string::npos, page.find("Links added or removed"));
  EXPECT_NE(std::string::npos, page.find("<td>4</td><td>5</td>")) << "the added link is listed";
}

// Figures at the ends of a double's range reach the page and the CSV files
// whole: every digit of 1e300 and -1e308 (the doubles nearest them, grouped
// in thousands), a denormal, nothing cut at a buffer's end and no byte that
// is not text.
TEST(CompareCommand, NumbersAtTheEdgesOfTheRangeAreWrittenWhole) {
  ScratchDir dir;
  std::vector<Link> next = k_next_links;
  next[0].volume_capacity = "1e300";
  next[1].volume_capacity = "-1e308";
  next[2].volume_capacity = "4.9e-324";
  next[3].speed = "1.7976931348623157e308";
  write_run(dir, "base", k_base_stats, k_base_links);
  write_run(dir, "next", k_next_stats, next);
  ASSERT_EQ(0, compare(dir, {"base", "next", "--out", dir.path().string()}).status);
  for (const char* file : {"COMPARE.HTML", "COMPARE-LINKS.CSV", "COMPARE.CSV"}) {
    const std::string text = dir.read(file);
    for (char c : text)
      ASSERT_TRUE(c == '\n' || c == '\r' || c == '\t' || static_cast<unsigned char>(c) >= 0x20) << file;
  }
  const std::string page = dir.read("COMPARE.HTML");
  EXPECT_NE(std::string::npos, page.find(">1,000,000,000,000,000,052,504,760,255,204,420,248,704,468,581,108"));
  EXPECT_NE(std::string::npos, page.find(">-100,000,000,000,000,001,097,906,362,944,045,541,740,492,309"));
  const auto rows = table(dir.path() / "COMPARE-LINKS.CSV");
  auto row_of = [&rows](const char* a, const char* b) {
    for (const auto& row : rows)
      if (row.at("a_node") == a && row.at("b_node") == b) return row;
    return std::map<std::string, std::string>();
  };
  for (const auto& [a, b, value] : {std::tuple{"1", "2", 1e300}, std::tuple{"2", "1", -1e308},
                                    std::tuple{"2", "10", 4.9e-324}}) {
    const auto row = row_of(a, b);
    ASSERT_FALSE(row.empty()) << a << "-" << b;
    const std::string& text = row.at("volume_capacity_next");
    EXPECT_EQ(std::string::npos, text.find_first_not_of("-.0123456789")) << text;
    EXPECT_EQ(value, std::strtod(text.c_str(), nullptr)) << text;
  }
}

// Both pages draw a network with one projection: two degrees by two at 60
// degrees north is half as wide as high (cos 60), the volume-change map
// 280 by 560 units inside its margins of 20 and its title line of 20.
TEST(CompareCommand, TheMapOfVolumeChangeCorrectsLongitudeAsTheRunsPageDoes) {
  ScratchDir dir;
  write_run(dir, "base", k_base_stats, k_base_links);
  write_run(dir, "next", k_next_stats, k_next_links);
  dir.write("base/NXNODES.CSV", "node,x,y\n1,10,59\n2,12,61\n3,11,60\n4,10.5,60.5\n5,11,59.5\n10,12,59\n");
  ASSERT_EQ(0, compare(dir, {"base", "next", "--out", dir.path().string()}).status);
  const std::string page = dir.read("COMPARE.HTML");
  EXPECT_NE(std::string::npos, page.find("<svg width=\"320\" height=\"620\" viewBox=\"0 0 320 620\" role=\"img\" "
                                          "aria-label=\"Volume change: "))
      << page;
}

// A volume of 1e16 is a number a chart cannot place: the chart says so, and
// everything else is written as for any other volume.
TEST(CompareCommand, AVolumeBeyondWhatAChartShowsIsStatedNotDrawn) {
  ScratchDir dir;
  write_run(dir, "base", k_base_stats, k_base_links);
  std::vector<Link> next = k_next_links;
  next[0].volume = "1e16";
  write_run(dir, "next", k_next_stats, next);
  const Outcome outcome = compare(dir, {"base", "next", "--out", dir.path().string()});
  ASSERT_EQ(0, outcome.status) << outcome.err;
  const std::string page = dir.read("COMPARE.HTML");
  EXPECT_NE(std::string::npos, page.find(out_of_range_chart("Link volume: next against base"))) << page;
  EXPECT_NE(std::string::npos, page.find("10,000,000,000,000,000")) << "the figure itself is in the table";
}

TEST(CompareCommand, LinksOutOfOrderJoinAsSortedOnes) {
  ScratchDir dir;
  write_run(dir, "base", k_base_stats, k_base_links);
  write_run(dir, "next", k_next_stats, k_next_links);
  ASSERT_EQ(0, compare(dir, {"base", "next", "--out", (dir.path() / "sorted").string()}).status);
  std::vector<Link> shuffled = {k_next_links[3], k_next_links[0], k_next_links[2], k_next_links[1]};
  std::vector<Link> base_shuffled = {k_base_links[2], k_base_links[1], k_base_links[0], k_base_links[3]};
  write_run(dir, "base", k_base_stats, base_shuffled);
  write_run(dir, "next", k_next_stats, shuffled);
  ASSERT_EQ(0, compare(dir, {"base", "next", "--out", (dir.path() / "shuffled").string()}).status);
  // The same rows; a file out of order gives them in that file's order.
  std::vector<std::string> sorted = testing::crlf_lines(dir.read("sorted/COMPARE-LINKS.CSV"));
  std::vector<std::string> shuffled_rows = testing::crlf_lines(dir.read("shuffled/COMPARE-LINKS.CSV"));
  EXPECT_EQ(sorted[0], shuffled_rows[0]);
  EXPECT_EQ("4,5", shuffled_rows[1].substr(0, 3)) << "the last run's first link comes first";
  std::sort(sorted.begin(), sorted.end());
  std::sort(shuffled_rows.begin(), shuffled_rows.end());
  EXPECT_EQ(sorted, shuffled_rows);
  // Files with the same keys in the same order, out of A,B order (runs of one
  // network), are read side by side: the rows come in that order and are the
  // rows of the sorted join of the same links.
  write_run(dir, "base", k_base_stats, {k_base_links[2], k_base_links[1], k_base_links[0]});
  write_run(dir, "next", k_next_stats, {k_next_links[2], k_next_links[1], k_next_links[0]});
  ASSERT_EQ(0, compare(dir, {"base", "next", "--out", (dir.path() / "in-step").string()}).status);
  write_run(dir, "base", k_base_stats, {k_base_links[0], k_base_links[1], k_base_links[2]});
  write_run(dir, "next", k_next_stats, {k_next_links[0], k_next_links[1], k_next_links[2]});
  ASSERT_EQ(0, compare(dir, {"base", "next", "--out", (dir.path() / "in-step-sorted").string()}).status);
  const std::vector<std::string> in_step = testing::crlf_lines(dir.read("in-step/COMPARE-LINKS.CSV"));
  const std::vector<std::string> in_step_sorted = testing::crlf_lines(dir.read("in-step-sorted/COMPARE-LINKS.CSV"));
  ASSERT_EQ(4u, in_step.size());
  ASSERT_EQ(4u, in_step_sorted.size());
  EXPECT_EQ((std::vector<std::string>{in_step_sorted[0], in_step_sorted[3], in_step_sorted[2], in_step_sorted[1]}),
            in_step);
  EXPECT_NE(std::string::npos, dir.read("in-step/COMPARE.HTML").find("was not in ascending A and B order"));

  // Keys met more than once join occurrence by occurrence.
  write_run(dir, "base", k_base_stats, {k_base_links[1], k_base_links[0], k_base_links[0]});
  write_run(dir, "next", k_next_stats, {k_next_links[0], k_next_links[0], k_next_links[1]});
  for (const char* out : {"twice-shuffled", "twice-sorted"}) {
    ASSERT_EQ(0, compare(dir, {"base", "next", "--out", (dir.path() / out).string()}).status);
    write_run(dir, "base", k_base_stats, {k_base_links[0], k_base_links[0], k_base_links[1]});
  }
  for (const char* out : {"twice-shuffled", "twice-sorted"}) {
    const std::vector<std::string> rows = testing::crlf_lines(dir.read(std::string(out) + "/COMPARE-LINKS.CSV"));
    EXPECT_EQ(4u, rows.size()) << out;
    EXPECT_EQ(2, std::count_if(rows.begin(), rows.end(), [](const std::string& row) {
                return row.rfind("1,2,base;next,100,", 0) == 0;
              })) << out;
  }
}

// Hundreds of links in scattered orders: the held join finds every key
// wherever its search starts, and gives the rows of the sorted join.
TEST(CompareCommand, ScatteredOrdersJoinAsSortedOnes) {
  std::vector<std::string> texts;
  texts.reserve(2000);  // the links point into it
  auto text = [&texts](std::string value) { return texts.emplace_back(std::move(value)).c_str(); };
  std::vector<Link> base, next;  // in ascending A and B
  std::size_t union_size = 0;
  for (int i = 0; i < 300; ++i) {
    const char* a = text(std::to_string(1 + i / 7));
    const char* b = text(std::to_string(1000 + i % 7 * 13));
    if (i % 11 != 0) base.push_back({a, b, text(std::to_string(i)), "", "0.5", "A", "30"});
    if (i % 13 != 0) next.push_back({a, b, text(std::to_string(2 * i)), "", "0.25", "B", "31"});
    if (i % 11 != 0 || i % 13 != 0) ++union_size;
  }
  ScratchDir dir;
  write_run(dir, "base", k_base_stats, base);
  write_run(dir, "next", k_next_stats, next);
  ASSERT_EQ(0, compare(dir, {"base", "next", "--out", (dir.path() / "sorted").string()}).status);
  std::mt19937 random(7);
  std::shuffle(base.begin(), base.end(), random);
  std::shuffle(next.begin(), next.end(), random);
  write_run(dir, "base", k_base_stats, base);
  write_run(dir, "next", k_next_stats, next);
  ASSERT_EQ(0, compare(dir, {"base", "next", "--out", (dir.path() / "scattered").string()}).status);
  std::vector<std::string> sorted = testing::crlf_lines(dir.read("sorted/COMPARE-LINKS.CSV"));
  std::vector<std::string> scattered = testing::crlf_lines(dir.read("scattered/COMPARE-LINKS.CSV"));
  EXPECT_EQ(union_size + 1, sorted.size());
  std::sort(sorted.begin(), sorted.end());
  std::sort(scattered.begin(), scattered.end());
  EXPECT_EQ(sorted, scattered);
}

// Runs in opposite orders are joined through the index of their keys; the
// rows are those of the side-by-side join of the same records: the last run's
// links in its own order, each meeting the base record of its key and
// occurrence. Links of one run only: the last run's come where its file has
// them, the base's follow in A,B order (their rows as the sorted join writes
// them).
TEST(CompareCommand, RunsInOppositeOrdersJoinAsSideBySide) {
  std::deque<std::string> texts;  // the links point into it
  auto text = [&texts](std::string value) { return texts.emplace_back(std::move(value)).c_str(); };
  // 1,200 links in ascending A and B, every 40th key twice (with other values).
  std::vector<Link> base, next;
  for (int i = 0; i < 1200; ++i) {
    const char* a = text(std::to_string(1 + i / 4));
    const char* b = text(std::to_string(2 + i % 4 * 3));
    for (int twice = 0; twice <= (i % 40 == 0 ? 1 : 0); ++twice) {
      base.push_back({a, b, text(std::to_string(100 + i + twice * 7) + ".5"), "", "0.5", "A", "30"});
      next.push_back({a, b, text(std::to_string(90 + 2 * i - twice * 3)), text(std::to_string(i)),
                      text("0." + std::to_string(100 + i)), "B", text(std::to_string(31 + twice))});
    }
  }
  // 1 % of links more: only in one run, A beyond every other link's.
  std::vector<Link> extra;
  for (int i = 0; i < 12; ++i) extra.push_back({text(std::to_string(9000 + (i * 7) % 12)), "1", "55", "", "0.1", "C", "40"});
  const std::vector<Link> reversed(next.rbegin(), next.rend());

  // The base's records in the order of `order`'s keys, occurrence by occurrence.
  auto met_in_order = [&base](const std::vector<Link>& order) {
    std::map<std::pair<std::string, std::string>, int> seen;
    std::vector<Link> met;
    for (const Link& link : order) {
      int k = seen[{link.a, link.b}]++;
      for (const Link& candidate : base)
        if (std::string(candidate.a) == link.a && std::string(candidate.b) == link.b && k-- == 0) met.push_back(candidate);
    }
    return met;
  };
  auto key_of = [](const std::string& row) { return row.substr(0, row.find(',', row.find(',') + 1)); };

  ScratchDir dir;
  // The rows of the links of one run only, as the sorted join writes them.
  std::map<std::string, std::string> extra_rows[2];  // [0]: in the base only, [1]: in the next only
  for (int side = 0; side < 2; ++side) {
    std::vector<Link> with = side == 0 ? base : next;
    with.insert(with.end(), extra.begin(), extra.end());
    std::stable_sort(with.begin(), with.end(), [](const Link& l, const Link& r) {
      return std::tuple(std::stoll(l.a), std::stoll(l.b)) < std::tuple(std::stoll(r.a), std::stoll(r.b));
    });
    write_run(dir, "base", k_base_stats, side == 0 ? with : base);
    write_run(dir, "next", k_next_stats, side == 0 ? next : with);
    const std::string out = "sorted-" + std::to_string(side);
    ASSERT_EQ(0, compare(dir, {"base", "next", "--out", (dir.path() / out).string()}).status);
    for (const std::string& row : testing::crlf_lines(dir.read(out + "/COMPARE-LINKS.CSV")))
      if (row[0] != 'a' && std::stoll(row.substr(0, row.find(','))) >= 9000) extra_rows[side][key_of(row)] = row;
    ASSERT_EQ(extra.size(), extra_rows[side].size());
  }

  struct Case {
    const char* name;
    bool extra_in_base, extra_in_next;
  };
  for (const Case& c : {Case{"opposite", false, false}, Case{"base-extra", true, false}, Case{"next-extra", false, true}}) {
    SCOPED_TRACE(c.name);
    std::vector<Link> last = reversed;
    if (c.extra_in_next) last.insert(last.end(), extra.begin(), extra.end());
    std::vector<Link> held = base;
    if (c.extra_in_base) held.insert(held.end(), extra.begin(), extra.end());
    write_run(dir, "base", k_base_stats, held);
    write_run(dir, "next", k_next_stats, last);
    const std::string out = std::string("indexed-") + c.name;
    ASSERT_EQ(0, compare(dir, {"base", "next", "--out", (dir.path() / out).string()}).status);
    // Blocks of a few links: each run sorted in tens of runs on disk, merged.
    const std::vector<std::string> in_blocks = join_in_blocks(dir, {"base", "next"}, out + "-blocks.csv", 4000);

    // Side by side: the same base records in the next run's order.
    write_run(dir, "base", k_base_stats, met_in_order(reversed));
    write_run(dir, "next", k_next_stats, reversed);
    const std::string side_out = std::string("side-by-side-") + c.name;
    ASSERT_EQ(0, compare(dir, {"base", "next", "--out", (dir.path() / side_out).string()}).status);
    std::vector<std::string> expected = testing::crlf_lines(dir.read(side_out + "/COMPARE-LINKS.CSV"));
    ASSERT_EQ(next.size() + 1, expected.size());
    if (c.extra_in_next)
      for (const Link& link : extra) expected.push_back(extra_rows[1].at(std::string(link.a) + "," + link.b));
    if (c.extra_in_base)
      for (const auto& [key, row] : extra_rows[0]) expected.push_back(row);  // keys of equal length: text order is A order
    EXPECT_EQ(expected, testing::crlf_lines(dir.read(out + "/COMPARE-LINKS.CSV")));
    EXPECT_EQ(expected, in_blocks);
    if (!c.extra_in_base && !c.extra_in_next) {
      EXPECT_EQ(dir.read(side_out + "/COMPARE.HTML"), dir.read(out + "/COMPARE.HTML"));
    }
    // Nothing of the join is left beside the outputs.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / out))
      EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".partial")) << entry.path();
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".partial")) << entry.path();
}

// Original node ids that are numbers and texts (a number before every text,
// texts byte by byte; "010" is text) in scattered orders, sorted a few links
// at a time: the last run's links come in its own order, the base's links it
// lacks follow in key order, and each row is the row the merge of the same
// links in key order writes.
TEST(CompareCommand, KeysOfNumbersAndTextsJoinThroughManySortedRuns) {
  std::vector<std::string> ids = {"010", "\xc3\x84", "n1"};
  for (int i = 1; i <= 14; ++i) ids.insert(ids.end(), {std::to_string(i * 7), "N" + std::to_string(i)});
  auto is_number = [](const std::string& id) {
    return std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }) && id[0] != '0';
  };
  auto key_less = [&is_number](const std::pair<std::string, std::string>& l, const std::pair<std::string, std::string>& r) {
    auto part = [&is_number](const std::string& id) {
      return is_number(id) ? std::tuple(0, std::stoll(id), std::string()) : std::tuple(1, 0LL, id);
    };
    return std::tuple(part(l.first), part(l.second)) < std::tuple(part(r.first), part(r.second));
  };
  std::vector<std::pair<std::string, std::string>> keys;
  for (const std::string& a : ids)
    for (const std::string& b : ids) keys.emplace_back(a, b);
  std::sort(keys.begin(), keys.end(), key_less);
  std::deque<std::string> texts;  // the links point into it
  auto text = [&texts](std::string value) { return texts.emplace_back(std::move(value)).c_str(); };
  std::vector<Link> base, next;  // in key order
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const char* a = text(keys[i].first);
    const char* b = text(keys[i].second);
    if (i % 7 != 0) base.push_back({a, b, text(std::to_string(2 * i) + ".5"), "", "0.25", "A", "30"});
    if (i % 9 != 0) next.push_back({a, b, text(std::to_string(i)), text(std::to_string(i % 5)), "0.5", "B", "31"});
  }
  ScratchDir dir;
  auto write = [&dir](const std::vector<Link>& base_links, const std::vector<Link>& next_links) {
    for (const auto& [folder, links] : {std::pair{"base", &base_links}, std::pair{"next", &next_links}}) {
      std::filesystem::create_directories(dir.path() / folder);
      dir.write(std::string(folder) + "/NXSTATS.CSV", stats_csv(k_base_stats));
      dir.write(std::string(folder) + "/NXNODEMAP.CSV", "node,id\n");
      dir.write(std::string(folder) + "/NXLINKS.CSV", links_csv(*links, true));
    }
  };
  write(base, next);
  ASSERT_EQ(0, compare(dir, {"base", "next", "--out", (dir.path() / "sorted").string()}).status);
  const std::vector<std::string> sorted = testing::crlf_lines(dir.read("sorted/COMPARE-LINKS.CSV"));
  std::map<std::string, std::string> row_of;  // by "a,b"
  for (std::size_t i = 1; i < sorted.size(); ++i)
    row_of[sorted[i].substr(0, sorted[i].find(',', sorted[i].find(',') + 1))] = sorted[i];
  ASSERT_EQ(keys.size() - keys.size() / 63 - 1, row_of.size()) << "keys in neither run: i % 63 == 0";

  std::mt19937 random(11);
  std::shuffle(base.begin(), base.end(), random);
  std::shuffle(next.begin(), next.end(), random);
  write(base, next);
  std::vector<std::string> expected = {sorted[0]};
  std::set<std::string> in_next;
  for (const Link& link : next) {
    expected.push_back(row_of.at(std::string(link.a) + "," + link.b));
    in_next.insert(std::string(link.a) + "," + link.b);
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string key = keys[i].first + "," + keys[i].second;
    if (i % 7 != 0 && in_next.count(key) == 0) expected.push_back(row_of.at(key));
  }
  ASSERT_EQ(0, compare(dir, {"base", "next", "--out", (dir.path() / "scattered").string()}).status);
  EXPECT_EQ(expected, testing::crlf_lines(dir.read("scattered/COMPARE-LINKS.CSV")));
  for (std::size_t block_bytes : {std::size_t{1}, std::size_t{3000}, std::size_t{40000}}) {
    SCOPED_TRACE(block_bytes);
    EXPECT_EQ(expected, join_in_blocks(dir, {"base", "next"}, "blocks.csv", block_bytes));
  }
}

TEST(CompareCommand, OriginalNodeIdsJoinWhenEveryRunHasTheNodeMap) {
  ScratchDir dir;
  // The same roads numbered differently in the two networks.
  for (const char* folder : {"base", "next"}) {
    std::filesystem::create_directory(dir.path() / folder);
    dir.write(std::string(folder) + "/NXSTATS.CSV", stats_csv(k_base_stats));
    dir.write(std::string(folder) + "/NXNODEMAP.CSV", "node,id\n");
  }
  dir.write("base/NXLINKS.CSV", links_csv({{"N10", "N2", "100", "", "0.5", "A", "30"},
                                           {"N2", "N10", "80", "", "0.4", "A", "30"}},
                                          true));
  dir.write("next/NXLINKS.CSV", links_csv({{"N2", "N10", "90", "", "0.45", "A", "30"},
                                           {"N10", "N2", "130", "", "0.65", "B", "30"}},
                                          true));
  // Ids and run names are UTF-8 and stay as they are.
  ASSERT_EQ(0, compare(dir, {"base", "next", "--names", "Basis,N\u00e4chste", "--out", dir.path().string()}).status);
  std::map<std::string, std::string> change;
  for (const auto& row : table(dir.path() / "COMPARE-LINKS.CSV"))
    change[row.at("a_id") + "-" + row.at("b_id")] = row.at("volume_change_N\u00e4chste");
  EXPECT_EQ((std::map<std::string, std::string>{{"N10-N2", "30"}, {"N2-N10", "10"}}), change);
}

TEST(CompareCommand, RunsOfDifferentModesCompareWhatTheyShare) {
  ScratchDir dir;
  write_run(dir, "base", k_base_stats, k_base_links);
  write_run(dir, "next", k_next_stats, k_next_links);
  write_run(dir, "future", k_analysis_stats, k_next_links);
  const Outcome outcome = compare(dir, {"base", "next", "future", "--out", dir.path().string()});
  ASSERT_EQ(0, outcome.status) << outcome.err;
  const auto rows = table(dir.path() / "COMPARE.CSV");

  // Shared: VMT of every link.
  EXPECT_EQ("299.5", figure(rows, "system", "", k_vmt, "future").at("difference"));
  // Same slot, other meaning: volume over capacity is not compared with
  // volume over count.
  const auto ratio_counts = figure(rows, "system", "", k_vmt_ratio, "future", "count");
  EXPECT_EQ("", ratio_counts.at("value"));
  EXPECT_EQ("", ratio_counts.at("difference"));
  const auto ratio_capacities = figure(rows, "system", "", k_vmt_ratio, "future", "capacity");
  EXPECT_EQ("0.7", ratio_capacities.at("value"));
  EXPECT_EQ("", ratio_capacities.at("difference"));
  EXPECT_EQ("", figure(rows, "system", "", k_vmt_capacities, "future", "capacity").at("difference"));
  // Facility classes meet by their cell, whatever each run calls them.
  EXPECT_EQ("200.5", figure(rows, "facility_class", "Freeway", k_vmt, "future").at("difference"));
  // Delay exists only in the analysis run.
  EXPECT_EQ("55", figure(rows, "system", "", k_delay, "future").at("value"));
  EXPECT_EQ("", figure(rows, "system", "", k_delay, "future").at("difference"));

  const std::string page = dir.read("COMPARE.HTML");
  for (const char* text : {"validation", "analysis", "These runs are of different modes", "What the runs do not share",
                           k_delay})
    EXPECT_NE(std::string::npos, page.find(text)) << text;
}

// The mode is what NXSTATS.CSV's run row says, whatever the labels say; a
// file without that row (written before the program wrote one) is settled
// by its tables, never by wording.
TEST(CompareCommand, TheModeComesFromTheRunRowNeverFromTheLabels) {
  // Labels that say the opposite of each run's mode, and an analysis run
  // without a los_percent table.
  auto reworded = [](std::vector<Stat> rows, const char* vmt_with_reference, const char* screenline_label) {
    for (Stat& row : rows) {
      if (std::string(row.name) == "VMT_VOL_CNT") row.label = vmt_with_reference;
      if (std::string(row.table) == "screenline") row.label = screenline_label;
    }
    return rows;
  };
  const std::vector<Stat> validation =
      reworded(k_base_stats, "TOTAL VMT ON LINKS WITH CAPACITIES", "VOLUME ON LINKS WITH A CAPACITY");
  std::vector<Stat> analysis = reworded(k_analysis_stats, "TOTAL VMT ON LINKS WITH COUNTS", "COUNT OF VOLUME");
  std::erase_if(analysis, [](const Stat& row) { return std::string(row.table) == "los_percent"; });
  analysis.push_back({"screenline", 0, "", 0, 0, 1, "RIVER", 0, "SL_VOL", "COUNT OF VOLUME", "6000"});
  const Stat mode_validation = {"run", 0, "", 0, 0, 0, "", 0, "mode", "", "validation"};
  const Stat mode_analysis = {"run", 0, "", 0, 0, 0, "", 0, "mode", "", "analysis"};
  const Stat version = {"run", 0, "", 0, 0, 0, "", 0, "version", "", "9.9.9"};

  auto with_rows = [](std::vector<Stat> rows, std::vector<Stat> first) {
    rows.insert(rows.begin(), first.begin(), first.end());
    return rows;
  };
  ScratchDir dir;
  write_run(dir, "base", with_rows(validation, {mode_validation, version}), k_base_links);
  write_run(dir, "future", with_rows(analysis, {version, mode_analysis}), k_next_links);
  Outcome outcome = compare(dir, {"base", "future", "--out", (dir.path() / "out").string()});
  ASSERT_EQ(0, outcome.status) << outcome.err;
  auto rows = table(dir.path() / "out" / "COMPARE.CSV");
  auto basis_of = [&rows](const std::string& run, const std::string& measure) {
    std::set<std::string> bases;
    for (const auto& row : rows)
      if (row.at("run") == run && row.at("measure") == measure && !row.at("value").empty()) bases.insert(row.at("basis"));
    return bases;
  };
  EXPECT_EQ(std::set<std::string>{"count"}, basis_of("base", "VMT_VOL_CNT"));
  EXPECT_EQ(std::set<std::string>{"capacity"}, basis_of("future", "VMT_VOL_CNT"));
  EXPECT_EQ(std::set<std::string>{"count"}, basis_of("base", "SL_VOL"));
  EXPECT_EQ(std::set<std::string>{"capacity"}, basis_of("future", "SL_VOL"));
  EXPECT_EQ(std::set<std::string>{}, basis_of("base", "DELAY")) << "not a measure of a validation run";
  EXPECT_EQ(std::set<std::string>{""}, basis_of("future", "DELAY"));
  const std::string page = dir.read("out/COMPARE.HTML");
  EXPECT_NE(std::string::npos, page.find("These runs are of different modes"));

  // Without the run rows: the analysis run has a los_percent table, the
  // validation run none; the labels still say the opposite.
  analysis.push_back({"los_percent", 3, "", 0, 0, 0, "", 0, "A", "PERCENT OF MILEAGE AT LEVEL OF SERVICE A", "100"});
  write_run(dir, "base", validation, k_base_links);
  write_run(dir, "future", analysis, k_next_links);
  outcome = compare(dir, {"base", "future", "--out", (dir.path() / "old").string()});
  ASSERT_EQ(0, outcome.status) << outcome.err;
  rows = table(dir.path() / "old" / "COMPARE.CSV");
  EXPECT_EQ(std::set<std::string>{"count"}, basis_of("base", "VMT_VOL_CNT"));
  EXPECT_EQ(std::set<std::string>{"capacity"}, basis_of("future", "VMT_VOL_CNT"));
  EXPECT_EQ(std::set<std::string>{"capacity"}, basis_of("future", "SL_VOL"));
  EXPECT_EQ(std::set<std::string>{}, basis_of("base", "DELAY"));

  // A mode the program never writes is an error naming the file and line.
  write_run(dir, "future", with_rows(analysis, {{"run", 0, "", 0, 0, 0, "", 0, "mode", "", "forecast"}}),
            k_next_links);
  outcome = compare(dir, {"base", "future", "--out", (dir.path() / "bad").string()});
  EXPECT_EQ(2, outcome.status);
  EXPECT_EQ("norax-compare: " + (dir.path() / "future" / "NXSTATS.CSV").string() +
                ": line 2: the run's mode is \"forecast\", neither validation nor analysis\n",
            outcome.err);
}

// Two iterations of a validation: the fit figures of NXFIT.CSV run by run,
// the settings given in words passed over, and the iteration that moved
// away from its target marked on the page.
TEST(CompareCommand, FitFiguresOfValidationRunsSideBySide) {
  ScratchDir dir;
  write_run(dir, "base", k_base_stats, k_base_links);
  write_run(dir, "next", k_next_stats, k_next_links);
  const std::string header = "stratum_kind,stratum,measure,value,target_low,target_high,verdict\n";
  const std::string parameters = "parameter,,geh_limit,5,,,\nparameter,,rmse_divisor,n-1,,,\n";
  dir.write("base/NXFIT.CSV", header + "system,all,volume_count_ratio,0.95,0.9,1.1,meets\n" +
                                  "volume_group,0-5000,percent_rmse,40,,45,meets\n" + parameters);
  dir.write("next/NXFIT.CSV", header + "system,all,volume_count_ratio,1.15,0.9,1.1,does not meet\n" +
                                  "volume_group,0-5000,percent_rmse,30,,45,meets\n" + parameters);
  const Outcome outcome = compare(dir, {"base", "next", "--out", dir.path().string()});
  ASSERT_EQ(0, outcome.status) << outcome.err;
  const auto rows = table(dir.path() / "COMPARE.CSV");
  const auto ratio = figure(rows, "system", "all", "", "next");
  EXPECT_EQ("volume_count_ratio", ratio.at("measure"));
  EXPECT_EQ("1.15", ratio.at("value"));
  EXPECT_EQ("0.2", ratio.at("difference"));
  EXPECT_EQ("0.9", ratio.at("target_low"));
  EXPECT_EQ("1.1", ratio.at("target_high"));
  EXPECT_EQ("does not meet", ratio.at("verdict"));
  EXPECT_EQ("-10", figure(rows, "volume_group", "0-5000", "", "next").at("difference"));
  EXPECT_EQ("0", figure(rows, "parameter", "", "", "next").at("difference")) << "geh_limit, the one number";
  const std::string page = dir.read("COMPARE.HTML");
  EXPECT_EQ(1u, testing::occurrences(page, "<td class=\"worse")) << "the ratio left its band";
  EXPECT_EQ(0u, testing::occurrences(page, "<td class=\"better"));
  EXPECT_EQ(std::string::npos, page.find("rmse_divisor"));
}

// What a reviewer signs off on, flagged against the base: a count of links
// without decimals when whole; every fit cell coloured against the base (not
// the run before); a verdict that crossed its target in words; a change past
// --flag-change (10 % unless given) marked, inside its band too; one name
// per facility class across the tables.
TEST(CompareCommand, ThePageFlagsWhatChangedAgainstTheBase) {
  ScratchDir dir;
  const Stat links_base = {"stats", 3, "", 2, 10, 0, "", 14, "links", "TOTAL NUMBER OF LINKS", "2950"};
  const Stat links_half = {"stats", 3, "", 2, 10, 0, "", 14, "links", "TOTAL NUMBER OF LINKS", "2951.5"};
  std::vector<Stat> base = k_base_stats, next = k_next_stats, third = k_next_stats;
  base.push_back(links_base);
  next.push_back(links_base);
  third.push_back(links_half);
  write_run(dir, "base", base, k_base_links);
  write_run(dir, "next", next, k_next_links);
  write_run(dir, "third", third, k_next_links);
  const std::string header = "stratum_kind,stratum,measure,value,target_low,target_high,verdict\n";
  // %RMSE 1.1 to 10.8 stays inside its target: flagged, not coloured. The
  // ratio leaves its band in next (no longer meets) and is back in third,
  // which is as far from the target as the base: no colour against the base.
  // The GEH share crosses the other way (now meets).
  dir.write("base/NXFIT.CSV", header + "system,all,volume_count_ratio,0.95,0.9,1.1,meets\n"
                                       "system,all,geh_below_5_share,80,85,,does not meet\n"
                                       "volume_group,0-5000,percent_rmse,1.1,,45,meets\n");
  dir.write("next/NXFIT.CSV", header + "system,all,volume_count_ratio,1.15,0.9,1.1,does not meet\n"
                                       "system,all,geh_below_5_share,86,85,,meets\n"
                                       "volume_group,0-5000,percent_rmse,10.8,,45,meets\n");
  dir.write("third/NXFIT.CSV", header + "system,all,volume_count_ratio,1.0,0.9,1.1,meets\n"
                                        "system,all,geh_below_5_share,80,85,,does not meet\n"
                                        "volume_group,0-5000,percent_rmse,1.1,,45,meets\n");
  ASSERT_EQ(0, compare(dir, {"base", "next", "third", "--out", dir.path().string()}).status);
  const std::string page = dir.read("COMPARE.HTML");
  for (const char* cell : {
           "<td class=\"n\">2,950</td><td class=\"n\">2,950</td><td class=\"n\">2,951.5</td><td class=\"n\">0</td>",
           "<td class=\"worse crossed flag\">1.15 (does not meet): no longer meets, 21.1 % (flagged)</td>",
           "<td class=\"better crossed\">86 (meets): now meets</td>",
           "<td class=\"flag\">10.8 (meets), 881.8 % (flagged)</td>",
           "<td>1.0 (meets)</td>",
           // VMT 1000.5 to 1200.75: +20 %.
           "<td class=\"n flag\">20.0 (flagged)</td>",
       })
    EXPECT_NE(std::string::npos, page.find(cell)) << cell;
  EXPECT_EQ(std::string::npos, page.find("2,950.0"));
  EXPECT_NE(std::string::npos, page.find("Changes of more than 10 % from the base are marked"));

  // A higher flag: the 20 % change is no longer marked; the crossing still is.
  ASSERT_EQ(0, compare(dir, {"base", "next", "--flag-change", "25.5", "--out", (dir.path() / "high").string()}).status);
  const std::string high = dir.read("high/COMPARE.HTML");
  EXPECT_EQ(std::string::npos, high.find("<td class=\"n flag\">20.0"));
  EXPECT_NE(std::string::npos, high.find("<td class=\"worse crossed\">1.15 (does not meet): no longer meets</td>"));
  EXPECT_NE(std::string::npos, high.find("Changes of more than 25.5 % from the base"));
  for (const char* bad : {"x", "-1", "12%", "inf"}) {
    const Outcome outcome = compare(dir, {"base", "next", "--flag-change", bad});
    EXPECT_EQ(2, outcome.status) << bad;
    EXPECT_EQ("norax-compare: --flag-change: \"" + std::string(bad) + "\" is not a percentage (a number, 0 or more)\n",
              outcome.err);
  }
}

// A validation base names its facility classes with the long labels and an
// analysis run with the short ones; the delay of the analysis run, which the
// base lacks, takes the long label too, as every other table does.
TEST(CompareCommand, OneNameForEachFacilityClassAcrossTheTables) {
  ScratchDir dir;
  std::vector<Stat> analysis = k_analysis_stats;
  analysis.push_back({"stats", 1, "FREEWAY", 2, 10, 0, "", 7, "DELAY", k_delay, "12"});
  write_run(dir, "base", k_base_stats, k_base_links);
  write_run(dir, "future", analysis, k_next_links);
  ASSERT_EQ(0, compare(dir, {"base", "future", "--out", dir.path().string()}).status);
  const std::string page = dir.read("COMPARE.HTML");
  const std::size_t delay = page.find("<caption>Delay (veh-hrs) by facility class</caption>");
  ASSERT_NE(std::string::npos, delay);
  const std::string delays = page.substr(delay, page.find("</table>", delay) - delay);
  EXPECT_NE(std::string::npos, delays.find("<td>Freeway</td>")) << delays;
  EXPECT_EQ(std::string::npos, page.find("FREEWAY"));
  EXPECT_EQ("12", figure(table(dir.path() / "COMPARE.CSV"), "facility_class", "Freeway", k_delay, "future").at("value"));
}

// The strata of the speeds, the VMT and the data checks pass through by
// their kinds; a figure of a period is matched by its period column, beside
// the same stratum of the whole day.
TEST(CompareCommand, SpeedVmtAndCheckStrataPassThrough) {
  ScratchDir dir;
  write_run(dir, "base", k_base_stats, k_base_links);
  write_run(dir, "next", k_next_stats, k_next_links);
  const std::string header = "stratum_kind,stratum,measure,value,target_low,target_high,verdict,period,class\n";
  dir.write("base/NXFIT.CSV", header + "speed,all,speed_ratio,1.05,,,,,\nspeed,all,speed_ratio,0.9,,,,AM,\n" +
                                  "vmt,1,percent_difference,4,-7,7,meets,,\n" +
                                  "data_check,all,volume_capacity_above_3,2,,,,,\n");
  dir.write("next/NXFIT.CSV", header + "speed,all,speed_ratio,1.01,,,,,\nspeed,all,speed_ratio,0.95,,,,AM,\n" +
                                  "vmt,1,percent_difference,9,-7,7,does not meet,,\n" +
                                  "data_check,all,volume_capacity_above_3,0,,,,,\n");
  const Outcome outcome = compare(dir, {"base", "next", "--out", dir.path().string()});
  ASSERT_EQ(0, outcome.status) << outcome.err;
  const auto rows = table(dir.path() / "COMPARE.CSV");
  // The AM figure keeps the stratum "all" and is told apart by its period
  // column: 0.95 against the base's 0.9, and the whole day's 1.01 against
  // 1.05, each against its own.
  std::map<std::string, std::string> whole_day, am;
  for (const auto& row : rows)
    if (row.at("stratum_kind") == "speed" && row.at("run") == "next" && row.at("basis").empty())
      (row.at("period") == "AM" ? am : whole_day) = row;
  EXPECT_EQ("all", whole_day.at("stratum"));
  EXPECT_EQ("1.01", whole_day.at("value"));
  EXPECT_EQ("-0.04", whole_day.at("difference"));
  EXPECT_EQ("", whole_day.at("period"));
  EXPECT_EQ("all", am.at("stratum"));
  EXPECT_EQ("0.95", am.at("value"));
  EXPECT_EQ("0.05", am.at("difference"));
  EXPECT_EQ("", am.at("class"));
  EXPECT_EQ("does not meet", figure(rows, "vmt", "1", "", "next").at("verdict"));
  EXPECT_EQ("-2", figure(rows, "data_check", "all", "", "next").at("difference"));
  // On the page a data check is a count of implausible links: 2 to 0 is
  // fewer (green), and -100 % is past the default flag of 10 %.
  const std::string page = dir.read("COMPARE.HTML");
  EXPECT_NE(std::string::npos, page.find("<td>data_check: all</td><td>volume_capacity_above_3</td>")) << page;
  EXPECT_NE(std::string::npos, page.find("<td class=\"better flag\">0, -100.0 % (flagged)</td>")) << page;
  EXPECT_NE(std::string::npos, page.find("The data checks count implausible links"));
}

// A run with figures by period and class against one written before NXFIT.CSV
// had the period and class columns: the whole-day figures meet, each period
// and class is a figure of its own, and COMPARE.CSV and the page name them.
TEST(CompareCommand, FitFiguresByPeriodAndClassBesideAnOlderRun) {
  ScratchDir dir;
  write_run(dir, "old", k_base_stats, k_base_links);
  write_run(dir, "new", k_next_stats, k_next_links);
  dir.write("old/NXFIT.CSV", "stratum_kind,stratum,measure,value,target_low,target_high,verdict\n"
                             "system,all,volume_count_ratio,0.95,0.9,1.1,meets\n");
  dir.write("new/NXFIT.CSV",
            "stratum_kind,stratum,measure,value,target_low,target_high,verdict,period,class\n"
            "system,all,volume_count_ratio,0.97,0.9,1.1,meets,,\n"
            "system,all,volume_count_ratio,1.2,0.9,1.1,does not meet,AM,truck\n"
            "system,all,volume_count_ratio,1.05,0.9,1.1,meets,PM,truck\n"
            "truck_volume_group,0-2499,percent_rmse,31,,,,AM,truck\n");
  const Outcome outcome = compare(dir, {"old", "new", "--out", dir.path().string()});
  ASSERT_EQ(0, outcome.status) << outcome.err;
  const auto rows = table(dir.path() / "COMPARE.CSV");
  std::map<std::string, std::string> whole_day, am, pm;
  for (const auto& row : rows) {
    if (row.at("measure") != "volume_count_ratio" || row.at("run") != "new") continue;
    (row.at("period").empty() ? whole_day : row.at("period") == "AM" ? am : pm) = row;
  }
  EXPECT_EQ("0.02", whole_day.at("difference")) << "the whole day meets the older run's";
  EXPECT_EQ("", whole_day.at("class"));
  EXPECT_EQ("1.2", am.at("value"));
  EXPECT_EQ("truck", am.at("class"));
  EXPECT_EQ("", am.at("difference")) << "the older run has no AM figure";
  EXPECT_EQ("1.05", pm.at("value"));
  const std::string page = dir.read("COMPARE.HTML");
  EXPECT_NE(std::string::npos, page.find("system: all, period AM, class truck"));
  EXPECT_NE(std::string::npos, page.find("truck_volume_group: 0-2499, period AM, class truck"));
}

TEST(CompareCommand, AFolderWithoutTheCsvFilesNamesTheFolderAndTheProfileKey) {
  ScratchDir dir;
  write_run(dir, "base", k_base_stats, k_base_links);
  std::filesystem::create_directory(dir.path() / "bare");
  const std::string bare = (dir.path() / "bare").string();
  Outcome outcome = compare(dir, {"base", "bare", "--out", dir.path().string()});
  EXPECT_EQ(2, outcome.status);
  EXPECT_EQ("norax-compare: " + bare + ": no NXSTATS.CSV (run NORAX there with STATCSV set to Y in PROFILE.MAS)\n",
            outcome.err);
  dir.write("bare/NXSTATS.CSV", stats_csv(k_base_stats));
  outcome = compare(dir, {"base", "bare", "--out", dir.path().string()});
  EXPECT_EQ(2, outcome.status);
  EXPECT_EQ("norax-compare: " + bare + ": no NXLINKS.CSV (run NORAX there with LINKCSV set to Y in PROFILE.MAS)\n",
            outcome.err);
  // A broken file of a later run leaves no output behind, not even a part.
  dir.write("bare/NXLINKS.CSV", "a_node,b_node,volume,count,volume_capacity,los,speed\n1,2,x,,,,\n");
  outcome = compare(dir, {"base", "bare", "--out", dir.path().string()});
  EXPECT_EQ(2, outcome.status);
  EXPECT_EQ("norax-compare: " + bare + "/NXLINKS.CSV: line 2: column volume: invalid number: \"x\"\n", outcome.err);
  for (const char* file : {"COMPARE.CSV", "COMPARE-LINKS.CSV", "COMPARE.HTML", "COMPARE-LINKS.CSV.partial"})
    EXPECT_FALSE(dir.exists(file)) << file;
  // So does one found ten thousand records in, however far the file is read
  // ahead of the join.
  std::string links = "a_node,b_node,volume,count,volume_capacity,los,speed\n";
  for (int i = 1; i <= 10000; ++i) links += std::to_string(i) + ",1,5,,,,\n";
  dir.write("bare/NXLINKS.CSV", links + "10001,1,5,,,AB,\n");
  outcome = compare(dir, {"base", "bare", "--out", dir.path().string()});
  EXPECT_EQ(2, outcome.status);
  EXPECT_EQ("norax-compare: " + bare + "/NXLINKS.CSV: line 10002: column los: not a level of service: \"AB\"\n",
            outcome.err);
  for (const char* file : {"COMPARE.CSV", "COMPARE-LINKS.CSV", "COMPARE.HTML", "COMPARE-LINKS.CSV.partial"})
    EXPECT_FALSE(dir.exists(file)) << file;
}

// A FIFO in a run folder where the comparison reads a file is an error that
// names it, never a wait.
TEST(CompareCommand, AFifoInARunFolderIsAnErrorNotAWait) {
  for (const char* name : {"NXFIT.CSV", "NORAX.OUT"}) {
    ScratchDir dir;
    write_run(dir, "base", k_base_stats, k_base_links);
    write_run(dir, "next", k_next_stats, k_next_links);
    const std::filesystem::path fifo = dir.path() / "next" / name;
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
    const Outcome outcome = compare(dir, {"base", "next", "--out", dir.path().string()});
    EXPECT_EQ(2, outcome.status) << name;
    EXPECT_EQ("norax-compare: " + fifo.string() + ": not a regular file (a FIFO)\n", outcome.err) << name;
  }
}

TEST(CompareCommand, ArgumentsAreChecked) {
  ScratchDir dir;
  write_run(dir, "base", k_base_stats, k_base_links);
  write_run(dir, "next", k_next_stats, k_next_links);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"base"}, "give at least two run folders, the base first"},
      {{"base", "next", "--names", "a"}, "--names gives 1 names for 2 run folders"},
      {{"base", "next", "--names", "a,a"}, "--names: the name a is given twice"},
      {{"base", "next", "--names", "a,"}, "--names: a name is empty"},
      {{"base", "next", "--out"}, "--out needs a value"},
      {{"base", "next", "--colour"}, "unknown option --colour (norax-compare --help lists them)"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = compare(dir, c.args);
    EXPECT_EQ(2, outcome.status) << c.message;
    EXPECT_EQ(std::string("norax-compare: ") + c.message + "\n", outcome.err);
  }
  EXPECT_EQ(0, compare(dir, {"--help"}).status);
  EXPECT_NE(std::string::npos, compare(dir, {"--help"}).out.find("COMPARE-LINKS.CSV"));
  EXPECT_EQ(0, compare(dir, {"--version"}).status);
  EXPECT_EQ(2, compare(dir, {}).status);
}

}  // namespace
}  // namespace norax::compare
