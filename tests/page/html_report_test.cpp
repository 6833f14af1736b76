// The contents of NORAX.HTML for a validation and an analysis run, built from
// hand-filled tables.
#include "page/html_report.h"

#include <gtest/gtest.h>

#include <iostream>

#include "eval/link_figures.h"
#include "input/rates.h"
#include "input/labels.h"
#include "page/html_parts.h"
#include "app/driver.h"
#include "app/run.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

// Ends every line, the last one too, with a newline, so the page can be searched as one string.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Each search resumes one character past the last match, so overlapping matches are each counted.
std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The two flags are set as opposites, so the page takes exactly one of its forms. The stats are
// sized from run.types, so each resize must follow set_default_types.
void fill(Run& run, bool analysis) {
  run.settings.analysis = analysis;
  run.settings.validation = !analysis;
  set_default_types(run.types);
  set_total_labels(run.types);
  // The label and the title carry &, <, > and quotes, so the tests can check that the page escapes
  // them.
  run.types.ft_labels[1] = "RAMPS & <LOOPS> ";
  run.eval.stats.resize(run.types.ft_rows, run.types.at_columns);
  run.eval.exact.wanted = true;  // the page shows the exact tables
  run.eval.exact.stats.resize(run.types.ft_rows, run.types.at_columns);
  run.title = "TOWN \"A\" & B";
  run.network_name.year_alt = "XXX";
}

// A link on one facility and area type, 2 miles long (200 hundredths); form_link_figures runs
// after every field is set.
EvaluatedLink link(int ft_cell, float volume, float count, std::int32_t code = 0) {
  EvaluatedLink l;
  l.ft_cell = ft_cell;
  l.ft_code = ft_cell;
  l.at_cell = 1;
  l.at_code = 1;
  l.volume = volume;
  l.count = count;
  l.miles = 2.0f;
  l.distance_hundredths = 200;
  l.weight = 1.0f;
  l.construction_code = code;
  form_link_figures(l, 10.0);
  return l;
}

TEST(HtmlReport, ValidationPageShowsEveryCountedLinkAndEscapesText) {
  testing::ScratchDir dir;
  norax::Run run{RunEnvironment{dir.path(), Console{std::cout, std::cin, std::cerr}, nullptr}};
  fill(run, false);
  FitCollector counted(default_fit_targets());
  DataChecks checks;
  // Each volume is 1.1 times its count, so the fitted line and R² come out exact; the same links
  // also go to the data checks.
  for (float count : {1000.0f, 2000.0f, 3000.0f}) {
    counted.add(link(1, count * 1.1f, count));
    checks.add(link(1, count * 1.1f, count));
  }
  counted.add(link(2, 500.0f, 0.0f));  // no count: not on the plots
  run.eval.no_volume_list.resize(7);
  const FitReport report = counted.report(run.eval.screenlines);
  const FitTargets targets = default_fit_targets();
  // The second input, the link collector, is null here; the analysis test passes one.
  const std::string page = joined(html_page(html_run(run), PageInputs{checks, nullptr, &report, &targets}));

  EXPECT_EQ(0u, page.find("<!DOCTYPE html>"));
  EXPECT_NE(std::string::npos, page.find("<h1>TOWN &quot;A&quot; &amp; B</h1>"));
  EXPECT_NE(std::string::npos, page.find("RAMPS &amp; &lt;LOOPS&gt;"));
  EXPECT_EQ(std::string::npos, page.find("<LOOPS>"));
  // The inputs the run looked for: the optional node files absent here.
  EXPECT_NE(std::string::npos, page.find("<th scope=\"row\">NXNODES.CSV</th><td>no (no map)</td>"));
  EXPECT_NE(std::string::npos, page.find("<th scope=\"row\">NXNODEMAP.CSV</th><td>no (node numbers only)</td>"));
  // Three points on the scatter plot (the screenline chart has none).
  EXPECT_EQ(3u, occurrences(page, "<circle"));
  for (const char* heading : {"Volume against count", "Volume/count by facility type", "%RMSE by volume group",
                              "GEH distribution", "Screenlines", "largest absolute differences", "Verdicts",
                              "Definitions", "Data checks"})
    EXPECT_NE(std::string::npos, page.find(heading)) << heading;
  // Volume = 1.1 x count exactly: the fitted line has slope 1.1 and R^2 1.
  EXPECT_NE(std::string::npos, page.find("volume = 1.1000 \u00d7 count"));
  EXPECT_NE(std::string::npos, page.find("R\u00b2 = 1.0000"));
  EXPECT_EQ(occurrences(page, "<svg"), occurrences(page, "</svg>"));
  // Every table has a caption and a head; every heading cell has a scope.
  EXPECT_EQ(occurrences(page, "<table>"), occurrences(page, "<caption>"));
  EXPECT_EQ(occurrences(page, "<table>"), occurrences(page, "<thead>"));
  // Every "<th" is either scoped or the start of a "<thead", which also begins with "<th".
  EXPECT_EQ(occurrences(page, "<th"), occurrences(page, "<th scope=") + occurrences(page, "<thead"));
}

