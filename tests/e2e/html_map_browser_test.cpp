// The maps of NORAX.HTML rendered by headless Chromium: the colours of the
// test's links must stand where their nodes put them, each direction of a
// two-way road on its own side; and a page of a million links stays light.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/browser.h"
#include "support/png_reader.h"
#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::Rgb;
using testing::ScratchDir;
using testing::TestLink;

// A square of four nodes, 1000 feet a side: 1 south-west, 2 south-east,
// 3 north-east, 4 north-west.
const char* const k_nodes = "node,x,y\n1,0,0\n2,1000,0\n3,1000,1000\n4,0,1000\n";

// Where a node lies on a map rendered 1000 pixels wide: the square's bounding
// box scaled by 696 / 1000 (720 high less the margins of 12) and centred.
struct Point {
  double x, y;
};
Point pixel_of(double x_feet, double y_feet) { return {152.0 + x_feet * 0.696, 12.0 + (1000.0 - y_feet) * 0.696}; }

void write_run(const ScratchDir& dir, const std::vector<TestLink>& links, bool analysis) {
  testing::write_run_folder(dir, links, testing::profile({analysis ? "ANALYSIS" : "VALIDATE", "HTMLREPORT"}));
  dir.write("NXNODES.CSV", k_nodes);
}

// A page of the map alone, 1000 pixels wide at the top left, with the page's
// own style sheet.
void write_map_page(const ScratchDir& dir, const std::string& html) {
  const std::size_t style = html.find("<style>");
  const std::size_t style_end = html.find("</style>");
  const std::size_t svg = html.find("<svg class=\"map\"");
  ASSERT_NE(std::string::npos, style);
  ASSERT_NE(std::string::npos, svg) << "no map on the page";
  const std::size_t svg_end = html.find("</svg>", svg) + 6;
  dir.write("MAP.HTML", "<!DOCTYPE html><html><head><meta charset=\"utf-8\">" + html.substr(style, style_end - style) +
                            "body{margin:0}svg.map{width:1000px;max-width:none;border:0}</style></head><body>" +
                            html.substr(svg, svg_end - svg) + "</body></html>");
}

testing::PngImage rendered_map(const ScratchDir& dir) {
  write_map_page(dir, dir.read("NORAX.HTML"));
  const testing::RunResult shot = testing::render(dir, "MAP.HTML", "map.png", false, "1000,760");
  EXPECT_EQ(0, shot.exit_status) << shot.err;
  return testing::PngImage(dir.read("map.png"));
}

// Whether a pixel of `colour` lies between `from` and `to` pixels across the
// line at `at` (positive: right-hand side of a line running along `along`).
bool colour_across(const testing::PngImage& image, Point at, Point along, int from, int to, const std::string& colour) {
  const double length = std::hypot(along.x, along.y);
  const double nx = -along.y / length, ny = along.x / length;
  for (int d = from; d <= to; ++d) {
    const Rgb pixel = image.at(static_cast<int>(std::lround(at.x + nx * d)), static_cast<int>(std::lround(at.y + ny * d)));
    if (testing::near(pixel, testing::rgb_of(colour), 40)) return true;
  }
  return false;
}

struct Expected {
  std::uint32_t a, b;
  int from, to;  // pixels across the line, right-hand side positive
  const char* colour;
  const char* what;
};

