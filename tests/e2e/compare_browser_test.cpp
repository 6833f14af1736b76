// norax-compare over two real runs of NORAX, and its page rendered by a real
// browser (headless Chromium): the tables, the scatter and the map must be
// drawn, and the page must need nothing from outside itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/csv_reader.h"
#include "base/run_files.h"
#include "csv_reader.h"
#include "export/csv_outputs.h"
#include "support/browser.h"
#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::occurrences;
using testing::render;
using testing::ScratchDir;

constexpr const char* k_vmt = "TOTAL VMT FOR ALL LINKS USING VOLUMES";

// A street grid of `size` x `size` nodes, one-way links to the east and to
// the north; volumes grow by `growth` percent and with the link's position.
// The later run leaves out the first link and adds one across the grid.
void write_run(const ScratchDir& dir, const std::string& folder, int growth, bool later, bool analysis = false) {
  constexpr std::uint32_t k_size = 5;
  std::vector<testing::TestLink> links;
  auto add = [&](std::uint32_t a, std::uint32_t b, std::int32_t volume) {
    links.push_back({.a = a, .b = b, .ft = 1 + (a % 3), .at = 1 + (b % 2), .lanes = 2, .miles = 0.5,
                     .capacity = 4000, .volume = volume * (100 + growth) / 100});
  };
  for (std::uint32_t node = 1; node <= k_size * k_size; ++node) {
    const std::int32_t base = static_cast<std::int32_t>(400 + 97 * node % 3000);
    if (node % k_size != 0 && !(later && node == 1)) add(node, node + 1, base);
    if (node + k_size <= k_size * k_size) add(node, node + k_size, base / 2 + static_cast<std::int32_t>(node * 13));
    if (later && node == 1) add(1, k_size * k_size, 900);
  }
  std::filesystem::create_directory(dir.path() / folder);
  testing::write_run_folder(dir.path() / folder, links,
                            testing::profile({analysis ? "ANALYSIS" : "VALIDATE", "STATCSV", "LINKCSV"}));
  std::string nodes = "node,x,y\n";
  for (std::uint32_t node = 1; node <= k_size * k_size; ++node)
    nodes += std::to_string(node) + "," + std::to_string((node - 1) % k_size) + "," +
             std::to_string((node - 1) / k_size) + "\n";
  dir.write(folder + "/NXNODES.CSV", nodes);
}

// The value of the statistics row of a run's NXSTATS.CSV that totals every
// cell, by the measure's label.
std::string system_total(const std::filesystem::path& file, const std::string& label) {
  compare::CsvReader reader(file, file.string());
  const int c_table = reader.required_column("table"), c_label = reader.required_column("label");
  const int c_ft = reader.required_column("ft_cell"), c_at = reader.required_column("at_cell");
  const int c_lanes = reader.required_column("lane_class"), c_value = reader.required_column("value");
  std::string value;
  std::int64_t ft_total = 0, at_total = 0;
  while (reader.next()) {
    if (reader.field(c_table) != "stats" || reader.field(c_label) != label || reader.field(c_lanes) != "10") continue;
    const std::int64_t ft = reader.whole_number(c_ft), at = reader.whole_number(c_at);
    if (ft >= ft_total && at >= at_total) {
      ft_total = ft;
      at_total = at;
      value = reader.field(c_value);
    }
  }
  return value;
}

