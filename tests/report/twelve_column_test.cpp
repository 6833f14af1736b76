/*
 * Checks write_twelve_column_table by writing tables into a scratch report and comparing the
 * CRLF-split lines of NORAX.OUT with the expected text. Each test fills TypeMaps labels and a
 * StatsBlock, puts values in one slot at lane class 10, and calls the writer inside written_lines.
 * Comparison starts after the five page-header lines. The cases cover whole-number and decimal
 * formatting, which rows are left out, title trimming, eleven area types plus a total, asterisks
 * for values out of range, page breaks, and the fixed list of table uses in k_twelve_column_uses.
 */
#include "report/twelve_column.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::crlf_lines;
using testing::ScratchDir;

// Page-header lines written before each table's title line; the first of them is " \f", which
// starts the page.
constexpr int k_header_lines = 5;  // the page header above every table

// Callers pass n of zero or more; lead below relies on row text of at most 23 characters.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Columns 1-23 of a data line: the row text, padded to where value field 1 starts.
std::string lead(const std::string& text) { return text + blanks(23 - static_cast<int>(text.size())); }

// Creates the report in a fresh scratch directory before write runs, and closes it before
// NORAX.OUT is read so the file holds everything written.
std::vector<std::string> written_lines(const std::function<void(Report&)>& write) {
  ScratchDir dir;
  Report report;
  report.create(dir.path());
  write(report);
  report.close();
  return crlf_lines(dir.read("NORAX.OUT"));
}

// Four facility types and two area types, totals included: F = 5, A = 3.
struct Grid {
  TypeMaps types;
  // Five facility-type rows by three area-type columns, with index 5 and index 3 holding the
  // totals.
  StatsBlock stats{5, 3};

  Grid() {
    // Labels are 16 characters; the table prints each after one blank in columns 1-23, and the
    // totals row prints " Totals" instead of its label.
    types.ft_labels[1] = "FREEWAYS        ";
    types.ft_labels[2] = "ARTERIALS       ";
    types.ft_labels[3] = "LOCALS          ";
    types.ft_labels[4] = "RAMPS           ";
    types.ft_labels[5] = "Total           ";
    // Each short label fills an 8-character field that the heading prints after one blank, giving
    // 9-character columns.
    types.at_short_labels[1] = "     CBD";
    types.at_short_labels[2] = "   RURAL";
    types.at_short_labels[3] = "   Total";
    // Indexed [facility type - 1][area type - 1]. The totals row and column are not sums of the
    // others (12.5 + 0.3 + 5.0 - 1.2 is not 12.8), so the expected output shows the writer prints
    // the stored totals as they are.
    const float k_values[5][3] = {
        {12.5f, -0.7f, 11.8f},  // whole numbers 13, 0 (-0.2 truncates toward zero), 12
        {0.3f, 0.1f, 0.4f},     // row total rounds to 0
        {5.0f, -5.0f, 0.0f},    // row total exactly 0.0
        {-1.2f, 0.3f, -0.9f},   // row total -0.9 + 0.5 = -0.4 truncates to 0, not -1
        {12.8f, -0.6f, 12.2f},
    };
    for (int i = 1; i <= 5; ++i)
      for (int j = 1; j <= 3; ++j) {
        // Lane class 10 is the one the table prints.
        stats.at(i, j, 10, Slot::vmt_all) = k_values[i - 1][j - 1];
        stats.at(i, j, 1, Slot::vmt_all) = 777.0f;  // other lane classes are never shown
      }
  }
};

