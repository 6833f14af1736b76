/*
 * Tests the fixed front pages and the construction-code text. report_lines runs a writer lambda
 * against a Report in a scratch directory and returns NORAX.OUT split at CRLF.
 * expected_front_pages rebuilds the title, description and assumptions pages line by line, with
 * col placing text at a 1-based column. Any change in spacing, page breaks or wording therefore
 * fails at a reported line. Validation and analysis runs differ only in the run-type line.
 */
#include "report/front_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/report.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using Lines = std::vector<std::string>;

// The lines of NORAX.OUT after `write` has filled it.
template <typename Write>
Lines report_lines(Write write) {
  testing::ScratchDir dir;
  Report report;
  report.create(dir.path());
  write(report);
  report.close();
  return testing::crlf_lines(dir.read("NORAX.OUT"));
}

// Places the text after column-1 blanks; col(7, x) puts x after 6 blanks. Nothing is added after
// the text, so the expected lines end where their text ends.
std::string col(int column, const std::string& text) { return std::string(static_cast<std::size_t>(column - 1), ' ') + text; }

// Appends the lines in order; add_empty appends the given count of empty lines.
void add(Lines& lines, std::initializer_list<std::string> more) { lines.insert(lines.end(), more); }
void add_empty(Lines& lines, int count) { lines.insert(lines.end(), static_cast<std::size_t>(count), ""); }

Lines expected_front_pages(const std::string& run_type) {
  Lines lines;
  // Title page.
  add(lines, {"\f"});
  add_empty(lines, 12);
  add(lines, {
      "           **      **   ******   *********      **     **      **",
      "           ***     **  **    **  **      **    ****     **    ** ",
      "           ****    ** **      ** **      **   **  **     **  **  ",
      "           ** **   ** **      ** *********   **    **     ****   ",
      "           **  **  ** **      ** **  **     **********    ****   ",
      "           **   ** ** **      ** **   **    **      **   **  **  ",
      "           **    ****  **    **  **    **   **      **  **    ** ",
      "           **     ***   ******   **     **  **      ** **      **",
  });
  // Description page.
  add(lines, {
      "\f ****   *****   ****   ****  ****   *****  ****   *****  *****   ***   *   *",
      " *   *  *      *      *      *   *    *    *   *    *      *    *  *  **  *",
      " *   *  ****    ***   *      ****     *    ****     *      *    *  *  * * *",
      " *   *  *          *  *      *  *     *    *        *      *    *  *  *  **",
      " ****   *****  ****    ****  *   *  *****  *        *    *****   ***   *   *",
  });
  // Three empty lines separate the banner from the module line and the text set at column 7.
  add_empty(lines, 3);
  add(lines, {col(2, "NORAX MODULE (K7410263.DRIVER.SETUP.SRCL(NORAX))"), ""});
  for (const char* text : {"A GENERAL PURPOSE NORAX PROGRAM DESIGNED",
                           "TO PROVIDE THE TRANSPORTATION PLANNER WITH A TOOL TO",
                           "EVALUATE A HIGHWAY ASSIGNMENT.  THE PROGRAM OPERATES",
                           "IN TWO MODES.  ONE MODE ALLOWS THE USER TO PRINT A",
                           "VARIETY OF REPORTS DESIGNED TO ASSIST IN THE",
                           "TASK OF MODEL VALIDATION.  THIS MODE IS REFERRED",
                           "TO INTERNALLY AS VALIDATION AND IS SET BY THE",
                           "USER WITH A STATEMENT - \"VALIDATE=T\"",
                           "THE OTHER MODE IS AS AN ASSIGNMENT ANALYSIS TOOL.",
                           "THIS MODE IS GENERALLY USED FOR ASSIGNMENTS TO FUTURE",
                           "YEAR NETWORKS.  THIS MODE IS SET BY THE USER WITH A",
                           "STATEMENT \"ANALYSIS=T\"."})
    lines.push_back(col(7, text));
  // The date is passed with a trailing blank, so "06MAR07" is followed by two blanks; the time
  // line also keeps a trailing blank after "(HH.MM.SS)".
  add(lines, {"",
              col(2, "INPUT DATA FOR THIS RUN:"), "",
              col(7, "USES VAVUZI FILE AS DATA SOURCE"),
              col(7, "RATES=1979 UROAD AND CUTS RATES"), "",
              col(2, "OUTPUT DATA SETS FOR THIS RUN:"), "",
              col(7, "PRINTOUT ONLY"), "",
              col(2, "DATE AND TIME OF THIS RUN:"), "",
              col(7, "06MAR07  (DDMMMYY)  09:04:05 (HH.MM.SS) "), "",
              col(2, "TYPE OF RUN:"), "",
              col(7, run_type)});
  // Assumptions page.
  add(lines, {
      "\f  ***    ****   ****  *   *  *   *  ****   *****  *****   ***   *  *   ****",
      " *   *  *      *      *   *  ** **  *   *    *      *    *   *  **  *  *",
      " *****   ***    ***   *   *  * * *  ****     *      *    *   *  ** *   ***",
      " *   *      *      *  *   *  *   *  *        *      *    *   *  * **      *",
      " *   *  ****   ****    ***   *   *  *        *    *****   ***   *  *  ****",
  });
  // The assumptions page repeats the description page's layout: banner, three empty lines,
  // headings at column 2, items at column 7.
  add_empty(lines, 3);
  add(lines, {col(2, "FACILITY AND AREA TYPES AS DEFINED IN THE ZARN MODULE:"), "",
              col(7, "FACILITY TYPE 1 - FREEWAYS"),
              col(7, "FACILITY TYPE 2 - EXPRESSWAYS AND DIVIDED ARTERIALS"),
              col(7, "FACILITY TYPE 3 - UNDIVIDED ARTERIALS"),
              col(7, "FACILITY TYPE 4 - COLLECTORS"),
              col(7, "FACILITY TYPE 5 - LOCALS (CENTROID CONNECTORS) - NOT INCLUDED"),
              col(7, "FACILITY TYPE 6 - ONE WAYS"),
              col(7, "FACILITY TYPE 8 - HOV LINKS"),
              col(7, "FACILITY TYPE 9 - TOLL RAMPS"), "",
              col(7, "AREA TYPE 1 - CBD"),
              col(7, "AREA TYPE 2 - FRINGE"),
              col(7, "AREA TYPE 3 - RESIDENTIAL"),
              col(7, "AREA TYPE 4 - OBD"),
              col(7, "AREA TYPE 5 - RURAL"), "",
              col(2, "LANE VALUES REPORTED ARE TRUE LANE VALUES.")});
  return lines;
}

