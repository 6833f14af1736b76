// NORAX.HTML rendered by a real browser (headless Chromium): the plots must be
// drawn, and the page must need nothing from outside itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "network_writer.h"
#include "support/browser.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;

struct TestLink {
  std::uint32_t a, b, ft, at, count, screenline;
  std::int32_t volume;
};

// Counted links of several facility and area types, two screenlines.
const std::vector<TestLink> k_links = {
    {1, 2, 1, 1, 3600, 1, 3800},  {2, 3, 1, 2, 5200, 1, 4700},  {3, 4, 2, 3, 1500, 2, 1650},
    {4, 5, 3, 3, 900, 2, 1020},   {5, 6, 4, 4, 12000, 0, 13100}, {6, 7, 2, 1, 7000, 0, 6400},
    {7, 8, 3, 2, 2500, 0, 2300},  {8, 9, 4, 5, 400, 0, 700},     {9, 10, 1, 1, 0, 0, 1},
};

void write_run(const ScratchDir& dir) {
  tools::NetworkFileBuilder file{tools::HeaderSpec{}};
  for (const TestLink& t : k_links) {
    tools::LinkSpec link;
    link.a_node = t.a;
    link.b_node = t.b;
    link.type8 = t.ft;
    link.type4 = 2;
    link.area_type = t.at;
    link.distance = 100;
    link.ff_time = 100;
    link.congested_times = {120};
    link.capacity = 20000;
    link.count = t.count;
    link.screenline = t.screenline;
    link.check = 1;
    link.volumes = {t.volume};
    file.link(link);
  }
  dir.write_bytes("VAVUZI.XXX", file.bytes());
  dir.write("PROFILE.MAS", " VALIDATE\nY\n HTMLREPORT\nY\n");
  dir.write("NXRATES.SYN", std::string(75, '\n'));
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(HtmlBrowser, PageRendersItsPlotsOffline) {
  if (!testing::chromium_available()) GTEST_SKIP() << testing::k_chromium << " is missing";
  ScratchDir dir;
  write_run(dir);
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string html = dir.read("NORAX.HTML");

  // Nothing from outside: no address, no protocol-relative reference, no
  // import, no external url(), no script.
  for (const char* outside : {"http:", "https:", "//", "@import", "url(", "<script", "src=", "href=", "<link"})
    EXPECT_EQ(std::string::npos, html.find(outside)) << outside;

  // The browser builds the plots: one SVG per chart, the points of the
  // scatter plot and screenline chart, bars.
  testing::RunResult dom = testing::render(dir, "NORAX.HTML", "dom.png", true);
  ASSERT_EQ(0, dom.exit_status) << dom.err;
  EXPECT_GE(occurrences(dom.out, "<svg"), 6u) << dom.out.substr(0, 2000);
  EXPECT_GE(occurrences(dom.out, "<circle"), 8u) << "8 counted links on the scatter plot";
  EXPECT_GE(occurrences(dom.out, "<rect"), 10u);
  EXPECT_NE(std::string::npos, dom.out.find("Assigned volume against count"));

  // The screenshots: the page, and a page of its charts alone (so text and
  // tables cannot stand in for them). A blank 1200 x 2000 rendering
  // compresses to about 11 KB.
  std::string charts_only = "<!DOCTYPE html><html><body>";
  for (std::size_t at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at + 1))
    charts_only += html.substr(at, html.find("</svg>", at) + 6 - at);
  dir.write("CHARTS.HTML", charts_only + "</body></html>");
  testing::RunResult full = testing::render(dir, "NORAX.HTML", "full.png", false);
  testing::RunResult charts = testing::render(dir, "CHARTS.HTML", "charts.png", false);
  ASSERT_EQ(0, full.exit_status) << full.err;
  ASSERT_EQ(0, charts.exit_status) << charts.err;
  const std::string full_png = dir.read("full.png");
  const std::string charts_png = dir.read("charts.png");
  ASSERT_EQ(0u, full_png.compare(0, 8, "\x89PNG\r\n\x1a\n")) << "not a PNG";
  EXPECT_GT(full_png.size(), 60000u);
  EXPECT_GT(charts_png.size(), 40000u) << "the charts alone draw much more than a blank page";
}

}  // namespace
}  // namespace norax
