/*
 * Runs write_analysis_tables on a hand-filled set of three facility types and two area types, with
 * total rows, and checks the lines it leaves in NORAX.OUT. AnalysisRun holds the inputs and first
 * applies the evaluation's conversions, emissions to kilograms and level-of-service miles to
 * percentages. It then writes into a scratch report, keeps the page state and returns the file as
 * lines. The tests find each table by its title and check fixed offsets from it: the 35
 * twelve-column tables in order, the kilogram figures, the two level-of-service pages, their
 * shares of all mileage, which lines are left out and when the percent page starts a new page.
 */
#include "report/analysis_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "eval/totals.h"
#include "report/twelve_column.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::crlf_lines;
using testing::ScratchDir;

// The page-break line, a space and a form feed, sits this many lines above each table title and
// level-of-service heading.
constexpr int k_header_lines = 5;

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
// Right-aligns text in `width` columns: right("0.00", 9) gives five spaces, then 0.00.
std::string right(const std::string& text, int width) { return blanks(width - static_cast<int>(text.size())) + text; }

// Three facility types and two area types, totals included: F = 4, A = 3.
struct AnalysisRun {
  TypeMaps types;
  // Four facility rows and three area columns; the totals are the last row and the last column.
  StatsBlock stats{4, 3};
  LosTable los_miles;
  LosTable los_percent;
  PageState state;  // as the call leaves it

  AnalysisRun() {
    types.ft_labels[1] = "FREEWAYS        ";
    types.ft_labels[2] = "ARTERIALS       ";
    types.ft_labels[3] = "COLLECTORS      ";
    types.ft_labels[4] = "Total           ";
    types.at_short_labels[1] = "     CBD";
    types.at_short_labels[2] = "   RURAL";
    types.at_short_labels[3] = "   Total";
  }

  // The report lines; `increment` is the line increment left by earlier pages.
  std::vector<std::string> write(int increment = 1) {
    ScratchDir dir;
    Report report;
    report.create(dir.path());
    // Set before anything is written, as earlier pages would leave it; the page-break test varies
    // it.
    report.state().line_increment = increment;
    // The evaluation's conversions come before the pages, as in a run.
    convert_emissions_to_kilograms(stats);
    compute_los_percent(los_miles, los_percent, stats.ft_cells());
    write_analysis_tables(report, "95A", types, stats, los_miles, los_percent);
    // Copied before close, so the tests see the state exactly as write_analysis_tables left it.
    state = report.state();
    report.close();
    return crlf_lines(dir.read("NORAX.OUT"));
  }
};

std::size_t find_line(const std::vector<std::string>& lines, const std::string& text) {
  auto it = std::find(lines.begin(), lines.end(), text);
  EXPECT_NE(lines.end(), it) << "no line \"" << text << '"';
  return static_cast<std::size_t>(it - lines.begin());
}

std::vector<std::string> tail(const std::vector<std::string>& lines, std::size_t from) {
  return {lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()};
}

std::string table_title(std::string_view title) { return " NORAX -- YEAR/ALT (95A) -- REPORT: " + std::string(title); }

// The heading block of a level-of-service page.
std::vector<std::string> los_heading(const std::string& title) {
  // Nine lines: the title, two blanks, LEVEL OF SERVICE at column 48, the letters with A at column
  // 24 and each next letter 8 columns on, then three blanks; the first value line follows them
  // directly.
  return {" NORAX -- YEAR/ALT (95A) : " + title,
          "",
          "",
          blanks(47) + "LEVEL OF SERVICE",
          "",
          blanks(23) + "A       B       C       D       E       F     TOTAL",
          "",
          "",
          ""};
}

std::string los_line(const std::string& label, const char* values) {
  // A space, the label padded to 17 columns, then 8-column values, so the first decimal point
  // falls at 0-based column 23, under A.
  return " " + label + blanks(17 - static_cast<int>(label.size())) + values;
}

const char* const k_miles_title = "MILES OF ROADWAY AT EACH LEVEL OF SERVICE";
const char* const k_percent_title = "PERCENT OF MILEAGE AT EACH LEVEL OF SERVICE";

