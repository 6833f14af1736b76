/*
 * Checks that read_rates fills each table of a Rates from the fixed-column lines of NXRATES.SYN,
 * and that write_rate_pages prints those tables into NORAX.OUT. The reader tests build CRLF files
 * in which every field holds a number made from its line and field. A value read from the wrong
 * table, field or column therefore shows up as a different number. Short files and a missing file
 * must give a file error naming the line and the table expected. The page tests fill one Rates by
 * hand, print it through a Report in a scratch directory, find each table by its heading and check
 * lines at fixed offsets from it.
 */
#include "input/rates.h"
#include "report/rate_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/report.h"
#include "base/run_exit.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using Lines = std::vector<std::string>;

using testing::file_error_of;

// The lines of a rates file: number k of line n holds the whole number 10n + k,
// right-aligned in its 6 columns, and column 7k holds a digit that must not be
// read.
std::vector<std::string> numbered_rates_lines(int count) {
  // For n = 3 and k = 2 the field is four spaces, "32" and the unread "9". With at most 75 lines
  // the largest number is 759, three digits, so the padding count never goes below 3.
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) {
    std::string line;
    for (int k = 1; k <= 9; ++k) {
      std::string number = std::to_string(10 * n + k);
      line += std::string(6 - number.size(), ' ') + number + "9";
    }
    lines.push_back(line);
  }
  return lines;
}

// Every line, the last one included, ends in CR LF; an empty vector gives an empty file.
std::string crlf_file(const std::vector<std::string>& lines) {
  std::string contents;
  for (const std::string& line : lines) contents += line + "\r\n";
  return contents;
}

TEST(RatesTest, LinesFillTheTablesInFileOrder) {
  testing::ScratchDir dir;
  // Seventy-five lines are exactly as many as the tables take, as the traced values below show.
  dir.write("NXRATES.SYN", crlf_file(numbered_rates_lines(75)));
  Rates rates = read_rates(dir.path());
  struct Case { const char* what; float value; float expected; };
  const Case k_cases[] = {
      {"accident FT 1", rates.accident[1], 11.0f},
      {"accident FT 9", rates.accident[9], 19.0f},
      {"injury FT 2", rates.injury[2], 22.0f},
      {"fatality FT 5", rates.fatality[5], 35.0f},
      {"cost per accident", rates.accident_costs[1], 41.0f},
      {"cost per fatality", rates.accident_costs[3], 43.0f},
      {"co speed 1", rates.co[1][1], 51.0f},
      {"co speed 10 FT 9", rates.co[10][9], 149.0f},
      {"hc speed 1", rates.hc[1][1], 151.0f},
      {"nox speed 10", rates.nox[10][1], 341.0f},
      {"fuel class 1", rates.fuel[1][1], 351.0f},
      {"fuel class 11", rates.fuel[11][1], 451.0f},
      {"construction code 1", rates.construction[1][1], 461.0f},
      {"construction code 0", rates.construction[10][1], 551.0f},
      {"users class 1", rates.users[1][1], 561.0f},
      {"users class 11", rates.users[11][1], 661.0f},
      {"maintenance lane 1", rates.maintenance[1][1], 671.0f},
      {"maintenance lane 9 FT 9", rates.maintenance[9][9], 759.0f},
  };
  for (const Case& c : k_cases) EXPECT_EQ(c.expected, c.value) << c.what;
}