// Column-total row and heading are fixed; only the formatting flags change between cases.
TEST(TwelveColumnTest, PageLayoutAndRowsLeftOut) {
  const std::string heading = blanks(23) + "      CBD    RURAL    Total";
  struct Case {
    bool whole_numbers;
    int decimals;
    std::vector<std::string> rows;  // the lines after the column heading's two blank lines
  };
  // In whole numbers, ARTERIALS (0.4 becomes 0), LOCALS and RAMPS (-0.9 + 0.5 = -0.4, truncated to
  // 0) print a zero total and are left out. With decimals only LOCALS, whose total is exactly 0.0,
  // goes. With 0 decimals values round to nearest and end in a point, so -0.7 prints "-1." and
  // -0.9 prints "-1.".
  const Case k_cases[] = {
      {true, 2,
       {lead(" FREEWAYS") + "       13        0       12",  //
        "",                                                 //
        lead(" Totals") + "       13        0       12"}},
      {false, 2,
       {lead(" FREEWAYS") + "    12.50    -0.70    11.80",   //
        lead(" ARTERIALS") + "     0.30     0.10     0.40",  // kept: only an exact 0.0 total leaves a row out
        lead(" RAMPS") + "    -1.20     0.30    -0.90",
        "",                                                  //
        lead(" Totals") + "    12.80    -0.60    12.20"}},
      {false, 0,
       {lead(" FREEWAYS") + "      13.      -1.      12.",  //
        lead(" ARTERIALS") + "       0.       0.       0.",
        lead(" RAMPS") + "      -1.       0.      -1.",
        "",  //
        lead(" Totals") + "      13.      -1.      12."}},
  };
  // A fresh Grid each time, so no case sees values written by another.
  for (const Case& c : k_cases) {
    Grid grid;
    std::vector<std::string> lines = written_lines([&](Report& report) {
      // Passes the vmt_all block with its 5 by 3 extent and the case's formatting flags.
      write_twelve_column_table(report, "95A", grid.types, "TOTAL VMT FOR ALL LINKS USING VOLUMES",
                             grid.stats.block(Slot::vmt_all), 5, 3, c.whole_numbers, c.decimals);
    });
    // Title line, two blanks, heading, two blanks, then the rows; a blank line always separates
    // the last facility row from the totals.
    std::vector<std::string> expected = {
        " NORAX -- YEAR/ALT (95A) -- REPORT: TOTAL VMT FOR ALL LINKS USING VOLUMES", "", "", heading, "", ""};
    expected.insert(expected.end(), c.rows.begin(), c.rows.end());
    // The page must open with a form feed before anything else is compared.
    ASSERT_EQ(std::string(" \f"), lines.at(0)) << "whole " << c.whole_numbers << " decimals " << c.decimals;
    // Compares to the end of the file, so nothing may follow the totals line.
    EXPECT_EQ(expected, std::vector<std::string>(lines.begin() + k_header_lines, lines.end()))
        << "whole " << c.whole_numbers << " decimals " << c.decimals;
  }
}

// Only trailing blanks are trimmed from a title; a title that is empty or all blank still prints
// one blank.
TEST(TwelveColumnTest, TitleLosesTrailingBlanksOnly) {
  const std::string k_prefix = " NORAX -- YEAR/ALT (95A) -- REPORT: ";
  struct Case { std::string title, printed; };
  // 16 + 43 = 59 characters, the same length as the longest title below, which prints untrimmed.
  const Case k_cases[] = {
      {"TOTAL CAPACITIES", "TOTAL CAPACITIES"},
      {"TOTAL CAPACITIES" + blanks(43), "TOTAL CAPACITIES"},
      {"TOTAL VHT (FREE-FLOW TIME) USING LINK VOLUMES (VELMAR.V54+)",  // 59 characters, printed whole
       "TOTAL VHT (FREE-FLOW TIME) USING LINK VOLUMES (VELMAR.V54+)"},
      {blanks(59), " "},  // a wholly blank title counts as one character
      {"", " "},
  };
  for (const Case& c : k_cases) {
    TypeMaps types;
    StatsBlock stats(2, 2);
    std::vector<std::string> lines = written_lines([&](Report& report) {
      // Empty labels and an all-zero block, so only the title line matters here.
      write_twelve_column_table(report, "95A", types, c.title, stats.block(Slot::cnt), 2, 2, true, 0);
    });
    // The title is the first line after the page header.
    EXPECT_EQ(k_prefix + c.printed, lines.at(k_header_lines)) << '"' << c.title << '"';
  }
}