// Each table shows its own slot in its own mode, in the order of the uses; the
// emission tables show kilograms.
TEST(AnalysisTablesTest, ThirtyFiveTablesInOrderWithTheirSlots) {
  AnalysisRun run;
  for (const TwelveColumnUse& use : k_twelve_column_uses) {
    // Each use's total cell (4, 3, lane 10) gets slot × 10 + 0.25, for example 30.25 for slot 3,
    // so each table shows its own slot's number.
    float value = static_cast<float>(slot_number(use.slot) * 10) + 0.25f;
    bool grams = use.slot == Slot::co || use.slot == Slot::hc || use.slot == Slot::nox;
    // Emission slots get the value in grams, 1000 times larger, because write converts them to
    // kilograms before the pages.
    run.stats.at(4, 3, 10, use.slot) = grams ? value * 1000.0f : value;
  }
  std::vector<std::string> lines = run.write();

  std::vector<std::string> titles;
  for (const std::string& line : lines)
    if (line.starts_with(" NORAX -- YEAR/ALT (95A) -- REPORT: ")) titles.push_back(line);
  // One title per entry of k_twelve_column_uses, which the next loop walks in order.
  ASSERT_EQ(35u, titles.size());

  std::size_t at = 0;
  for (std::size_t n = 0; n < k_twelve_column_uses.size(); ++n) {
    const TwelveColumnUse& use = k_twelve_column_uses[n];
    EXPECT_EQ(table_title(slot_title(use.slot, true)), titles[n]) << "table " << n + 1;
    std::size_t title = find_line(lines, table_title(slot_title(use.slot, true)));
    EXPECT_LT(at, title) << "table " << n + 1 << " out of order";
    at = title;
    ASSERT_GE(title, static_cast<std::size_t>(k_header_lines));
    EXPECT_EQ(" \f", lines[title - k_header_lines]) << "table " << n + 1 << " starts a page";
    // Whole-number tables print 0 and slot × 10 with the .25 dropped; the other tables print two
    // decimals.
    std::string zero = right(use.whole_numbers ? "0" : "0.00", 9);
    std::string shown = std::to_string(slot_number(use.slot) * 10) + (use.whole_numbers ? "" : ".25");
    // Seven lines below the title is the Totals line: CBD and RURAL stay zero and only the Total
    // column carries the value.
    EXPECT_EQ(" Totals" + blanks(16) + zero + zero + right(shown, 9), lines.at(title + 7)) << "table " << n + 1;
  }
  // The miles page of level of service comes after the last twelve-column table.
  EXPECT_LT(at, find_line(lines, los_heading(k_miles_title)[0]));
}

TEST(AnalysisTablesTest, EmissionsBecomeKilogramsOnceEverywhere) {
  struct Cell { int i, j, k; float grams; };
  // All six cells must be converted, whether lane 10 or not and whether a total or not, although
  // only lane 10 is printed.
  const Cell k_cells[] = {
      {1, 1, 10, 123456.0f}, {1, 3, 10, 123456.0f}, {4, 1, 10, 123456.0f}, {4, 3, 10, 123456.0f},
      {2, 2, 3, 2000.0f},    // an ordinary lane class
      {4, 3, 1, 1500.0f},    // total cells of a single lane class
  };
  const Slot k_slots[] = {Slot::co, Slot::hc, Slot::nox};
  AnalysisRun run;
  for (Slot slot : k_slots)
    for (const Cell& c : k_cells) run.stats.at(c.i, c.j, c.k, slot) = c.grams;
  run.stats.at(1, 1, 10, Slot::fuel_gals) = 5000.0f;  // not an emission slot: unchanged
  std::vector<std::string> lines = run.write();

  // Uses 28 to 30, counted from 0, are the three emission tables, since the loop finds the
  // converted grams in their slots.
  for (std::size_t n = 28; n <= 30; ++n) {
    Slot slot = k_twelve_column_uses[n].slot;
    for (const Cell& c : k_cells)
      EXPECT_EQ(c.grams * 0.001f, run.stats.at(c.i, c.j, c.k, slot))
          << "slot " << slot_number(slot) << " cell " << c.i << "," << c.j << "," << c.k;
    std::size_t title = find_line(lines, table_title(slot_title(k_twelve_column_uses[n].slot, true)));
    // 123456 grams print as 123 kilograms. FREEWAYS is followed directly by a blank line and
    // Totals, so no ARTERIALS or COLLECTORS line appears.
    const std::vector<std::string> expected = {
        " FREEWAYS" + blanks(14) + "      123        0      123",
        "",
        " Totals" + blanks(16) + "      123        0      123",
    };
    EXPECT_EQ(expected, std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(title + 6),
                                                 lines.begin() + static_cast<std::ptrdiff_t>(title + 9)))
        << "table " << n + 1;
  }
  EXPECT_EQ(5000.0f, run.stats.at(1, 1, 10, Slot::fuel_gals));
}

