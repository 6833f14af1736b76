// NORAX.HTML rendered by a real browser (headless Chromium): the plots must be
// drawn, and the page must need nothing from outside itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/browser.h"
#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;
using testing::TestLink;
using testing::occurrences;
using testing::render;

// Counted links of several facility and area types, two screenlines.
const std::vector<TestLink> k_links = {
    {.a = 1, .b = 2, .ft = 1, .lanes = 2, .count = 3600, .screenline = 1, .volume = 3800},
    {.a = 2, .b = 3, .ft = 1, .at = 2, .lanes = 2, .count = 5200, .screenline = 1, .volume = 4700},
    {.a = 3, .b = 4, .ft = 2, .at = 3, .lanes = 2, .count = 1500, .screenline = 2, .volume = 1650},
    {.a = 4, .b = 5, .ft = 3, .at = 3, .lanes = 2, .count = 900, .screenline = 2, .volume = 1020},
    {.a = 5, .b = 6, .ft = 4, .at = 4, .lanes = 2, .count = 12000, .volume = 13100},
    {.a = 6, .b = 7, .ft = 2, .lanes = 2, .count = 7000, .volume = 6400},
    {.a = 7, .b = 8, .ft = 3, .at = 2, .lanes = 2, .count = 2500, .volume = 2300},
    {.a = 8, .b = 9, .ft = 4, .at = 5, .lanes = 2, .count = 400, .volume = 700},
    {.a = 9, .b = 10, .ft = 1, .lanes = 2, .volume = 1},
};

void write_run(const ScratchDir& dir, const std::string& mode = testing::k_validation_profile) {
  testing::write_run_folder(dir, k_links, mode + testing::profile({"HTMLREPORT"}));
}

// The document as the browser built it: every table has a caption and a
// head, and every heading cell says whether it heads a column or a row.
void expect_accessible_tables(const std::string& dom) {
  const std::size_t tables = occurrences(dom, "<table");
  EXPECT_GT(tables, 0u);
  EXPECT_EQ(tables, occurrences(dom, "<caption"));
  EXPECT_EQ(tables, occurrences(dom, "<thead"));
  EXPECT_EQ(occurrences(dom, "<th ") + occurrences(dom, "<th>"), occurrences(dom, "<th scope=\"col\"") + occurrences(dom, "<th scope=\"row\""))
      << "a heading cell without its scope";
}

// Nothing from outside: no address, no protocol-relative reference, no
// import, no external url(), no script.
void expect_self_contained(const std::string& html) {
  for (const char* outside : {"http:", "https:", "//", "@import", "url(", "<script", "src=", "href=", "<link"})
    EXPECT_EQ(std::string::npos, html.find(outside)) << outside;
}

TEST(HtmlBrowser, PageRendersItsPlotsOffline) {
  if (!testing::chromium_available()) return;
  ScratchDir dir;
  write_run(dir);
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string html = dir.read("NORAX.HTML");

  expect_self_contained(html);

  // The browser builds the plots: one SVG per chart, the points of the
  // scatter plot and screenline chart, bars.
  testing::RunResult dom = render(dir, "NORAX.HTML", "dom.png", true);
  ASSERT_EQ(0, dom.exit_status) << dom.err;
  EXPECT_GE(occurrences(dom.out, "<svg"), 6u) << dom.out.substr(0, 2000);
  EXPECT_GE(occurrences(dom.out, "<circle"), 8u) << "8 counted links on the scatter plot";
  EXPECT_GE(occurrences(dom.out, "<rect"), 10u);
  EXPECT_NE(std::string::npos, dom.out.find("Assigned volume against count"));
  // The verdict table at the top, in words.
  EXPECT_LT(dom.out.find("<h2>Verdicts</h2>"), dom.out.find("<h2>Run</h2>"));
  EXPECT_NE(std::string::npos, dom.out.find("criteria met"));
  EXPECT_GE(occurrences(dom.out, ">meets</td>") + occurrences(dom.out, ">does not meet</td>"), 5u);
  expect_accessible_tables(dom.out);

  // The screenshots: the page, and a page of its charts alone (so text and
  // tables cannot stand in for them). A blank 1200 x 2000 rendering
  // compresses to about 11 KB.
  std::string charts_only = "<!DOCTYPE html><html><body>";
  for (std::size_t at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at + 1))
    charts_only += html.substr(at, html.find("</svg>", at) + 6 - at);
  dir.write("CHARTS.HTML", charts_only + "</body></html>");
  testing::RunResult full = render(dir, "NORAX.HTML", "full.png", false);
  testing::RunResult charts = render(dir, "CHARTS.HTML", "charts.png", false);
  ASSERT_EQ(0, full.exit_status) << full.err;
  ASSERT_EQ(0, charts.exit_status) << charts.err;
  const std::string full_png = dir.read("full.png");
  const std::string charts_png = dir.read("charts.png");
  ASSERT_EQ(0u, full_png.compare(0, 8, "\x89PNG\r\n\x1a\n")) << "not a PNG";
  EXPECT_GT(full_png.size(), 60000u);
  EXPECT_GT(charts_png.size(), 40000u) << "the charts alone draw much more than a blank page";
}