TEST(HtmlReport, InputListNamesEveryFileBesideTheNetworkTheRunLooksFor) {
  // Each file absent, then present: the list says which.
  const struct {
    const char* name;
    const char* absent;
  } files[] = {{"NXLINKMAP.CSV", "no (no link ids or street names)"},
               {"NXCOUNTS.CSV", "no (whole-day counts only)"},
               {"NXPERIODMAP.CSV", "no (GEH on the periods' flows as given)"},
               {"NXSPEEDS.CSV", "no (no observed speeds)"},
               {"NXHPMS.CSV", "no (no road inventory)"},
               {"NXFSYS.SYN", "no (no functional systems)"}};
  // Each pass builds a fresh directory and run: the first sees none of the six files and the
  // second sees all six, each holding only "x".
  for (bool present : {false, true}) {
    testing::ScratchDir dir;
    norax::Run run{RunEnvironment{dir.path(), Console{std::cout, std::cin, std::cerr}, nullptr}};
    fill(run, false);
    if (present)
      for (const auto& file : files) dir.write(file.name, "x\n");
    DataChecks checks;
    const std::string page = joined(html_page(html_run(run), PageInputs{checks}));
    // An absent file's reason is compared after escape(), in the form the page writes it.
    for (const auto& file : files)
      EXPECT_NE(std::string::npos, page.find("<th scope=\"row\">" + std::string(file.name) + "</th><td>" +
                                             (present ? std::string("yes") : escape(file.absent)) + "</td>"))
          << file.name << (present ? " present" : " absent");
  }
}

TEST(HtmlReport, AnalysisPageSumsConstructionByCode) {
  testing::ScratchDir dir;
  norax::Run run{RunEnvironment{dir.path(), Console{std::cout, std::cin, std::cerr}, nullptr}};
  fill(run, true);
  run.eval.rates.construction[1][1] = 100.0f;  // code 1 on facility class 1, per mile
  // Code 3 on facility class 2 costs 40 per mile; code 1 on class 1 above costs 100.
  run.eval.rates.construction[3][2] = 40.0f;
  // Three miles at level A, and the same three in the total column 7, give the level-of-service
  // section its content.
  run.eval.exact.los_miles.at(1, 1) = 3.0;
  run.eval.exact.los_miles.at(1, 7) = 3.0;
  HtmlLinkCollector links(run.eval.rates);
  DataChecks checks;
  checks.add(link(1, 900, 0, 1));
  links.add(link(1, 900, 0, 1));  // 2 miles: 2 x 1 x 2 new lane miles, cost 200
  links.add(link(2, 900, 0, 3));  // 2 miles: 2 x 3 x 2 new lane miles, cost 80
  // The sums are indexed by code: 4 and 12 new lane miles, and costs of 200 = 100 × 2 miles and 80
  // = 40 × 2 miles.
  EXPECT_DOUBLE_EQ(4.0, links.code_new_lane_miles()[1]);
  EXPECT_DOUBLE_EQ(12.0, links.code_new_lane_miles()[3]);
  EXPECT_DOUBLE_EQ(200.0, links.code_cost()[1]);
  EXPECT_DOUBLE_EQ(80.0, links.code_cost()[3]);
  EXPECT_FALSE(links.code_inconsistency());
  const std::string page = joined(html_page(html_run(run), PageInputs{checks, &links}));
  for (const char* heading : {"Level of service", "Travel by facility class", "Emissions and fuel by facility class",
                              "Construction by code"})
    EXPECT_NE(std::string::npos, page.find(heading)) << heading;
  EXPECT_EQ(std::string::npos, page.find("Volume against count"));
  // The Code 3 row shows its 2.00 miles and 12.00 new lane miles.
  EXPECT_NE(std::string::npos, page.find("<th scope=\"row\">Code 3</th><td class=\"n\">2.00</td><td class=\"n\">12.00</td>"));

  // A code above 10 zeroes the cost, as the link pass does.
  links.add(link(1, 900, 0, 12));
  EXPECT_TRUE(links.code_inconsistency());
  // The page is rebuilt from the same collector once the code-12 link is in it.
  const std::string zeroed = joined(html_page(html_run(run), PageInputs{checks, &links}));
  EXPECT_NE(std::string::npos, zeroed.find("<th scope=\"row\">Code 1</th><td class=\"n\">2.00</td><td class=\"n\">4.00</td><td class=\"n\">0</td>"));
}

}  // namespace
}  // namespace norax
