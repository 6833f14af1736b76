// The map of NORAX.HTML as a reviewer works in it, in headless Chromium after
// the page's script has run: each colouring of the selector with its legend
// and the colours of known links; the search by node pair, original ids,
// link id and street name; and the numbers of the largest differences kept
// apart on a network whose worst links are neighbours.
#include <gtest/gtest.h>

#include <cmath>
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
// 3 north-east, 4 north-west. On a map rendered 1000 pixels wide the square
// is scaled by 696 / 1000 (720 high less the margins of 12) and centred.
const char* const k_nodes = "node,x,y\n1,0,0\n2,1000,0\n3,1000,1000\n4,0,1000\n";
struct Point {
  double x, y;
};
Point pixel_of(int node) {
  const double feet[][2] = {{0, 0}, {0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
  return {152.0 + feet[node][0] * 0.696, 12.0 + (1000.0 - feet[node][1]) * 0.696};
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

TEST(MapReviewBrowser, EachColouringHasItsLegendAndColoursTheKnownLinks) {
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
      const Point a = pixel_of(ends[l][0]), b = pixel_of(ends[l][1]);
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
// and marks its place.
TEST(MapReviewBrowser, SearchFindsALinkByNodesIdOrName) {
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
      "var o=document.createElement('pre');o.id='probe';o.textContent=out.join('\\n');document.body.appendChild(o);";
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
}

// Sixteen counted links around one node, each far off its count, in a
// network whose other nodes lie far away: the worst links are neighbours on
// the map, and their numbers must not hide one another.
TEST(MapReviewBrowser, NumbersOfTheLargestDifferencesDoNotOverlap) {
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

}  // namespace
}  // namespace norax