TEST(RatesTest, FieldsAreSixColumnsAndColumnSevenIsNotRead) {
  testing::ScratchDir dir;
  std::vector<std::string> lines = numbered_rates_lines(75);
  // Line 1: "12" without a point, "1.25" at columns 8-13 after an unreadable
  // column 7, a blank field, then a signed value; the line ends early.
  lines[0] = "    12X  1.25X      X -2.5 ";
  // Line 4: only its first three numbers count; what follows is not a number.
  lines[3] = "  1000,  2000,300000, NOT A NUMBER";
  // The other 73 lines keep their numbered values, so the file is still long enough and only the
  // two edited lines change.
  dir.write("NXRATES.SYN", crlf_file(lines));

  Rates rates = read_rates(dir.path());
  // Fields here are columns 1-6, 8-13, 15-20 and 22-27; the X in columns 7, 14 and 21 is never
  // parsed, and the all-blank columns 15-20 read as 0.
  EXPECT_EQ(12.0f, rates.accident[1]);
  EXPECT_EQ(1.25f, rates.accident[2]);
  EXPECT_EQ(0.0f, rates.accident[3]);
  EXPECT_EQ(-2.5f, rates.accident[4]);
  EXPECT_EQ(0.0f, rates.accident[5]);  // the line ends: blank fields
  // The commas fall in the unread seventh column of each field, so 300000 fills all six columns of
  // field 3.
  EXPECT_EQ(1000.0f, rates.accident_costs[1]);
  EXPECT_EQ(2000.0f, rates.accident_costs[2]);
  EXPECT_EQ(300000.0f, rates.accident_costs[3]);
}

TEST(RatesTest, MissingFileIsAFileError) {
  testing::ScratchDir dir;
  // The message names the file alone, without the scratch directory it was looked for in.
  EXPECT_EQ("NXRATES.SYN: file not found", file_error_of([&] { read_rates(dir.path()); }));
}

TEST(RatesTest, ShortFileNamesTheMissingLine) {
  struct Case { int lines; const char* message; };
  const Case k_cases[] = {
      {0, "NXRATES.SYN: line 1: end of file; expected the accident rates"},
      {3, "NXRATES.SYN: line 4: end of file; expected the accident costs"},
      {54, "NXRATES.SYN: line 55: end of file; expected the construction costs of code 0"},
      {74, "NXRATES.SYN: line 75: end of file; expected the maintenance costs of lane class 9"},
  };
  for (const Case& c : k_cases) {
    // Each case gets its own directory, so no case reads a file written by an earlier one.
    testing::ScratchDir dir;
    dir.write("NXRATES.SYN", crlf_file(numbered_rates_lines(c.lines)));
    EXPECT_EQ(c.message, file_error_of([&] { read_rates(dir.path()); })) << c.lines << " lines";
  }
}

// ---- Rate pages ----

const std::string k_bar(1, '\xB3');

// Text starts at the given 1-based column: col(5, x) puts four spaces before x, as every box line
// below does.
std::string col(int column, const std::string& text) { return std::string(static_cast<std::size_t>(column - 1), ' ') + text; }

// Four spaces, a plus sign, a 10-column speed cell and nine 8-column FT cells, each cell closed by
// a plus sign: 4 + 1 + 11 + 81 = 97 columns, the width the box test checks.
const std::string k_border =
    col(5, "+----------+--------+--------+--------+--------+--------+--------+--------+--------+--------+");
const std::string k_speed_heading = col(5, k_bar + "  SPEED   " + k_bar + "  FT 1  " + k_bar + "  FT 2  " + k_bar +
                                               "  FT 3  " + k_bar + "  FT 4  " + k_bar + "  FT 5  " + k_bar +
                                               "  FT 6  " + k_bar + "  FT 7  " + k_bar + "  FT 8  " + k_bar +
                                               "  FT 9  " + k_bar);
// The spacer has no inner bars past the speed cell: 80 blank columns span all nine FT cells.
const std::string k_spacer = col(5, k_bar + std::string(10, ' ') + k_bar + std::string(80, ' ') + k_bar);

// Values that print exactly: FT 1 in 7 columns, the others in 8.
const FtRates k_row = {0.0f, 1.5f, 2.25f, 10.0f, 0.5f, 100.75f, -1.25f, 0.0f, 7.0f, 12345.5f};
// FT 1 takes 7 columns and each later value a space plus 8, so 12345.50 fills its field exactly.
// With a closing space the row spans the 80 columns between the second and last bars. Element 0 of
// k_row is not printed; the row starts at 1.50.
const std::string k_row_cells = "   1.50     2.25    10.00     0.50   100.75    -1.25     0.00     7.00 12345.50 " + k_bar;