// The sizes are asserted first so the loop can index both vectors, and each mismatch reports its
// 1-based line.
TEST(FrontPagesTest, ValidationRunWritesTheThreePages) {
  Lines lines = report_lines([](Report& report) { write_front_pages(report, "06MAR07 ", "09:04:05", false); });
  Lines expected = expected_front_pages("VALIDATE");
  ASSERT_EQ(expected.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(expected[i], lines[i]) << "line " << i + 1;
}

TEST(FrontPagesTest, AnalysisRunDiffersOnlyInTheRunType) {
  Lines lines = report_lines([](Report& report) { write_front_pages(report, "06MAR07 ", "09:04:05", true); });
  EXPECT_EQ(expected_front_pages("ANALYSIS"), lines);
}

TEST(FrontPagesTest, BlockLettersSpellNoraxFromColumn12) {
  Lines lines = report_lines([](Report& report) { write_front_pages(report, "06MAR07 ", "09:04:05", false); });
  ASSERT_GE(lines.size(), 21u);
  // Each letter is 10 columns wide with one blank column between letters.
  for (std::size_t row = 13; row < 21; ++row) {
    ASSERT_EQ(65u, lines[row].size()) << "row " << row;
    EXPECT_EQ(std::string(11, ' '), lines[row].substr(0, 11)) << "row " << row;
    // Letters fill indexes 11-20, 22-31, 33-42, 44-53 and 55-64, so the blanks fall at 21, 32, 43
    // and 54 and each row is 65 characters long.
    for (std::size_t gap : {21u, 32u, 43u, 54u}) EXPECT_EQ(' ', lines[row][gap]) << "row " << row << " gap " << gap;
  }
}

// The code definitions start with one empty line and end with three, with no form feed, so they
// continue the current page.
TEST(FrontPagesTest, CodeDefinitions) {
  Lines lines = report_lines([](Report& report) { write_code_definitions(report); });
  Lines expected = {"",
                    col(6, "NORAX USES CONSTRUCTION CODES TO CALCULATE NEW AND IMPROVED"),
                    col(6, "LANE MILES AND CONSTRUCTION COSTS. THE CODE DEFINITIONS ARE:"),
                    "",
                    col(11, "CODE"),
                    col(12, "1  -  ADD 2 LANES, FT REMAINS SAME (ONE WAY - ADD 1 LANE)"),
                    col(12, "2  -  ADD 4 LANES, FT REMAINS SAME (ONE WAY - ADD 2 LANES)"),
                    col(12, "3  -  ADD 6 LANES, FT REMAINS SAME (ONE WAY - ADD 3 LANES)"),
                    col(12, "4  -  ADD 2 LANES, UPGRADE FT BY 1"),
                    col(12, "5  -  ADD 2 LANES, UPGRADE FT BY 2"),
                    col(12, "6  -  ADD 4 LANES, UPGRADE FT BY 1"),
                    col(12, "7  -  NEW CONSTRUCTION - 2 LANES (ONE WAY - 1 LANE)"),
                    col(12, "8  -  NEW CONSTRUCTION - 4 LANES (ONE WAY - 2 LANES)"),
                    col(12, "9  -  NEW CONSTRUCTION - 6 LANES (ONE WAY - 3 LANES)"),
                    col(12, "0  -  NO NEW CONSTRUCTION"),
                    "", "", ""};
  EXPECT_EQ(expected, lines);
}

}  // namespace
}  // namespace norax