void expect_colours(const testing::PngImage& image, const std::vector<Expected>& expected) {
  const char* nodes[] = {nullptr, "0,0", "1000,0", "1000,1000", "0,1000"};
  const double feet[][2] = {{0, 0}, {0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
  for (const Expected& e : expected) {
    const Point a = pixel_of(feet[e.a][0], feet[e.a][1]), b = pixel_of(feet[e.b][0], feet[e.b][1]);
    const Point middle = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    EXPECT_TRUE(colour_across(image, middle, {b.x - a.x, b.y - a.y}, e.from, e.to, e.colour))
        << e.what << ": " << e.colour << " near (" << middle.x << ", " << middle.y << "), from " << nodes[e.a];
  }
  // Inside the square nothing is drawn.
  EXPECT_TRUE(testing::near(image.at(500, 360), Rgb{255, 255, 255}, 8));
}

TEST(HtmlMapBrowser, ValidationMapColoursEachDirectionByItsGehClass) {
  if (!testing::chromium_available()) return;
  ScratchDir dir;
  // GEH at the default 10 %: 10100 on 10000 is 0.3; 20000 on 10000 is 25.8;
  // 13000 on 10000 is 8.8; 10000 on 10000 is 0.
  write_run(dir,
            {{.a = 1, .b = 2, .lanes = 2, .capacity = 30000, .count = 10000, .volume = 10100},
             {.a = 2, .b = 3, .lanes = 2, .capacity = 30000, .count = 10000, .volume = 20000},
             {.a = 3, .b = 4, .lanes = 2, .capacity = 30000, .volume = 9000},
             {.a = 1, .b = 4, .lanes = 2, .capacity = 30000, .count = 10000, .two_way = true, .volume = 13000},
             {.a = 4, .b = 1, .lanes = 2, .capacity = 30000, .count = 10000, .two_way = true, .volume = 10000}},
            false);
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string html = dir.read("NORAX.HTML");
  for (const char* outside : {"http:", "https:", "//", "@import", "url(", "src=", "href=", "<link"})
    EXPECT_EQ(std::string::npos, html.find(outside)) << outside;
  const testing::PngImage image = rendered_map(dir);
  expect_colours(image, {{1, 2, -2, 2, "#4daf4a", "GEH below 5"},
                         {2, 3, -2, 2, "#e41a1c", "GEH above 10"},
                         {3, 4, -1, 1, "#b4b4b4", "no count: grey"},
                         {1, 4, 1, 5, "#ff7f00", "GEH 5 to 10 on the right of 1 to 4"},
                         {4, 1, 1, 5, "#4daf4a", "GEH below 5 on the right of 4 to 1"}});
  // The largest difference (2 to 3) is numbered 1 on the map.
  EXPECT_NE(std::string::npos, html.find("Rank 1: 2 \u2192 3"));

  // The page's script: a turn of the wheel zooms in by a fifth about the
  // pointer, a tap on a coloured line shows its figures below the map.
  const std::string probe =
      "<script>(function(){var s=document.querySelector('svg.map'),r=s.getBoundingClientRect();"
      "s.dispatchEvent(new WheelEvent('wheel',{deltaY:-100,clientX:r.left+r.width/2,clientY:r.top+r.height/2,"
      "bubbles:true,cancelable:true}));"
      "document.querySelector('svg.map path[data-f]').dispatchEvent(new MouseEvent('click',{bubbles:true}));"
      "var o=document.createElement('pre');o.id='probe';o.textContent='['+s.getAttribute('viewBox')+']['+"
      "document.querySelector('.mapinfo').textContent+']';document.body.appendChild(o)})();</script></body>";
  std::string scripted = html;
  scripted.replace(scripted.rfind("</body>"), 7, probe);
  dir.write("PROBE.HTML", scripted);
  const testing::RunResult dom = testing::render(dir, "PROBE.HTML", "probe.png", true);
  ASSERT_EQ(0, dom.exit_status) << dom.err;
  const std::size_t at = dom.out.find("<pre id=\"probe\">");
  ASSERT_NE(std::string::npos, at) << "the probe did not run";
  const std::string result = dom.out.substr(at, dom.out.find("</pre>", at) - at);
  EXPECT_NE(std::string::npos, result.find(" 800 576]")) << result;
  EXPECT_NE(std::string::npos, result.find("[4 \u2192 1: FT 1")) << result << ": the least GEH is drawn first";
}

TEST(HtmlMapBrowser, AnalysisMapColoursByLevelOfService) {
  if (!testing::chromium_available()) return;
  ScratchDir dir;
  // Volume/capacity 0.5: A; 1.5: F; 1.1: D; no capacity: grey.
  write_run(dir,
            {{.a = 1, .b = 2, .lanes = 2, .capacity = 20000, .volume = 10000},
             {.a = 2, .b = 3, .lanes = 2, .capacity = 20000, .volume = 30000},
             {.a = 3, .b = 4, .lanes = 2, .capacity = 0, .volume = 9000},
             {.a = 1, .b = 4, .lanes = 2, .capacity = 20000, .two_way = true, .volume = 22000},
             {.a = 4, .b = 1, .lanes = 2, .capacity = 20000, .two_way = true, .volume = 10000}},
            true);
  ASSERT_EQ(0, dir.norax().exit_status);
  const testing::PngImage image = rendered_map(dir);
  expect_colours(image, {{1, 2, -2, 2, "#1a9850", "LOS A"},
                         {2, 3, -2, 2, "#d73027", "LOS F"},
                         {3, 4, -1, 1, "#b4b4b4", "no capacity: grey"},
                         {1, 4, 1, 5, "#fee08b", "LOS D on the right of 1 to 4"},
                         {4, 1, 1, 5, "#1a9850", "LOS A on the right of 4 to 1"}});
}

// A million link records from norax-net synth on its grid of 255 x 255
// nodes: the page stays under 10 MB and Chromium draws its map.
TEST(HtmlMapBrowser, MillionLinkPageStaysLight) {
  if (!testing::chromium_available()) return;
  ScratchDir dir;
  ASSERT_EQ(0, dir.run(NORAX_NET_EXE, {"synth", "VAVUZI.XXX", "--links", "1000000"}).exit_status);
  std::string nodes = "node,x,y\n";
  constexpr int k_side = 255;
  for (int row = 0; row < k_side; ++row)
    for (int column = 0; column < k_side; ++column)
      nodes += std::to_string(row * k_side + column + 1) + "," + std::to_string(column * 500) + "," +
               std::to_string(-row * 500) + "\n";
  dir.write("NXNODES.CSV", nodes);
  testing::write_profile_and_rates(dir.path(), testing::profile({"VALIDATE", "HTMLREPORT"}));
  // The facility and area types of the synthetic network, so that no record
  // is skipped.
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
  ASSERT_EQ(0, dir.norax().exit_status);
  EXPECT_FALSE(dir.exists("NXSKIP.LNK") && !dir.read("NXSKIP.LNK").empty());
  const std::string html = dir.read("NORAX.HTML");
  EXPECT_LT(html.size(), 10u * 1000u * 1000u);
  const testing::PngImage image = rendered_map(dir);
  // The grid covers the square in the middle of the map: most of its pixels
  // are drawn, and the counted records show the GEH colours.
  int drawn = 0, green = 0;
  for (int y = 100; y < 620; y += 4)
    for (int x = 250; x < 750; x += 4) {
      const Rgb pixel = image.at(x, y);
      if (!testing::near(pixel, Rgb{255, 255, 255}, 8)) ++drawn;
      if (testing::near(pixel, testing::rgb_of("#4daf4a"), 40)) ++green;
    }
  EXPECT_GT(drawn, 130 * 125 / 2);
  EXPECT_GT(green, 25);
}

}  // namespace
}  // namespace norax