struct PrintedRates {
  Rates rates;
  Lines lines;
};

PrintedRates print_rates() {
  PrintedRates printed;
  Rates& rates = printed.rates;
  // Every FT cell of the three rate rows starts at 90 + ft, so any FT the page shows but the test
  // did not set prints as 9x.000. The page shows FT 1, 2 and 5, and the untouched injury FT 2 and
  // fatality FT 1 and 5 come out as 92, 91 and 95.
  for (FtRates* row : {&rates.accident, &rates.injury, &rates.fatality})
    for (int ft = 1; ft <= 9; ++ft) (*row)[static_cast<std::size_t>(ft)] = 90.0f + static_cast<float>(ft);
  rates.accident[1] = 1.5f;
  rates.accident[2] = 0.25f;
  rates.accident[5] = 12.125f;
  rates.injury[1] = 100.0f;
  rates.injury[5] = 0.0625f;  // rounds to 0.063 (ties away from zero)
  rates.fatality[2] = 0.004f;
  rates.co[1] = k_row;
  rates.co[10] = k_row;
  rates.hc[1] = k_row;
  rates.nox[1] = k_row;
  rates.fuel[1] = k_row;
  rates.fuel[11] = k_row;
  // Codes 1-9 print their own number in every FT cell; index 10, code 0, gets 555, which the cost
  // table must never show.
  for (int code = 1; code <= 9; ++code)
    rates.construction[static_cast<std::size_t>(code)].fill(static_cast<float>(code));
  rates.construction[10].fill(555.0f);

  testing::ScratchDir dir;
  Report report;
  // The pages go through a Report into the scratch directory, and NORAX.OUT is read back only
  // after close.
  report.create(dir.path());
  write_rate_pages(report, rates);
  report.close();
  printed.lines = testing::crlf_lines(dir.read("NORAX.OUT"));
  return printed;
}

// Returns the position of the first line equal to `line`; when none matches it records a failure
// and returns lines.size().
std::size_t index_of(const Lines& lines, const std::string& line) {
  auto it = std::find(lines.begin(), lines.end(), line);
  EXPECT_NE(lines.end(), it) << "missing line \"" << line << '"';
  return static_cast<std::size_t>(it - lines.begin());
}

TEST(RatePagesTest, AccidentRatesOfFreewaysArterialsAndLocals) {
  Lines lines = print_rates().lines;
  const std::string tail = " PER MILLION VEHICLE MILES";
  // Rates print 6 columns wide with three decimals: 1.5 becomes " 1.500", 12.125 fills all six,
  // and 100.0 would need seven, so its field is filled with asterisks.
  Lines expected = {"", "", "",
                    col(6, "THE FOLLOWING RATES ARE USED IN THE VARIOUS CALCULATIONS:"), "",
                    col(6, "ACCIDENT RATES: FREEWAYS  -  1.500" + tail),
                    col(22, "ARTERIALS -  0.250" + tail),
                    col(22, "LOCALS    - 12.125" + tail), "",
                    col(6, "INJURY RATES  : FREEWAYS  - ******" + tail),  // 100.000 is too wide
                    col(22, "ARTERIALS - 92.000" + tail),
                    col(22, "LOCALS    -  0.063" + tail), "",
                    col(6, "FATALITY RATES: FREEWAYS  - 91.000" + tail),
                    col(22, "ARTERIALS -  0.004" + tail),
                    col(22, "LOCALS    - 95.000" + tail)};
  ASSERT_GE(lines.size(), expected.size());
  // Only the first expected.size() lines are compared, once the output is known to have at least
  // that many.
  EXPECT_EQ(expected, Lines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(expected.size())));
  // The next line starts the emission page with the banner.
  EXPECT_EQ('\f', lines[expected.size()].front());
}