// FREEWAYS: 30 miles, all at level A; ARTERIALS: none; COLLECTORS: 4 at B and
// 6 at D. The percentages are shares of all 40 miles.
TEST(AnalysisTablesTest, LevelOfServicePages) {
  AnalysisRun run;
  // Column 7 of a level-of-service row is its total, and row 4 sums all rows; both are filled by
  // hand to agree.
  run.los_miles.at(1, 1) = 30.0f;
  run.los_miles.at(1, 7) = 30.0f;
  run.los_miles.at(3, 2) = 4.0f;
  run.los_miles.at(3, 4) = 6.0f;
  run.los_miles.at(3, 7) = 10.0f;
  run.los_miles.at(4, 1) = 30.0f;
  run.los_miles.at(4, 2) = 4.0f;
  run.los_miles.at(4, 4) = 6.0f;
  run.los_miles.at(4, 7) = 40.0f;
  std::vector<std::string> lines = run.write();

  // ARTERIALS has no miles and gets no line, and the percent page follows after three blank lines
  // without a new page.
  std::vector<std::string> expected = los_heading(k_miles_title);
  expected.push_back(los_line("FREEWAYS", "   30.00    0.00    0.00    0.00    0.00    0.00   30.00"));
  expected.push_back(los_line("COLLECTORS", "    0.00    4.00    0.00    6.00    0.00    0.00   10.00"));
  expected.push_back(los_line("Total", "   30.00    4.00    0.00    6.00    0.00    0.00   40.00"));
  expected.insert(expected.end(), {"", "", ""});
  for (const std::string& line : los_heading(k_percent_title)) expected.push_back(line);
  expected.push_back(los_line("FREEWAYS", "   75.00    0.00    0.00    0.00    0.00    0.00   75.00"));
  expected.push_back(los_line("COLLECTORS", "    0.00   10.00    0.00   15.00    0.00    0.00   25.00"));
  expected.push_back(los_line("Total", "   75.00   10.00    0.00   15.00    0.00    0.00  100.00"));

  std::size_t miles = find_line(lines, expected[0]);
  // Only the miles page opens with a page break, 5 lines above its title.
  EXPECT_EQ(" \f", lines.at(miles - k_header_lines));
  EXPECT_EQ(expected, tail(lines, miles));

  // Each letter of the heading stands over the decimal point of its field.
  const std::string& letters = expected[5];
  const std::string& values = expected[9];
  for (std::size_t column : {23u, 31u, 39u, 47u, 55u, 63u}) {
    EXPECT_NE(' ', letters[column]) << "column " << column + 1;
    EXPECT_EQ('.', values[column]) << "column " << column + 1;
  }
  // TOTAL fills 0-based columns 69-73, ending where the total field ends.
  EXPECT_EQ("TOTAL", letters.substr(69, 5));

  // Each share is of all 40 miles: 30 / 40 = 75 for FREEWAYS, and the row without miles stays 0.
  EXPECT_EQ(75.0f, run.los_percent.at(1, 7));
  EXPECT_EQ(0.0f, run.los_percent.at(2, 7));
  EXPECT_EQ(25.0f, run.los_percent.at(3, 7));
  EXPECT_EQ(100.0f, run.los_percent.at(4, 7));
  EXPECT_EQ(15.0f, run.los_percent.at(4, 4));
}

// One factor P = 100 / G, then P x value: 0.7 of 3 miles is 23.333332
// (0.7 x 100 / 3 would be 23.333334 in single precision).
TEST(AnalysisTablesTest, PercentagesUseOneFactorOfAllMileage) {
  AnalysisRun run;
  run.los_miles.at(1, 1) = 0.7f;
  run.los_miles.at(1, 7) = 0.7f;
  run.los_miles.at(3, 3) = 2.3f;
  run.los_miles.at(3, 7) = 2.3f;
  run.los_miles.at(4, 1) = 0.7f;
  run.los_miles.at(4, 3) = 2.3f;
  run.los_miles.at(4, 7) = 3.0f;
  std::vector<std::string> lines = run.write();

  // The expected factor is formed the same way, 100 / G with G = 3.
  const float p = 100.0f / 3.0f;
  ASSERT_NE(p * 0.7f, 0.7f * 100.0f / 3.0f);  // the case tells the two orders apart
  // Every cell, zeros included, must equal P times its miles exactly.
  for (int i = 1; i <= 4; ++i)
    for (int m = 1; m <= 7; ++m)
      EXPECT_EQ(p * run.los_miles.at(i, m), run.los_percent.at(i, m)) << i << "," << m;

  std::vector<std::string> expected = los_heading(k_percent_title);
  // 23.333332 prints as 23.33, and the 2.3 miles give 76.67.
  expected.push_back(los_line("FREEWAYS", "   23.33    0.00    0.00    0.00    0.00    0.00   23.33"));
  expected.push_back(los_line("COLLECTORS", "    0.00    0.00   76.67    0.00    0.00    0.00   76.67"));
  expected.push_back(los_line("Total", "   23.33    0.00   76.67    0.00    0.00    0.00  100.00"));
  EXPECT_EQ(expected, tail(lines, find_line(lines, expected[0])));
}

