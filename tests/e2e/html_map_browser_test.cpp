// The maps of NORAX.HTML rendered by headless Chromium: the colours of the
// test's links must stand where their nodes put them, each direction of a
// two-way road on its own side; every colouring, the search and the numbers
// of the worst links after the page's script has run; and a page of a
// million links stays light.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "network_writer.h"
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

// The map as a reviewer works in it, after the page's script has run: each
// colouring of the selector with its legend and the colours of known links;
// the search by node pair, original ids, link id and street name; and the
// numbers of the largest differences kept apart on a network whose worst
// links are neighbours.

// Where node 1..4 of the square lies on a map rendered 1000 pixels wide.
Point pixel_of_node(int node) {
  const double feet[][2] = {{0, 0}, {0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
  return pixel_of(feet[node][0], feet[node][1]);
}

// Around the square, GEH at the default 10 % of the day in the hour:
//   1-2  volume 20000, count 10000, capacity 10000: GEH 25.8, v/count 2,
//        difference 10000, +100 %, v/c 2 (LOS F), the largest volume
//   2-3  volume 3000, count 10000, capacity 30000: GEH 27.5, v/count 0.3,
//        difference -7000, -70 %, v/c 0.1 (LOS A), volume 0.15 of the largest
//   3-4  volume 9000, no count, capacity 10000: v/c 0.9 (LOS B, at most
//        0.933), volume 0.45 of the largest
//   4-1  volume 11200, count 10000, no capacity: GEH 3.7, v/count 1.12,
//        difference 1200, +12 %, volume 0.56 of the largest
const std::vector<TestLink> k_square = {
    {.a = 1, .b = 2, .lanes = 2, .capacity = 10000, .count = 10000, .volume = 20000},
    {.a = 2, .b = 3, .lanes = 2, .capacity = 30000, .count = 10000, .volume = 3000},
    {.a = 3, .b = 4, .lanes = 2, .capacity = 10000, .volume = 9000},
    {.a = 4, .b = 1, .lanes = 2, .capacity = 0, .count = 10000, .volume = 11200}};

void write_square(const ScratchDir& dir) {
  testing::write_run_folder(dir, k_square, testing::profile({"VALIDATE", "HTMLREPORT"}));
  dir.write("NXNODES.CSV", k_nodes);
  dir.write("NXNODEMAP.CSV", "node,id\n1,N-100\n2,N-200\n3,N-300\n4,N-400\n");
  dir.write("NXLINKMAP.CSV",
            "a,b,link_id,name,station,geography\n1,2,L12,Main Street,S1,\n2,3,L23,Elm Road,,\n3,4,,Oak Avenue,,\n");
}

// The page with `probe` run after its own script, before </body>.
void write_probe(const ScratchDir& dir, const std::string& page, const std::string& probe) {
  std::string html = dir.read("NORAX.HTML");
  html.replace(html.rfind("</body>"), 7, "<script>" + probe + "</script></body>");
  dir.write(page, html);
}

// What a probe wrote into <pre id="probe">, from the DOM after the scripts.
std::string probe_result(const ScratchDir& dir, const std::string& page) {
  const testing::RunResult dom = testing::render(dir, page, page + ".png", true);
  EXPECT_EQ(0, dom.exit_status) << dom.err;
  const std::size_t at = dom.out.find("<pre id=\"probe\">");
  if (at == std::string::npos) {
    ADD_FAILURE() << "the probe did not run";
    return "";
  }
  const std::size_t start = at + 16;
  return dom.out.substr(start, dom.out.find("</pre>", start) - start);
}

// Chooses `measure` in the selector, then leaves the map alone on the page,
// 1000 pixels wide at the top left.
std::string choose(const std::string& measure) {
  return "var sel=document.querySelector('select[data-map=measure]');sel.value='" + measure +
         "';sel.dispatchEvent(new Event('change'));var s=document.querySelector('svg.map');"
         "document.body.style.margin='0';s.style.width='1000px';s.style.maxWidth='none';s.style.border='0';"
         "document.body.replaceChildren(s);";
}

struct Colouring {
  const char* measure;
  const char* by;                      // the sentence above the map
  std::vector<const char*> legend;     // swatches of the visible legend
  const char* colours[4];              // of 1-2, 2-3, 3-4, 4-1
};

const Colouring k_colourings[] = {
    {"geh", "Coloured by GEH class (the default colouring).",
     {"GEH below 5 (1)", "GEH 10 and above (2)", "no count (1)"},
     {"#e41a1c", "#e41a1c", "#b4b4b4", "#4daf4a"}},
    {"volume_count", "Coloured by volume/count.",
     {"volume/count below 0.5 (1)", "0.85 to 1.15 (1)", "2 and above (1)", "no count (1)"},
     {"#b2182b", "#2166ac", "#b4b4b4", "#1a9850"}},
    {"difference", "Coloured by difference (volume \u2212 count).",
     {"below \u22125,000 (1)", "1,000 to 5,000 (1)", "5,000 and above (1)", "no count (1)"},
     {"#b2182b", "#2166ac", "#b4b4b4", "#ef8a62"}},
    {"percent_difference", "Coloured by percent difference from the count.",
     {"below \u221225 % (1)", "10 to 25 % (1)", "25 % and above (1)", "no count (1)"},
     {"#b2182b", "#2166ac", "#b4b4b4", "#ef8a62"}},
    {"volume", "Coloured by volume.",
     {"volume 0\u20135,000", "volume 5,000\u201310,000", "volume 15,000\u201320,000"},
     {"#08306b", "#9ecae1", "#4292c6", "#2171b5"}},
    {"volume_capacity", "Coloured by volume/capacity.",
     {"volume/capacity below 0.5 (1)", "0.9 to 1 (1)", "1 and above (1)", "no capacity (1)"},
     {"#d73027", "#1a9850", "#fc8d59", "#b4b4b4"}},
    {"los", "Coloured by level of service.",
     {"LOS A (1)", "LOS B (1)", "LOS F (1)", "LOS C (0)", "no capacity (1)"},
     {"#d73027", "#1a9850", "#91cf60", "#b4b4b4"}},
};

TEST(HtmlMapBrowser, EachColouringHasItsLegendAndColoursTheKnownLinks) {
  if (!testing::chromium_available()) return;
  ScratchDir dir;
  write_square(dir);
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string html = dir.read("NORAX.HTML");
  // Without scripts: the default colouring, said in words; the selector and
  // the search stay hidden.
  EXPECT_NE(std::string::npos, html.find("<p class=\"mapby\">Coloured by GEH class (the default colouring).</p>"));
  EXPECT_NE(std::string::npos, html.find("<div class=\"mapctl\" hidden>"));

  // The visible legend and sentence of every colouring, from one page.
  std::string probe = "var sel=document.querySelector('select[data-map=measure]'),out=[];"
                      "for(var i=0;i<sel.options.length;i++){sel.value=sel.options[i].value;"
                      "sel.dispatchEvent(new Event('change'));var shown=[];"
                      "document.querySelectorAll('.legend[data-m]').forEach(function(e){if(!e.hidden)shown.push(e)});"
                      "out.push(sel.value+'|'+shown.length+'|'+document.querySelector('.mapby').textContent+'|'+"
                      "shown[0].textContent)}"
                      "var o=document.createElement('pre');o.id='probe';o.textContent=out.join('\\n');"
                      "document.body.appendChild(o);";
  write_probe(dir, "LEGENDS.HTML", probe);
  const std::string legends = probe_result(dir, "LEGENDS.HTML");
  for (const Colouring& c : k_colourings) {
    SCOPED_TRACE(c.measure);
    const std::size_t at = legends.find(std::string(c.measure) + "|1|" + c.by + "|");
    ASSERT_NE(std::string::npos, at) << legends;
    const std::string line = legends.substr(at, legends.find('\n', at) - at);
    for (const char* swatch : c.legend) EXPECT_NE(std::string::npos, line.find(swatch)) << swatch << " in " << line;
  }

  for (const Colouring& c : k_colourings) {
    SCOPED_TRACE(c.measure);
    const std::string page = std::string("MAP-") + c.measure + ".HTML";
    write_probe(dir, page, choose(c.measure));
    const testing::RunResult shot = testing::render(dir, page, page + ".png", false, "1000,760");
    ASSERT_EQ(0, shot.exit_status) << shot.err;
    const testing::PngImage image(dir.read(page + ".png"));
    const int ends[][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}};
    for (int l = 0; l < 4; ++l) {
      const Point a = pixel_of_node(ends[l][0]), b = pixel_of_node(ends[l][1]);
      const Point middle = {(a.x + b.x) / 2, (a.y + b.y) / 2};
      bool seen = false;
      // Across the line, a few pixels either side.
      for (int d = -3; d <= 3 && !seen; ++d) {
        const int x = static_cast<int>(std::lround(middle.x + (a.y == b.y ? 0 : d)));
        const int y = static_cast<int>(std::lround(middle.y + (a.y == b.y ? d : 0)));
        // A thin grey line is drawn lighter by its smoothing.
        const int tolerance = std::string(c.colours[l]) == "#b4b4b4" ? 40 : 24;
        seen = testing::near(image.at(x, y), testing::rgb_of(c.colours[l]), tolerance);
      }
      EXPECT_TRUE(seen) << ends[l][0] << "-" << ends[l][1] << " should be " << c.colours[l];
    }
  }
}

// The search finds a link by its nodes (stored numbers or original ids, in
// any case), its link id or its street name, shows its figures below the map
// and marks its place; so does a click on a row of the table of largest
// differences.
TEST(HtmlMapBrowser, SearchFindsALinkByNodesIdOrName) {
  if (!testing::chromium_available()) return;
  ScratchDir dir;
  write_square(dir);
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string probe =
      "var input=document.querySelector('input.mapfind'),out=[];"
      "['1 2','n-200 N-300','2 \\u2192 3','L23','oak','Main Street','S1','9 9'].forEach(function(q){"
      "input.value=q;input.dispatchEvent(new Event('input'));"
      "var f=document.querySelector('svg.map g.found path');"
      "out.push(q+'|'+document.querySelector('.mapinfo').textContent+'|'+(f?f.getAttribute('d'):'none')+'|');"
      "document.querySelector('svg.map g.found').textContent=''});"
      "var tr=document.querySelector('section.worst tbody tr');tr.dispatchEvent(new MouseEvent('click',{bubbles:true}));"
      "out.push('row 1|'+document.querySelector('.mapinfo').textContent+'|');"
      "var o=document.createElement('pre');o.id='probe';o.textContent=out.join('\\n');document.body.appendChild(o);";
  // The worst-links table and the hover carry the texts of NXLINKMAP.CSV.
  const std::string html = dir.read("NORAX.HTML");
  EXPECT_NE(std::string::npos, html.find("<td>L12</td><td>Main Street</td><td>S1</td>"));
  EXPECT_NE(std::string::npos, html.find("<title>1 \u2192 2, link id L12, Main Street, station S1: FT 1"));
  write_probe(dir, "FIND.HTML", probe);
  const std::string result = probe_result(dir, "FIND.HTML");
  const std::string main_street =
      "1 (N-100) \u2192 2 (N-200), link id L12, Main Street, station S1, volume 20,000, count 10,000, difference "
      "10,000, GEH 25.8, volume/capacity 2.00, LOS F";
  const std::string elm =
      "2 (N-200) \u2192 3 (N-300), link id L23, Elm Road, volume 3,000, count 10,000, difference -7,000, GEH "
      "27.5, volume/capacity 0.10, LOS A";
  // Node 1 at (152, 708), 2 at (848, 708), 3 at (848, 12), 4 at (152, 12).
  const struct {
    const char* query;
    std::string info;
    const char* line;
  } k_cases[] = {
      {"1 2", main_street, "M152 708L848 708"},
      {"n-200 N-300", elm, "M848 708L848 12"},
      {"2 \u2192 3", elm, "M848 708L848 12"},
      {"L23", elm, "M848 708L848 12"},
      {"oak", "3 (N-300) \u2192 4 (N-400), Oak Avenue, volume 9,000, volume/capacity 0.90, LOS B", "M848 12L152 12"},
      {"Main Street", main_street, "M152 708L848 708"},
      {"S1", main_street, "M152 708L848 708"},
      {"9 9", "No link matches \u201c9 9\u201d.", "none"},
  };
  for (const auto& c : k_cases) {
    const std::string head = std::string(c.query) + "|" + c.info + "|" + c.line + "|";
    EXPECT_NE(std::string::npos, result.find(head)) << head << "\nin\n" << result;
  }
  // A click on the first row of the table of largest differences (1-2, the
  // difference of 10,000) shows its link.
  EXPECT_NE(std::string::npos, result.find("row 1|" + main_street + "|")) << result;
}

// Sixteen counted links around one node, each far off its count, in a
// network whose other nodes lie far away: the worst links are neighbours on
// the map, and their numbers must not hide one another.
TEST(HtmlMapBrowser, NumbersOfTheLargestDifferencesDoNotOverlap) {
  if (!testing::chromium_available()) return;
  ScratchDir dir;
  std::vector<TestLink> links;
  std::string nodes = "node,x,y\n1,0,0\n99,100000,70000\n98,0,70000\n";
  for (std::uint32_t n = 2; n <= 17; ++n) {
    const double angle = 2.0 * 3.14159265358979 * (n - 2) / 16.0;
    nodes += std::to_string(n) + "," + std::to_string(std::lround(300 * std::cos(angle))) + "," +
             std::to_string(std::lround(300 * std::sin(angle))) + "\n";
    links.push_back({.a = 1, .b = n, .count = 1000, .volume = static_cast<std::int32_t>(5000 + 100 * n)});
  }
  links.push_back({.a = 98, .b = 99, .count = 1000, .volume = 1000});
  testing::write_run_folder(dir, links, testing::profile({"VALIDATE", "HTMLREPORT"}));
  dir.write("NXNODES.CSV", nodes);
  ASSERT_EQ(0, dir.norax().exit_status);
  const std::string probe =
      "var c=[];document.querySelectorAll('svg.map g.rank circle').forEach(function(e){var r=e.getBoundingClientRect();"
      "c.push([r.left+r.width/2,r.top+r.height/2,r.width/2])});var worst=1e9;"
      "for(var i=0;i<c.length;i++)for(var j=i+1;j<c.length;j++)"
      "worst=Math.min(worst,Math.hypot(c[i][0]-c[j][0],c[i][1]-c[j][1])-c[i][2]-c[j][2]);"
      "var o=document.createElement('pre');o.id='probe';o.textContent=c.length+' '+worst.toFixed(2)+' '+"
      "document.querySelectorAll('svg.map line').length;document.body.appendChild(o);";
  write_probe(dir, "RANKS.HTML", probe);
  const std::string result = probe_result(dir, "RANKS.HTML");
  int markers = 0, leaders = 0;
  double gap = 0.0;
  ASSERT_EQ(3, std::sscanf(result.c_str(), "%d %lf %d", &markers, &gap, &leaders)) << result;
  EXPECT_EQ(17, markers);
  EXPECT_GE(gap, 0.0) << "two numbers overlap";
  EXPECT_GT(leaders, 0) << "numbers moved from their links are joined to them";
  // Each number stays a number a reader can find in the table.
  for (int rank = 1; rank <= 17; ++rank)
    EXPECT_NE(std::string::npos, dir.read("NORAX.HTML").find(">" + std::to_string(rank) + "</text>"));
}

// The square again with two periods (AM in group 1 over 3 hours, PM in
// group 2 over 4) of two classes (auto in value column 1, truck in 2).
struct PeriodLink {
  std::uint32_t a, b;
  std::uint32_t daily_count;  // the link's own count field
  std::array<std::int32_t, 4> volumes;  // AM auto, AM truck, PM auto, PM truck
};
const std::vector<PeriodLink> k_period_links = {
    {1, 2, 4000, {3000, 300, 1000, 90}},
    {2, 3, 1200, {500, 50, 600, 60}},
    {3, 4, 0, {100, 10, 4000, 400}},
    {4, 1, 0, {800, 80, 2000, 180}},
};
struct PeriodCount {
  std::uint32_t a, b;
  const char* period;
  const char* vehicle_class;  // "all": the total class
  double count;
};
// 1-2 counted by class in both periods; 2-3 by its total in AM and by autos
// alone in PM (which is not its volume); 4-1 by class in PM.
const std::vector<PeriodCount> k_period_counts = {
    {1, 2, "AM", "auto", 3000}, {1, 2, "AM", "truck", 300}, {1, 2, "PM", "auto", 2000}, {1, 2, "PM", "truck", 200},
    {2, 3, "AM", "all", 480},   {2, 3, "PM", "auto", 600},  {4, 1, "PM", "auto", 2100}, {4, 1, "PM", "truck", 210},
};
struct MapPeriod {
  const char* name;
  int group;  // 1-based
  double hours;
};
const MapPeriod k_map_periods[] = {{"AM", 1, 3.0}, {"PM", 2, 4.0}};

void write_period_square(const ScratchDir& dir) {
  tools::NetworkFileBuilder file(testing::period_header(2, 2));
  for (const PeriodLink& link : k_period_links) {
    tools::LinkSpec spec = testing::link_spec(TestLink{.a = link.a, .b = link.b, .count = link.daily_count});
    spec.congested_times = {120, 120};
    spec.volumes.assign(link.volumes.begin(), link.volumes.end());
    file.link(spec);
  }
  dir.write_bytes("VAVUZI.XXX", file.bytes());
  testing::write_profile_and_rates(dir.path(), testing::profile({"VALIDATE", "HTMLREPORT"}));
  dir.write("NXNODES.CSV", k_nodes);
  std::string counts = "a,b,period,class,group,value,count,station\r\n";
  for (const PeriodCount& row : k_period_counts) {
    const std::string cls = row.vehicle_class;
    char count[32];
    std::snprintf(count, sizeof count, "%g", row.count);
    counts += std::to_string(row.a) + "," + std::to_string(row.b) + "," + row.period + "," + cls + "," +
              (std::string(row.period) == "AM" ? "1" : "2") + "," +
              (cls == "auto" ? "1" : cls == "truck" ? "2" : "") + "," + count + ",\r\n";
  }
  dir.write("NXCOUNTS.CSV", counts);
  dir.write("NXPERIODMAP.CSV", "period,group,hours\r\nAM,1,3\r\nPM,2,4\r\n");
}

// A link's volume of a period: both classes of its group.
double period_volume(const PeriodLink& link, const MapPeriod& period) {
  const std::size_t g = static_cast<std::size_t>(period.group - 1);
  return link.volumes[g * 2] + link.volumes[g * 2 + 1];
}

// A link's count of a period: its total class, else auto and truck together.
std::optional<double> period_count(const PeriodLink& link, const MapPeriod& period) {
  std::map<std::string, double> by_class;
  for (const PeriodCount& row : k_period_counts)
    if (row.a == link.a && row.b == link.b && std::string(row.period) == period.name)
      by_class[row.vehicle_class] = row.count;
  if (by_class.count("all")) return by_class["all"];
  if (by_class.count("auto") && by_class.count("truck")) return by_class["auto"] + by_class["truck"];
  return std::nullopt;
}

// The colour of a figure in classes below `bounds` (the last class above).
std::string colour_of(double value, const std::vector<double>& bounds, const std::vector<const char*>& colours) {
  for (std::size_t c = 0; c < bounds.size(); ++c)
    if (value < bounds[c]) return colours[c];
  return colours.back();
}

// The colour the map gives a link in a period, by the classes the README
// lists: grey without a count for the measures of the count.
std::string expected_period_colour(const PeriodLink& link, const MapPeriod& period, const std::string& measure) {
  const double volume = period_volume(link, period);
  if (measure == "volume") {
    double largest = 0;
    for (const PeriodLink& other : k_period_links) largest = std::max(largest, period_volume(other, period));
    return colour_of(volume / largest, {0.25, 0.5, 0.75}, {"#9ecae1", "#4292c6", "#2171b5", "#08306b"});
  }
  const std::optional<double> count = period_count(link, period);
  if (!count) return "#b4b4b4";
  if (measure == "geh") {
    const double v = volume / period.hours, c = *count / period.hours;
    return colour_of(std::sqrt(2 * (v - c) * (v - c) / (v + c)), {5, 10}, {"#4daf4a", "#ff7f00", "#e41a1c"});
  }
  return colour_of((volume - *count) / *count * 100, {-25, -10, 10, 25},
                   {"#2166ac", "#67a9cf", "#1a9850", "#ef8a62", "#b2182b"});
}

// Chooses a measure and a period (its number: 0 the whole day), as a
// reviewer does.
std::string choose_in_period(const std::string& measure, int period) {
  return "var per=document.querySelector('select[data-map=period]');per.value='" + std::to_string(period) +
         "';per.dispatchEvent(new Event('change'));" + choose(measure);
}

TEST(HtmlMapBrowser, APeriodColoursTheMapByItsVolumesAndCounts) {
  if (!testing::chromium_available()) return;
  ScratchDir dir;
  write_period_square(dir);
  const testing::RunResult run = dir.norax();
  ASSERT_EQ(0, run.exit_status) << run.out << run.err;
  const std::string html = dir.read("NORAX.HTML");
  // Without scripts the whole day, as before; the choice of period is hidden
  // with the other controls.
  EXPECT_NE(std::string::npos, html.find("<p class=\"mapby\">Coloured by GEH class (the default colouring).</p>"));
  EXPECT_NE(std::string::npos, html.find("<option value=\"1\" data-by=\"Period AM (group 1, 3 hours)"));

  // The legend and sentence of each period and measure.
  std::string probe =
      "var sel=document.querySelector('select[data-map=measure]'),per=document.querySelector('select[data-map=period]'),"
      "out=[];for(var p=0;p<per.options.length;p++)for(var i=0;i<sel.options.length;i++){per.value=per.options[p].value;"
      "sel.value=sel.options[i].value;sel.dispatchEvent(new Event('change'));var shown=[];"
      "document.querySelectorAll('.legend[data-m]').forEach(function(e){if(!e.hidden)shown.push(e)});"
      "out.push(per.value+'/'+sel.value+'|'+shown.length+'|'+document.querySelector('.mapby').textContent+'|'+"
      "shown[0].textContent)}"
      "var o=document.createElement('pre');o.id='probe';o.textContent=out.join('\\n');document.body.appendChild(o);";
  write_probe(dir, "PERIOD-LEGENDS.HTML", probe);
  const std::string legends = probe_result(dir, "PERIOD-LEGENDS.HTML");
  auto line_of = [&](const std::string& key) {
    const std::size_t at = legends.find(key + "|1|");
    EXPECT_NE(std::string::npos, at) << key << " in " << legends;
    return at == std::string::npos ? std::string() : legends.substr(at, legends.find('\n', at) - at);
  };
  // AM: 1-2 within 10 % (3300 against 3300), 2-3 above by 14.6 % (550
  // against 480); 3-4 and 4-1 have no AM count.
  const std::string am = line_of("1/percent_difference");
  for (const char* swatch : {"\u221210 to 10 % (1)", "10 to 25 % (1)", "no count of AM (2)", "Period AM (group 1, 3 hours)"})
    EXPECT_NE(std::string::npos, am.find(swatch)) << swatch << " in " << am;
  // PM: 2-3's autos alone are no count of its volume.
  const std::string pm = line_of("2/geh");
  for (const char* swatch : {"GEH 10 and above (1)", "GEH below 5 (1)", "no count of PM (2)", "GEH on hourly flows"})
    EXPECT_NE(std::string::npos, pm.find(swatch)) << swatch << " in " << pm;
  // Volume/capacity stays the whole day's, and says so.
  EXPECT_NE(std::string::npos, line_of("2/volume_capacity").find("of the whole day: the network holds one capacity"));
  EXPECT_NE(std::string::npos, line_of("0/geh").find("Coloured by GEH class (the default colouring).|"));

  const int ends[][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}};
  for (std::size_t p = 0; p < 2; ++p)
    for (const char* measure : {"geh", "percent_difference", "volume"}) {
      const MapPeriod& period = k_map_periods[p];
      SCOPED_TRACE(std::string(period.name) + " " + measure);
      const std::string page = std::string("MAP-") + period.name + "-" + measure + ".HTML";
      write_probe(dir, page, choose_in_period(measure, static_cast<int>(p + 1)));
      const testing::RunResult shot = testing::render(dir, page, page + ".png", false, "1000,760");
      ASSERT_EQ(0, shot.exit_status) << shot.err;
      const testing::PngImage image(dir.read(page + ".png"));
      for (int l = 0; l < 4; ++l) {
        const std::string colour = expected_period_colour(k_period_links[static_cast<std::size_t>(l)], period, measure);
        const Point a = pixel_of_node(ends[l][0]), b = pixel_of_node(ends[l][1]);
        const Point middle = {(a.x + b.x) / 2, (a.y + b.y) / 2};
        bool seen = false;
        for (int d = -3; d <= 3 && !seen; ++d) {
          const int x = static_cast<int>(std::lround(middle.x + (a.y == b.y ? 0 : d)));
          const int y = static_cast<int>(std::lround(middle.y + (a.y == b.y ? d : 0)));
          seen = testing::near(image.at(x, y), testing::rgb_of(colour), colour == "#b4b4b4" ? 40 : 24);
        }
        EXPECT_TRUE(seen) << ends[l][0] << "-" << ends[l][1] << " should be " << colour;
      }
    }
}

}  // namespace
}  // namespace norax
