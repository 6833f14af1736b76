// The figures of the outputs beside the report: totals summed exactly over
// the links, targets shown as NXTARGET.SYN gives them, and sections that say
// in a sentence what a network lacks instead of drawing it empty.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "network_writer.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;

// The fields of a CSV line (quoted fields with doubled quotes).
std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The value of the grand-total row of a slot in NXSTATS.CSV (the default
// grid: facility-type cell 10, area-type cell 6, lane class 10).
std::string grand_total(const std::string& stats_csv, const std::string& slot_name) {
  for (const std::string& line : testing::crlf_lines(stats_csv)) {
    const std::vector<std::string> f = csv_fields(line);
    if (f.size() == 12 && f[0] == "stats" && f[1] == "10" && f[3] == "6" && f[5] == "10" && f[9] == slot_name)
      return f[11];
  }
  return "";
}

// The number in the cell after the row heading `label` of the page's tables,
// its thousands separators taken out.
double page_figure(const std::string& page, const std::string& label) {
  const std::string head = "<th scope=\"row\">" + label + "</th><td class=\"n\">";
  const std::size_t at = page.find(head);
  if (at == std::string::npos) return NAN;
  std::string text = page.substr(at + head.size(), page.find('<', at + head.size()) - at - head.size());
  std::erase(text, ',');
  return std::stod(text);
}

struct Link {
  std::uint32_t a, b, ft, miles_100, volume, count;
  std::uint32_t screenline = 0;
  bool two_way = false;
};

void write_network(const ScratchDir& dir, const std::vector<Link>& links, const std::string& profile) {
  tools::NetworkFileBuilder file{tools::HeaderSpec{}};
  std::vector<tools::LinkSpec> record;
  for (const Link& l : links) {
    tools::LinkSpec link;
    link.a_node = l.a;
    link.b_node = l.b;
    link.type8 = l.ft;
    link.type4 = 1;
    link.area_type = 1;
    link.distance = l.miles_100;
    link.ff_time = 100;
    link.congested_times = {120};
    link.capacity = 2000;
    link.count = l.count;
    link.screenline = l.screenline;
    link.two_way = l.two_way;
    link.check = 1;
    link.volumes = {static_cast<std::int32_t>(l.volume)};
    record.push_back(link);
    if (record.size() == 10) {  // ten entries to a LINK record
      file.links(record);
      record.clear();
    }
  }
  if (!record.empty()) file.links(record);
  dir.write_bytes("VAVUZI.XXX", file.bytes());
  dir.write("PROFILE.MAS", " VALIDATE\nY\n" + profile);
  dir.write("NXRATES.SYN", std::string(75, '\n'));
}

// At a million links a single-precision sum of VMT is off by thousands; the
// page and NXSTATS.CSV carry the exact sum of the links' miles times volume
// (miles in hundredths as the network stores them, so the test sums whole
// numbers and divides once).
TEST(ExactFigures, VmtOfAMillionLinksIsTheExactSum) {
  ScratchDir dir;
  std::mt19937 engine(29);
  auto random = [&engine](std::uint32_t below) { return static_cast<std::uint32_t>(engine() % below); };
  std::vector<Link> links;
  std::int64_t hundredth_vmt = 0, volume = 0;
  for (std::uint32_t n = 0; n < 1000000; ++n) {
    Link l{1 + random(50000), 1 + random(50000), 1 + random(5), 1 + random(4000), random(90000), 0};
    if (random(4) == 0) l.count = 1 + random(90000);
    hundredth_vmt += static_cast<std::int64_t>(l.miles_100) * l.volume;
    volume += l.volume;
    links.push_back(l);
  }
  write_network(dir, links, " STATCSV\nY\n HTMLREPORT\nY\n");
  ASSERT_EQ(0, dir.norax().exit_status);
  const double exact_vmt = static_cast<double>(hundredth_vmt) / 100.0;

  const std::string stats = dir.read("NXSTATS.CSV");
  const double csv_vmt = std::stod(grand_total(stats, "vmt_all"));
  EXPECT_LT(std::fabs(csv_vmt - exact_vmt) / exact_vmt, 1e-12) << grand_total(stats, "vmt_all");
  EXPECT_EQ(std::to_string(volume), grand_total(stats, "vol_all"));

  // The page shows VMT in whole vehicle-miles: the exact sum, rounded.
  const std::string page = dir.read("NORAX.HTML");
  EXPECT_EQ(std::round(exact_vmt), page_figure(page, "VMT, all links"));
  EXPECT_NE(std::string::npos, page.find("may differ from them in the last digits"));
}

// NXTARGET.SYN's targets with three decimals: the page shows each as given,
// and a figure just outside its band with the digits that show it outside.
TEST(ExactFigures, TargetsAppearAsGiven) {
  ScratchDir dir;
  // Volume/count 1.04504 on both links: outside 0.955 to 1.045, though it
  // rounds to 1.045.
  write_network(dir, {{1, 2, 1, 100, 104504, 100000}, {2, 3, 1, 100, 52252, 50000}}, " HTMLREPORT\nY\n");
  char targets[256];
  std::snprintf(targets, sizeof targets, "%-3s %10s%10s\n%-3s %10s%10s%10s\n%-3s %10s%10s\n", "RNG", "0", "27.500",
                "VCB", "0", "0.955", "1.045", "GEH", "", "85.125");
  dir.write("NXTARGET.SYN", targets);
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string page = dir.read("NORAX.HTML");
  for (const std::string given :
       {"<td class=\"n\">1.04504</td><td class=\"n\">0.955 to 1.045</td><td class=\"fails\">does not meet</td>",
        "<td class=\"n\">at most 27.500 %</td>", "<td class=\"n\">at least 85.125 %</td>",
        "<td class=\"n\">1.04504</td><td class=\"n\">0.955\u20131.045</td>",
        "<th scope=\"row\">Volume/count</th><td class=\"n\">1.04504</td>", "at least 85.125 % of observations below 5"})
    EXPECT_NE(std::string::npos, page.find(given)) << given;
  // The system's figure never reads as inside its band (the area types and
  // volume groups have no band, and show three decimals).
  EXPECT_EQ(std::string::npos, page.find("Volume/count</th><td class=\"n\">1.045<"));
  EXPECT_EQ(std::string::npos, page.find(">1.045</td><td class=\"n\">0.955"));
}

// A network without counts, screenlines or two-way roads, with a map: no
// empty chart, no empty legend, no note about pairs; the long list of links
// without volume is a table with its count and the rest folded.
TEST(ExactFigures, PageOfABareNetworkSaysWhatItLacks) {
  ScratchDir dir;
  std::vector<Link> links;
  std::string nodes = "node,x,y\r\n";
  for (std::uint32_t n = 1; n <= 31; ++n) {
    nodes += std::to_string(n) + "," + std::to_string(n * 100) + "," + std::to_string((n % 3) * 50) + "\r\n";
    if (n < 31) links.push_back({n, n + 1, 1, 50, 0, 0});
  }
  write_network(dir, links, " HTMLREPORT\nY\n");
  dir.write("NXNODES.CSV", nodes);
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string page = dir.read("NORAX.HTML");
  EXPECT_NE(std::string::npos, page.find("This network has no traffic counts"));
  EXPECT_EQ(std::string::npos, page.find("0\u20130")) << "a legend from 0 to 0";
  EXPECT_EQ(std::string::npos, page.find("GEH below 5 (0)")) << "a legend of empty classes";
  // Without counts the map shows volume, and says so.
  EXPECT_NE(std::string::npos, page.find("<p class=\"mapby\">Coloured by volume (the default colouring).</p>"));
  EXPECT_EQ(std::string::npos, page.find("<option value=\"geh\"")) << "no GEH colouring to choose";
  EXPECT_NE(std::string::npos, page.find("Every line has the same width"));
  EXPECT_EQ(std::string::npos, page.find("dashed: screenline")) << "a mark no line carries";
  EXPECT_EQ(std::string::npos, page.find("pairs")) << "no two-way road to pair";
  EXPECT_EQ(std::string::npos, page.find("two directions of a two-way road")) << "no two-way road on the map";
  EXPECT_NE(std::string::npos, page.find("The report's list of links without volume holds 30 links."));
  // The one chart is the map; no section draws an empty chart.
  std::size_t charts = 0;
  for (std::size_t at = page.find("<svg"); at != std::string::npos; at = page.find("<svg", at + 1)) ++charts;
  EXPECT_EQ(1u, charts);
  EXPECT_NE(std::string::npos, page.find("<caption>No volume (below 2), each direction: 30 records</caption>"));
  EXPECT_NE(std::string::npos, page.find("<details><summary>The next 20 records</summary>"));
}

// A validation run with counts but no screenline says so in a sentence.
TEST(ExactFigures, NoScreenlineIsASentence) {
  ScratchDir dir;
  write_network(dir, {{1, 2, 1, 100, 1000, 1100}, {2, 3, 1, 100, 2000, 1900}}, " HTMLREPORT\nY\n");
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string page = dir.read("NORAX.HTML");
  EXPECT_NE(std::string::npos, page.find("No evaluated link record crosses a screenline"));
  EXPECT_EQ(std::string::npos, page.find("Screenline deviation against"));
}

}  // namespace
}  // namespace norax