// A line is left out only when its TOTAL is exactly 0.0: 0.004 miles prints as
// 0.00 everywhere but keeps its line.
TEST(AnalysisTablesTest, TinyMileageKeepsItsLine) {
  AnalysisRun run;
  run.los_miles.at(2, 5) = 0.004f;
  run.los_miles.at(2, 7) = 0.004f;
  run.los_miles.at(4, 5) = 0.004f;
  run.los_miles.at(4, 7) = 0.004f;
  std::vector<std::string> lines = run.write();

  const char* const k_zeros = "    0.00    0.00    0.00    0.00    0.00    0.00    0.00";
  std::vector<std::string> expected = los_heading(k_miles_title);
  expected.push_back(los_line("ARTERIALS", k_zeros));
  expected.push_back(los_line("Total", k_zeros));
  expected.insert(expected.end(), {"", "", ""});
  for (const std::string& line : los_heading(k_percent_title)) expected.push_back(line);
  expected.push_back(los_line("ARTERIALS", "    0.00    0.00    0.00    0.00  100.00    0.00  100.00"));
  expected.push_back(los_line("Total", "    0.00    0.00    0.00    0.00  100.00    0.00  100.00"));
  EXPECT_EQ(expected, tail(lines, find_line(lines, expected[0])));
  // The increment left is 10 plus the miles page's facility lines other than Total: the one
  // ARTERIALS line gives 11.
  EXPECT_EQ(11, run.state.line_increment);
}

TEST(AnalysisTablesTest, NoMileageLeavesOnlyTotalLines) {
  AnalysisRun run;
  std::vector<std::string> lines = run.write();

  const std::string zeros = los_line("Total", "    0.00    0.00    0.00    0.00    0.00    0.00    0.00");
  std::vector<std::string> expected = los_heading(k_miles_title);
  expected.insert(expected.end(), {zeros, "", "", ""});
  for (const std::string& line : los_heading(k_percent_title)) expected.push_back(line);
  expected.push_back(zeros);
  EXPECT_EQ(expected, tail(lines, find_line(lines, expected[0])));
  // With all mileage zero, G is 0, and every percent must still be exactly 0.
  for (int i = 1; i <= 4; ++i)
    for (int m = 1; m <= 7; ++m) EXPECT_EQ(0.0f, run.los_percent.at(i, m)) << i << "," << m;
  // With no facility lines, the increment is the bare 10.
  EXPECT_EQ(10, run.state.line_increment);
}

// The miles page starts a page whose count is the increment left by earlier
// pages; the percent page is counted with 10 plus the miles page's facility-type
// lines and continues the page while the count stays within 50.
TEST(AnalysisTablesTest, PercentPageContinuesWhileThePageHasRoom) {
  struct Case { int increment_before; bool percent_page_new; };
  // Two facility lines make the percent page 12 lines: 38 + 12 = 50 still fits, while 39 + 12 = 51
  // starts a new page.
  const Case k_cases[] = {{1, false}, {38, false}, {39, true}};
  for (const Case& c : k_cases) {
    AnalysisRun run;
    run.los_miles.at(1, 1) = 1.0f;
    run.los_miles.at(1, 7) = 1.0f;
    run.los_miles.at(2, 3) = 2.0f;
    run.los_miles.at(2, 7) = 2.0f;
    run.los_miles.at(4, 1) = 1.0f;
    run.los_miles.at(4, 3) = 2.0f;
    run.los_miles.at(4, 7) = 3.0f;
    std::vector<std::string> lines = run.write(c.increment_before);

    // The miles page is expected to be page 36, one after the 35 twelve-column tables.
    const int miles_page = 35 + 1;
    EXPECT_EQ(12, run.state.line_increment) << c.increment_before;
    // Nine heading lines and two facility lines put Total 11 lines below the miles title.
    std::size_t total_line = find_line(lines, los_heading(k_miles_title)[0]) + 9 + 2;
    ASSERT_LT(total_line + 1, lines.size());
    EXPECT_TRUE(lines[total_line].starts_with(" Total ")) << c.increment_before;
    // On a new page the count restarts at the percent page's 12 lines, and the page-break line
    // follows Total at once; otherwise the count grows by 12 and a blank line follows Total.
    if (c.percent_page_new) {
      EXPECT_EQ(miles_page + 1, run.state.page_number) << c.increment_before;
      EXPECT_EQ(12, run.state.line_count) << c.increment_before;
      EXPECT_EQ(" \f", lines[total_line + 1]) << c.increment_before;
      EXPECT_EQ("", lines[total_line + 1 + k_header_lines]) << c.increment_before;
    } else {
      EXPECT_EQ(miles_page, run.state.page_number) << c.increment_before;
      EXPECT_EQ(c.increment_before + 12, run.state.line_count) << c.increment_before;
      EXPECT_EQ("", lines[total_line + 1]) << c.increment_before;
    }
  }
}

}  // namespace
}  // namespace norax