// Eleven area types plus a total fill twelve 9-character columns.
TEST(TwelveColumnTest, ElevenAreaTypesFillTwelveColumns) {
  TypeMaps types;
  types.ft_labels[1] = "FREEWAYS        ";
  std::string heading = blanks(23);
  for (int j = 1; j <= 11; ++j) {
    // Pads to 8 characters: "    AT 1" up to "    AT11".
    types.at_short_labels[static_cast<std::size_t>(j)] = "    AT" + std::string(j < 10 ? " " : "") + std::to_string(j);
    heading += " " + types.at_short_labels[static_cast<std::size_t>(j)];
  }
  types.at_short_labels[12] = "   Total";
  heading += "    Total";

  // Row 1 is the one facility type, row 2 the totals; column 12 is the row total.
  StatsBlock stats(2, 12);
  std::string row = lead(" FREEWAYS");
  std::string totals = lead(" Totals");
  for (int j = 1; j <= 11; ++j) {
    stats.at(1, j, 10, Slot::vol_all) = static_cast<float>(j * 1000);
    stats.at(2, j, 10, Slot::vol_all) = static_cast<float>(j * 1000);
    std::string field = std::to_string(j * 1000);
    // Whole numbers are right-justified in 9 columns, e.g. 1000 becomes five blanks then "1000".
    row += blanks(9 - static_cast<int>(field.size())) + field;
    totals += blanks(9 - static_cast<int>(field.size())) + field;
  }
  // A row total beyond the 32-bit range prints as asterisks and keeps its row.
  stats.at(1, 12, 10, Slot::vol_all) = 3.0e9f;
  // Row 2 is printed as the totals line, so its stored value 66000 is what appears there.
  stats.at(2, 12, 10, Slot::vol_all) = 66000.0f;
  row += "*********";
  totals += "    66000";

  std::vector<std::string> lines = written_lines([&](Report& report) {
    write_twelve_column_table(report, "95A", types, "TOTAL VOLUME ON ALL LINKS", stats.block(Slot::vol_all), 2, 12,
                           true, 0);
  });
  const std::vector<std::string> expected = {
      " NORAX -- YEAR/ALT (95A) -- REPORT: TOTAL VOLUME ON ALL LINKS", "", "", heading, "", "", row, "", totals};
  EXPECT_EQ(expected, std::vector<std::string>(lines.begin() + k_header_lines, lines.end()));
  // 23 lead columns plus twelve 9-character columns make a 131-character heading.
  EXPECT_EQ(23u + 9u * 12u, heading.size());
}

// Two calls on one report give two pages, each opening with " \f".
TEST(TwelveColumnTest, EveryTableStartsANewPageAndTotalsAlwaysPrint) {
  TypeMaps types;
  // Area type 1 has no label, so its heading column is nine blanks.
  types.at_short_labels[2] = "   Total";
  // Both facility rows total 0.00 and are left out; the blank line and the totals line still
  // print.
  StatsBlock stats(3, 2);  // all zero: no facility-type row, the totals line still prints
  PageState state;
  std::vector<std::string> lines = written_lines([&](Report& report) {
    for (int n = 0; n < 2; ++n)
      write_twelve_column_table(report, "95A", types, "TOTAL DELAY DUE TO CONGESTION (VEH-HRS)",
                             stats.block(Slot::delay), 3, 2, false, 2);
    // Taken inside the callback, while the report is still open and before written_lines closes
    // it.
    state = report.state();
  });
  const std::vector<std::string> table = {
      " NORAX -- YEAR/ALT (95A) -- REPORT: TOTAL DELAY DUE TO CONGESTION (VEH-HRS)",
      "", "", blanks(23) + blanks(9) + "    Total", "", "",
      "", lead(" Totals") + "     0.00     0.00"};
  // Each page is its header plus the eight table lines, so the file has exactly twice that.
  const std::size_t page_lines = k_header_lines + table.size();
  ASSERT_EQ(2 * page_lines, lines.size());
  for (std::size_t n = 0; n < 2; ++n) {
    auto first = lines.begin() + static_cast<std::ptrdiff_t>(n * page_lines);
    EXPECT_EQ(" \f", *first) << "page " << n + 1;
    EXPECT_EQ(table, std::vector<std::string>(first + k_header_lines, first + static_cast<std::ptrdiff_t>(page_lines)))
        << "page " << n + 1;
  }
  // The table's own lines are not counted: the count stays at the increment.
  EXPECT_EQ(2, state.page_number);
  EXPECT_EQ(state.line_increment, state.line_count);
}