// The lists of implausible links sort in the browser, shown and folded rows
// as one list: a click on "Congested mph" puts the slowest first, a second
// click the fastest. Observed speeds draw their charts.
TEST(HtmlBrowser, ImplausibleListsSortAndSpeedChartsDraw) {
  if (!testing::chromium_available()) return;
  ScratchDir dir;
  // Twelve links above 85 mph (0.1 mile in 0.05 to 0.06 minutes: 100 to 120
  // mph), in an order no sort gives.
  std::vector<TestLink> links;
  std::string speeds = "a,b,period,speed_mph\n";
  const int hundredths[] = {6, 5, 6, 5, 5, 6, 5, 6, 6, 5, 6, 5};
  for (std::uint32_t n = 0; n < 12; ++n) {
    const double minutes = hundredths[n] / 100.0;
    links.push_back({.a = n + 1, .b = n + 2, .miles = 0.1 * (1 + n % 4), .ff_minutes = minutes, .minutes = minutes,
                     .count = 1000, .volume = static_cast<std::int32_t>(900 + 10 * n)});
    speeds += std::to_string(n + 1) + "," + std::to_string(n + 2) + ",," + std::to_string(60 + n) + "\n";
  }
  testing::write_run_folder(dir, links, testing::k_validation_profile + testing::profile({"HTMLREPORT"}));
  dir.write("NXSPEEDS.CSV", speeds);
  ASSERT_EQ(0, dir.norax().exit_status);
  std::string html = dir.read("NORAX.HTML");
  // The test's own clicks, after the page's scripts: the order of the
  // "Congested mph" column (the eighth) over both tables of the list.
  const std::string clicks =
      "<script>var d=document.querySelector('div.sortable'),b=d.querySelectorAll('thead th button')[7];"
      "function order(){return Array.prototype.map.call(d.querySelectorAll('tbody tr'),function(r){"
      "return parseFloat(r.cells[7].textContent)}).join(' ')}"
      "b.click();var up=order();b.click();document.body.setAttribute('data-up',up);"
      "document.body.setAttribute('data-down',order())</script>";
  html.insert(html.rfind("</body>"), clicks);
  dir.write("SORTED.HTML", html);
  const testing::RunResult dom = render(dir, "SORTED.HTML", "sorted.png", true);
  ASSERT_EQ(0, dom.exit_status) << dom.err;
  auto attribute = [&](const std::string& name) {
    const std::size_t at = dom.out.find(name + "=\"");
    if (at == std::string::npos) return std::vector<double>{};
    const std::size_t from = at + name.size() + 2;
    std::vector<double> values;
    std::istringstream words(dom.out.substr(from, dom.out.find('"', from) - from));
    for (double v; words >> v;) values.push_back(v);
    return values;
  };
  const std::vector<double> up = attribute("data-up"), down = attribute("data-down");
  ASSERT_EQ(12u, up.size()) << "ten shown and two folded rows, sorted as one list";
  EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
  EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
  EXPECT_EQ(up.front(), down.back());
  // The speed section's charts: a scatter and a speed against v/c chart.
  EXPECT_NE(std::string::npos, dom.out.find("Observed and modelled speeds"));
  EXPECT_GE(occurrences(dom.out, "<circle"), 12u + 12u);
}

TEST(HtmlBrowser, AnalysisPageRenders) {
  if (!testing::chromium_available()) return;
  ScratchDir dir;
  write_run(dir, " ANALYSIS\nY\n");
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string html = dir.read("NORAX.HTML");
  expect_self_contained(html);
  testing::RunResult dom = render(dir, "NORAX.HTML", "dom.png", true);
  ASSERT_EQ(0, dom.exit_status) << dom.err;
  EXPECT_NE(std::string::npos, dom.out.find("Level of service"));
  EXPECT_NE(std::string::npos, dom.out.find("<h2>Data checks</h2>"));
  EXPECT_EQ(std::string::npos, dom.out.find("Verdicts"));
  expect_accessible_tables(dom.out);
}

// A page of a million links stays light: the scatter plot shows a sample and
// says so, and the browser renders it.
TEST(HtmlBrowser, MillionLinkPageStaysLight) {
  if (!testing::chromium_available()) return;
  ScratchDir dir;
  testing::RunResult synth = dir.run(NORAX_NET_EXE, {"synth", "VAVUZI.XXX", "--links", "1000000", "--seed", "1"});
  ASSERT_EQ(0, synth.exit_status) << synth.err;
  dir.write("NXLABELS.SYN",
            "LABEL FT 11  1  1 FREEWAY  Freeway\n"
            "LABEL FT 21  2  2 DIV ART  Divided Arterial\n"
            "LABEL FT 31  3  3 UNDV ART Undivided Arterial\n"
            "LABEL FT 41  4  4 COLLECTR Collector Street\n"
            "LABEL FT 61  5  5 LOCAL    Local Street\n"
            "LABEL AT  1  1  1      CBD Central Business District\n"
            "LABEL AT  2  2  2   Fringe CBD Fringe\n"
            "LABEL AT  3  3  3    Resid Residential\n"
            "LABEL AT  4  4  4  Out CBD Outlying Business District\n"
            "LABEL AT  5  5  5    Rural Rural Areas\n");
  testing::write_profile_and_rates(dir.path(), testing::profile({"VALIDATE", "HTMLREPORT"}));
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string html = dir.read("NORAX.HTML");
  EXPECT_LT(html.size(), 5u * 1000 * 1000) << "the page weighs under 5 MB";
  expect_self_contained(html);
  EXPECT_NE(std::string::npos, html.find("The plot shows a sample of 4,000 of the"));
  testing::RunResult dom = render(dir, "NORAX.HTML", "dom.png", true);
  ASSERT_EQ(0, dom.exit_status) << dom.err;
  EXPECT_EQ(4000u + 2u, occurrences(dom.out, "<circle")) << "the sample, and the city's two screenlines";
  EXPECT_NE(std::string::npos, dom.out.find("criteria met"));
}

}  // namespace
}  // namespace norax