TEST(RatePagesTest, EmissionTables) {
  Lines lines = print_rates().lines;
  // Positions below are offsets from the CO heading; the page banner begins with a form feed 8
  // lines above it.
  const std::size_t co = index_of(lines, col(6, "CARBON MONOXIDE EMISSIONS (GRAMS PER VEHICLE MILE)"));
  ASSERT_GE(co, 8u);
  EXPECT_EQ(0u, lines[co - 8].find("\f  ***    ****"));
  EXPECT_EQ("", lines[co - 1]);
  EXPECT_EQ(k_border, lines[co + 1]);
  EXPECT_EQ(k_speed_heading, lines[co + 2]);
  EXPECT_EQ(k_border, lines[co + 3]);
  // Rows co + 4 to co + 13 are the ten speed classes. co[1] and co[10] hold k_row and co[2] was
  // left zero, so its row shows nine 0.00 cells.
  EXPECT_EQ(col(5, k_bar + "  LT 20   " + k_bar + k_row_cells), lines[co + 4]);
  EXPECT_EQ(col(5, k_bar + " 20 - 25  " + k_bar + "   0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00 " + k_bar),
            lines[co + 5]);
  EXPECT_EQ(col(5, k_bar + "  GE 60   " + k_bar + k_row_cells), lines[co + 13]);
  EXPECT_EQ(k_border, lines[co + 14]);
  EXPECT_EQ(Lines({"", ""}), Lines(lines.begin() + static_cast<std::ptrdiff_t>(co + 15), lines.begin() + static_cast<std::ptrdiff_t>(co + 17)));

  // Two blank lines separate CO from HC, so the HC heading is at co + 17 with the same layout, and
  // three blank lines follow the HC box.
  const std::size_t hc = co + 17;
  EXPECT_EQ(col(6, "HYDROCARBON EMISSIONS (GRAMS PER VEHICLE MILES)"), lines[hc]);
  EXPECT_EQ(k_speed_heading, lines[hc + 2]);
  EXPECT_EQ(col(5, k_bar + "  LT 20   " + k_bar + k_row_cells), lines[hc + 4]);
  EXPECT_EQ(k_border, lines[hc + 14]);
  EXPECT_EQ(Lines({"", "", ""}), Lines(lines.begin() + static_cast<std::ptrdiff_t>(hc + 15), lines.begin() + static_cast<std::ptrdiff_t>(hc + 18)));

  // The nitrogen-oxide table has a spacer line after its heading.
  const std::size_t nox = hc + 18;
  EXPECT_EQ(col(6, "OXIDES OF NITROGEN EMISSIONS (GRAMS PER VEHICLE MILE)"), lines[nox]);
  EXPECT_EQ(k_border, lines[nox + 1]);
  EXPECT_EQ(k_speed_heading, lines[nox + 2]);
  EXPECT_EQ(k_border, lines[nox + 3]);
  EXPECT_EQ(k_spacer, lines[nox + 4]);
  // The spacer moves every NOx row down one: speed class 1 at nox + 5 and GE 60 at nox + 14, whose
  // label alone is checked.
  EXPECT_EQ(col(5, k_bar + "  LT 20   " + k_bar + k_row_cells), lines[nox + 5]);
  EXPECT_EQ(0u, lines[nox + 14].find(col(5, k_bar + "  GE 60   " + k_bar)));
  EXPECT_EQ(k_border, lines[nox + 15]);
  // The fuel page follows at once.
  EXPECT_EQ('\f', lines[nox + 16].front());
}

TEST(RatePagesTest, BoxLinesPutTheBarsInColumns5_16And97) {
  Lines lines = print_rates().lines;
  const std::size_t co = index_of(lines, col(6, "CARBON MONOXIDE EMISSIONS (GRAMS PER VEHICLE MILE)"));
  // The CO heading, the first speed row and the last speed row must each be 97 columns, with bars
  // at 0-based positions 4, 15 and 96.
  for (std::size_t i : {co + 2, co + 4, co + 13}) {
    const std::string& line = lines[i];
    ASSERT_EQ(97u, line.size()) << "line " << i + 1;
    EXPECT_EQ(std::string(4, ' '), line.substr(0, 4));
    EXPECT_EQ('\xB3', line[4]) << line;
    EXPECT_EQ('\xB3', line[15]) << line;
    EXPECT_EQ('\xB3', line[96]) << line;
  }
  EXPECT_EQ(97u, k_border.size());
  EXPECT_EQ(97u, k_spacer.size());
}