// The table of uses must list exactly these titles, slot numbers and formats, in this order.
TEST(TwelveColumnTest, UsesAreTheThirtyFiveTablesInOrder) {
  struct Use { const char* title; int slot; bool whole_numbers; };
  const Use k_expected[] = {
      {"TOTAL SYSTEM MILES", 11, false},
      {"TOTAL LANE MILES", 24, false},
      {"TOTAL DIRECTIONAL SYSTEM MILES", 12, false},
      {"AVERAGE LINK LENGTH USING SYSTEM MILES", 20, false},
      {"TOTAL VMT USING VOLUMES ON LINKS WITH CAPACITIES", 1, true},
      {"TOTAL VMT USING CAPACITY", 2, true},
      {"RATIO OF VOLUME OVER CAPACITY VMT", 8, false},
      {"TOTAL VHT USING VOLUMES ON LINKS WITH CAPACITIES", 5, true},
      {"TOTAL VHT USING CAPACITIES", 3, true},
      {"RATIO OF VOLUME OVER CAPACITY VHT", 9, false},
      {"TOTAL VOLUME ON ALL LINKS WITH CAPACITIES", 16, true},
      {"TOTAL CAPACITIES", 17, true},
      {"RATIO OF VOLUME OVER CAPACITY", 13, false},
      {"TOTAL VOLUME ON ALL LINKS", 22, true},
      {"VOLUME PERCENTAGES ON ALL LINKS", 21, false},
      {"AVERAGE TOTAL VOLUMES ON ALL LINKS", 18, true},
      {"ORIGINAL SPEEDS (MPH)", 36, false},
      {"CONGESTED SPEEDS (MPH)", 10, false},
      {"PERCENT CHANGE IN SPEED", 37, false},
      {"TOTAL VMT USING LINK VOLUMES (VELMAR.V54+)", 38, true},
      {"TOTAL VHT (FREE-FLOW TIME) USING LINK VOLUMES (VELMAR.V54+)", 39, true},
      {"TOTAL VHT (CONGESTED TIME) USING LINK VOLUMES (VELMAR.V54+)", 40, true},
      {"SPEEDS (FREE-FLOW TIME) USING LINK VOLUMES (VELMAR.V54+)", 42, false},
      {"SPEEDS (CONGESTED TIME) USING LINK VOLUMES (VELMAR.V54+)", 41, false},
      {"PERCENT CHANGE IN SPEED USING LINK VOLUMES (VELMAR.V54+)", 43, false},
      {"TOTAL ACCIDENT OCCURENCES", 25, false},
      {"TOTAL INJURY OCCURENCES", 26, false},
      {"TOTAL FATALITY OCCURENCES", 27, false},
      {"TOTAL EMISSIONS OF CARBON MONOXIDE (KILOGRAMS)", 28, true},
      {"TOTAL EMISSIONS OF HYDROCARBONS (KILOGRAMS)", 29, true},
      {"TOTAL EMISSIONS OF OXIDES OF NITROGEN (KILOGRAMS)", 30, true},
      {"TOTAL FUEL USE (GALS)", 33, true},
      {"TOTAL NEW LANE MILEAGE", 31, true},
      {"TOTAL CONSTRUCTION COST (X $1000)", 32, true},
      {"TOTAL DELAY DUE TO CONGESTION (VEH-HRS)", 7, false},
  };
  // A use added or removed anywhere fails here before the per-table checks.
  ASSERT_EQ(std::size(k_expected), k_twelve_column_uses.size());
  for (std::size_t n = 0; n < k_twelve_column_uses.size(); ++n) {
    const TwelveColumnUse& use = k_twelve_column_uses[n];
    EXPECT_EQ(k_expected[n].title, slot_title(use.slot, true)) << "table " << n + 1;
    // Every title must fit the title field the writer uses.
    EXPECT_LE(slot_title(use.slot, true).size(), static_cast<std::size_t>(k_title_width)) << "table " << n + 1;
    EXPECT_EQ(k_expected[n].slot, slot_number(use.slot)) << "table " << n + 1;
    EXPECT_EQ(k_expected[n].whole_numbers, use.whole_numbers) << "table " << n + 1;
    // Tables printed with decimals all use two places.
    if (!use.whole_numbers) {
      EXPECT_EQ(2, use.decimals) << "table " << n + 1;
    }
  }
}

}  // namespace
}  // namespace norax