// NXSTATS.CSV rewritten cell by cell: `change` gets each record's fields
// (the header included) and may alter them; `keep` drops a record.
void rewrite_csv(const std::filesystem::path& file, const std::function<void(std::vector<std::string>&)>& change,
                 const std::function<bool(const std::vector<std::string>&)>& keep = {}) {
  std::uint64_t size = 0;
  CsvRecordReader records(open_input(file, file.string(), size));
  std::string text;
  while (records.next()) {
    std::vector<std::string> fields(records.fields().begin(), records.fields().end());
    if (keep && !keep(fields)) continue;
    change(fields);
    for (std::size_t i = 0; i < fields.size(); ++i) text += (i ? "," : "") + csv_field(fields[i]);
    text += "\r\n";
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A validation run against an analysis run, then the same runs with every
// label reworded (counts called capacities and the other way round, the
// facility classes renamed), and again without the rows that state the mode,
// as a run of an earlier version writes them: the comparison joins the same
// figures with the same bases every time.
TEST(CompareRuns, AValidationAndAnAnalysisRunJoinWhateverTheirLabelsSay) {
  ScratchDir dir;
  write_run(dir, "base", 0, false);
  write_run(dir, "future", 25, true, /*analysis=*/true);
  for (const char* folder : {"base", "future"}) {
    testing::RunResult run = dir.run("sh", {"-c", std::string("cd ") + folder + " && " + NORAX_EXE});
    ASSERT_EQ(0, run.exit_status) << run.out << run.err;
  }
  // The columns that identify and measure a figure: everything but the
  // wording.
  auto joined = [&](const std::string& out) {
    testing::RunResult compared = dir.run(NORAX_COMPARE_EXE, {"base", "future", "--out", out});
    EXPECT_EQ(0, compared.exit_status) << compared.err;
    std::vector<std::string> rows;
    compare::CsvReader figures(dir.path() / out / "COMPARE.CSV", "COMPARE.CSV");
    while (figures.next()) {
      std::string row;
      for (const char* column : {"table", "stratum_kind", "measure", "basis", "run", "value", "difference",
                                 "percent_change", "target_low", "target_high", "verdict"})
        row += std::string(figures.field(figures.required_column(column))) + "|";
      rows.push_back(row);
    }
    return rows;
  };
  const std::vector<std::string> reference = joined("reference");
  const std::string reference_links = dir.read("reference/COMPARE-LINKS.CSV");
  // Each run's volume on links with a reference, set against counts in the
  // validation run and against capacities in the analysis run.
  auto has_value = [&reference](const std::string& prefix) {
    for (const std::string& row : reference)
      if (row.rfind(prefix, 0) == 0 && row.size() > prefix.size() && row[prefix.size()] != '|') return true;
    return false;
  };
  EXPECT_TRUE(has_value("stats|system|vmt_vol_cnt|count|base|"));
  EXPECT_TRUE(has_value("stats|system|vmt_vol_cnt|capacity|future|"));
  EXPECT_FALSE(has_value("stats|system|vmt_vol_cnt|capacity|base|"));
  EXPECT_FALSE(has_value("stats|system|vmt_vol_cnt|count|future|"));

  auto swap_words = [](std::string text) {
    for (auto [from, to] : {std::pair<std::string, std::string>{"COUNT", "@"}, {"CAPACIT", "COUNT"}, {"@", "CAPACIT"}})
      for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
  };
  for (const char* folder : {"base", "future"})
    rewrite_csv(dir.path() / folder / "NXSTATS.CSV", [&](std::vector<std::string>& fields) {
      if (fields[0] == "table") return;
      fields[10] = swap_words(fields[10]) + " (REWORDED)";  // label
      if (!fields[2].empty()) fields[2] = "Class " + fields[1];  // ft_label
    });
  EXPECT_EQ(reference, joined("reworded"));
  EXPECT_EQ(reference_links, dir.read("reworded/COMPARE-LINKS.CSV"));

  for (const char* folder : {"base", "future"})
    rewrite_csv(
        dir.path() / folder / "NXSTATS.CSV", [](std::vector<std::string>&) {},
        [](const std::vector<std::string>& fields) { return fields[0] != "run"; });
  ASSERT_EQ(std::string::npos, dir.read("future/NXSTATS.CSV").find("\r\nrun,"));
  EXPECT_EQ(reference, joined("earlier"));
  EXPECT_EQ(reference_links, dir.read("earlier/COMPARE-LINKS.CSV"));
}

TEST(CompareBrowser, TwoRunsComparedAndThePageDrawnOffline) {
  ScratchDir dir;
  write_run(dir, "base", 0, false);
  write_run(dir, "later", 25, true);
  for (const char* folder : {"base", "later"}) {
    testing::RunResult run = dir.run("sh", {"-c", std::string("cd ") + folder + " && " + NORAX_EXE});
    ASSERT_EQ(0, run.exit_status) << run.out << run.err;
  }
  testing::RunResult compared = dir.run(NORAX_COMPARE_EXE, {"base", "later", "--out", "out"});
  ASSERT_EQ(0, compared.exit_status) << compared.err;

  // The system figures are the runs' own.
  compare::CsvReader figures(dir.path() / "out/COMPARE.CSV", "COMPARE.CSV");
  std::map<std::string, std::string> vmt;
  while (figures.next())
    if (figures.field(figures.required_column("stratum_kind")) == "system" &&
        figures.field(figures.required_column("label")) == k_vmt)
      vmt[std::string(figures.field(figures.required_column("run")))] =
          figures.field(figures.required_column("value"));
  for (const char* run : {"base", "later"})
    EXPECT_EQ(system_total(dir.path() / run / "NXSTATS.CSV", k_vmt), vmt[run]) << run;

  const std::string html = dir.read("out/COMPARE.HTML");
  for (const char* outside : {"http:", "https:", "//", "@import", "url(", "<script", "src=", "href=", "<link"})
    EXPECT_EQ(std::string::npos, html.find(outside)) << outside;

  if (!testing::chromium_available()) return;
  // 40 links in the base, 40 in the later run, 39 in both.
  testing::RunResult dom = render(dir, "out/COMPARE.HTML", "dom.png", true);
  ASSERT_EQ(0, dom.exit_status) << dom.err;
  EXPECT_EQ(39u, occurrences(dom.out, "<circle")) << "one point per shared link on the scatter";
  EXPECT_GE(occurrences(dom.out, "<svg"), 3u) << "change chart, scatter, map";
  EXPECT_GE(occurrences(dom.out, "<table"), 8u);
  EXPECT_GE(occurrences(dom.out, "stroke-linecap=\"round\""), 39u) << "the map draws every shared link";
  for (const char* heading : {"System figures", "By facility class", "Link volumes against the base",
                              "Largest changes", "Links added or removed", "Map of volume change"})
    EXPECT_NE(std::string::npos, dom.out.find(heading)) << heading;

  testing::RunResult shot = render(dir, "out/COMPARE.HTML", "page.png", false, "1300,3000");
  ASSERT_EQ(0, shot.exit_status) << shot.err;
  const std::string png = dir.read("page.png");
  ASSERT_EQ(0u, png.compare(0, 8, "\x89PNG\r\n\x1a\n")) << "not a PNG";
  EXPECT_GT(png.size(), 80000u) << "a blank page compresses to a few kilobytes";
  // NORAX_KEEP_SCREENSHOT=FILE keeps the screenshot, to look at it.
  if (const char* keep = std::getenv("NORAX_KEEP_SCREENSHOT"))
    std::filesystem::copy_file(dir.path() / "page.png", keep, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace norax