TEST(RatePagesTest, FuelTableCodeDefinitionsAndConstructionCost) {
  Lines lines = print_rates().lines;
  // The fuel box has a blank line between heading and box, which CO lacks, and eleven speed rows:
  // fuel[1] at fuel + 5 and fuel[11], GE 65, at fuel + 15.
  const std::size_t fuel = index_of(lines, col(6, "FUEL USE (GALLONS PER MILE)"));
  ASSERT_GE(fuel, 8u);
  EXPECT_EQ(0u, lines[fuel - 8].find("\f  ***    ****"));
  EXPECT_EQ("", lines[fuel + 1]);
  EXPECT_EQ(k_border, lines[fuel + 2]);
  EXPECT_EQ(k_speed_heading, lines[fuel + 3]);
  EXPECT_EQ(k_border, lines[fuel + 4]);
  EXPECT_EQ(col(5, k_bar + "  LT 20   " + k_bar + k_row_cells), lines[fuel + 5]);
  EXPECT_EQ(0u, lines[fuel + 14].find(col(5, k_bar + " 60 - 65  " + k_bar)));
  EXPECT_EQ(col(5, k_bar + "  GE 65   " + k_bar + k_row_cells), lines[fuel + 15]);
  EXPECT_EQ(k_border, lines[fuel + 16]);
  EXPECT_EQ("", lines[fuel + 17]);
  EXPECT_EQ(col(6, "NORAX USES CONSTRUCTION CODES TO CALCULATE NEW AND IMPROVED"), lines[fuel + 18]);

  const std::size_t cost = index_of(lines, col(5, "CONSTRUCTION COST : THOUSAND DOLLARS PER MILE"));
  // The last code definition, code 0, stands four lines above the cost heading, followed by three
  // blank lines.
  EXPECT_EQ(col(12, "0  -  NO NEW CONSTRUCTION"), lines[cost - 4]);
  EXPECT_EQ(Lines({"", "", ""}), Lines(lines.begin() + static_cast<std::ptrdiff_t>(cost - 3), lines.begin() + static_cast<std::ptrdiff_t>(cost)));
  std::string ft_cells;
  std::string blank_cells;
  for (int ft = 1; ft <= 9; ++ft) {
    ft_cells += "  FT " + std::to_string(ft) + "  " + k_bar;
    blank_cells += std::string(8, ' ') + k_bar;
  }
  // The cost box keeps the speed box's widths: a blank first cell above CODE, then nine FT
  // headings above blank cells.
  Lines expected = {col(5, "CONSTRUCTION COST : THOUSAND DOLLARS PER MILE"), "",
                    k_border,
                    col(5, k_bar + std::string(10, ' ') + k_bar + ft_cells),
                    col(5, k_bar + "   CODE   " + k_bar + blank_cells),
                    k_border,
                    k_spacer};
  for (int code = 1; code <= 9; ++code) {
    // Code 3 prints as three spaces, 3.00 and a space in FT 1 and as four spaces, 3.00 and a space
    // in each later FT, matching the 7- and 8-column fields of the emission rows.
    std::string value = std::to_string(code) + ".00";
    std::string cells = "   " + value + " ";
    for (int ft = 2; ft <= 9; ++ft) cells += "    " + value + " ";
    expected.push_back(col(5, k_bar + "    " + std::to_string(code) + "     " + k_bar + cells + k_bar));
  }
  // No row for code 0: the closing border ends the pages.
  expected.push_back(k_border);
  // Comparing through lines.end() also proves that nothing is printed after the closing border.
  EXPECT_EQ(expected, Lines(lines.begin() + static_cast<std::ptrdiff_t>(cost), lines.end()));
}

}  // namespace
}  // namespace norax
