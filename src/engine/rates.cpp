/*
 * Reads the rate file NXRATES.SYN into a Rates block and prints the three rate pages from it.
 * readRates walks the file one line at a time in a fixed order, checking each line with
 * expect_next and splitting it into 6-column numbers at a 7-column stride. Every table is 1-based,
 * so index 0 is never filled from the file. printRatePages then writes the accident, injury and
 * fatality rates, the emission page, and the fuel page with the construction table, drawing each
 * class table as a box 93 characters wide from column 5.
 */
#include "engine/rates.h"

#include <string>
#include <string_view>

#include "engine/front_pages.h"
#include "input/text_file.h"
#include "report/fields.h"
#include "run/report.h"

namespace norax {
namespace {

// The line count that the static_assert in readRates checks the table sizes against.
constexpr int k_rates_lines = 75;
constexpr int k_field_columns = 6;
constexpr int k_field_stride = k_field_columns + 1;  // the 7th column is not read
constexpr int k_accident_cost_fields = 3;

// The box character of the rate tables (vertical line of code page 437).
constexpr char k_bar = '\xB3';

// `openRates`: NXRATES.SYN in `dir`; a file-layer error when it is missing.
TextFile openRates(const std::filesystem::path& dir) {
  return TextFile::open(dir / k_rates_file_name, k_rates_file_name);
}

// Number k (1-based) of the current line: columns 7k-6 to 7k-1.
float rate_field(const TextFile& file, int k) {
  // Field k starts at column 7k-6: k = 1 reads columns 1..6 and k = 2 reads columns 8..13,
  // skipping separator column 7.
  int first = k_field_stride * k - k_field_columns;
  return file.real_field(first, first + k_field_columns - 1);
}

FtRates read_ft_line(TextFile& file, const std::string& what) {
  // Advances to the next line, with `what` describing the expected line, then reads FT
  // 1..k_rate_ft from it; element 0 stays 0 from the value-initialisation.
  file.expect_next(what);
  FtRates row{};
  for (int ft = 1; ft <= k_rate_ft; ++ft) row[static_cast<std::size_t>(ft)] = rate_field(file, ft);
  return row;
}

template <std::size_t N>
void read_class_lines(TextFile& file, std::array<FtRates, N>& table, std::string_view what,
                      std::string_view class_name) {
  // Index 0 of a class table has no line, so an N-element table takes N - 1 lines, each described
  // like "the fuel rates of fuel class 3".
  for (std::size_t index = 1; index < N; ++index)
    table[index] = read_ft_line(file, std::string(what) + " of " + std::string(class_name) + " " + std::to_string(index));
}

// ---- Rate pages ----

std::string at_column(int column, std::string_view text) {
  // Columns are 1-based: at_column(6, text) puts five blanks before the text.
  std::string line(static_cast<std::size_t>(column - 1), ' ');
  line += text;
  return line;
}

// Box lines run from column 5 to column 97.
constexpr int k_box_column = 5;

std::string box_line(std::string_view text) { return at_column(k_box_column, text); }

std::string border_line() {
  // 11 characters for the label column, 9 for each of the nine FT columns and the closing corner
  // give 11 + 81 + 1 = 93, so a border started at column 5 ends at column 97.
  std::string line = "+----------";
  for (int ft = 1; ft <= k_rate_ft; ++ft) line += "+--------";
  line += "+";
  return box_line(line);
}

// The nine "  FT k  |" cells.
std::string ft_heading_cells() {
  std::string cells;
  for (int ft = 1; ft <= k_rate_ft; ++ft) cells += "  FT " + std::to_string(ft) + "  " + k_bar;
  return cells;
}

// A line with bars at columns 5, 16 and 97 and blanks between.
std::string spacer_line() {
  // 1 + 10 + 1 + 80 + 1 = 93 characters, the width of the border.
  return box_line(std::string(1, k_bar) + std::string(10, ' ') + k_bar + std::string(80, ' ') + k_bar);
}

// The nine values after the 12-character row label: FT 1 in 7 columns, FT 2 to
// FT 9 in 8, each followed by a blank, then the closing bar.
std::string value_cells(const FtRates& row) {
  // 8 characters for FT 1 and 9 for each other FT make 80, and the bar brings it to the 81 of the
  // nine heading cells, so values sit under their headings.
  std::string cells = fixed_field(row[1], 7, 2) + " ";
  for (int ft = 2; ft <= k_rate_ft; ++ft) cells += fixed_field(row[static_cast<std::size_t>(ft)], 8, 2) + " ";
  cells += k_bar;
  return cells;
}

constexpr std::string_view k_speed_labels[k_speed_classes] = {
    "  LT 20 ", " 20 - 25", " 25 - 30", " 30 - 35", " 35 - 40",
    " 40 - 45", " 45 - 50", " 50 - 55", " 55 - 60", "  GE 60 ",
};
constexpr std::string_view k_fuel_labels[k_fuel_classes] = {
    "  LT 20 ", " 20 - 25", " 25 - 30", " 30 - 35", " 35 - 40", " 40 - 45",
    " 45 - 50", " 50 - 55", " 55 - 60", " 60 - 65", "  GE 65 ",
};

// A class table of the emission and fuel pages, from its first border to its
// closing border. `spacer` adds the empty box line after the heading.
template <std::size_t N, std::size_t L>
void write_class_box(Report& report, const std::array<FtRates, N>& table, const std::string_view (&labels)[L],
                     bool spacer) {
  // Table index 0 is unused, so row i takes label i - 1 and the table has one element more than
  // the labels.
  static_assert(N == L + 1);
  report.line(border_line());
  report.line(box_line(std::string(1, k_bar) + "  SPEED   " + k_bar + ft_heading_cells()));
  report.line(border_line());
  if (spacer) report.line(spacer_line());
  for (std::size_t index = 1; index < N; ++index)
    report.line(box_line(std::string(1, k_bar) + std::string(labels[index - 1]) + "  " + k_bar + value_cells(table[index])));
  report.line(border_line());
}

void write_rate_group(Report& report, std::string_view heading, const FtRates& rates) {
  const std::string tail = " PER MILLION VEHICLE MILES";
  // The 16-character heading starting at column 6 puts FREEWAYS at column 22, where the ARTERIALS
  // and LOCALS lines start, so the three align; only FT 1, 2 and 5 of the nine rates are printed.
  report.line(at_column(6, std::string(heading) + "FREEWAYS  - " + fixed_field(rates[1], 6, 3) + tail));
  report.line(at_column(22, "ARTERIALS - " + fixed_field(rates[2], 6, 3) + tail));
  report.line(at_column(22, "LOCALS    - " + fixed_field(rates[5], 6, 3) + tail));
}

void write_accident_rates(Report& report, const Rates& rates) {
  for (int i = 0; i < 3; ++i) report.line("");
  report.line(at_column(6, "THE FOLLOWING RATES ARE USED IN THE VARIOUS CALCULATIONS:"));
  report.line("");
  write_rate_group(report, "ACCIDENT RATES: ", rates.accident);
  report.line("");
  write_rate_group(report, "INJURY RATES  : ", rates.injury);
  report.line("");
  write_rate_group(report, "FATALITY RATES: ", rates.fatality);
}

void write_emission_page(Report& report, const Rates& rates) {
  writeAssumptionsBanner(report);
  report.line(at_column(6, "CARBON MONOXIDE EMISSIONS (GRAMS PER VEHICLE MILE)"));
  write_class_box(report, rates.co, k_speed_labels, false);
  for (int i = 0; i < 2; ++i) report.line("");
  report.line(at_column(6, "HYDROCARBON EMISSIONS (GRAMS PER VEHICLE MILES)"));
  write_class_box(report, rates.hc, k_speed_labels, false);
  for (int i = 0; i < 3; ++i) report.line("");
  report.line(at_column(6, "OXIDES OF NITROGEN EMISSIONS (GRAMS PER VEHICLE MILE)"));
  write_class_box(report, rates.nox, k_speed_labels, true);
}

// Codes 1..9 only: row 10 (code 0, no new construction) costs nothing to show.
void write_construction_table(Report& report, const Rates& rates) {
  report.line(at_column(k_box_column, "CONSTRUCTION COST : THOUSAND DOLLARS PER MILE"));
  report.line("");
  report.line(border_line());
  report.line(box_line(std::string(1, k_bar) + std::string(10, ' ') + k_bar + ft_heading_cells()));
  std::string code_heading = std::string(1, k_bar) + "   CODE   " + k_bar;
  // The second heading line repeats empty 8-column cells so the CODE label sits in a box as wide
  // as the FT headings.
  for (int ft = 1; ft <= k_rate_ft; ++ft) code_heading += std::string(8, ' ') + k_bar;
  report.line(box_line(code_heading));
  report.line(border_line());
  report.line(spacer_line());
  // Four blanks, the one-digit code and five blanks make the 10-character label cell, the same
  // width as a speed label plus its two blanks in the class boxes.
  for (int code = 1; code <= 9; ++code)
    report.line(box_line(std::string(1, k_bar) + "    " + int_field(code, 1) + "     " + k_bar +
                         value_cells(rates.construction[static_cast<std::size_t>(code)])));
  report.line(border_line());
}

void write_fuel_page(Report& report, const Rates& rates) {
  writeAssumptionsBanner(report);
  report.line(at_column(6, "FUEL USE (GALLONS PER MILE)"));
  report.line("");
  write_class_box(report, rates.fuel, k_fuel_labels, false);
  writeCodeDefinitions(report);
  write_construction_table(report, rates);
}

}  // namespace

Rates readRates(const std::filesystem::path& dir) {
  // Each read below takes the next line, so the order of these calls is the file layout; moving or
  // dropping one shifts every later table.
  TextFile file = openRates(dir);
  Rates rates;
  rates.accident = read_ft_line(file, "the accident rates");
  rates.injury = read_ft_line(file, "the injury rates");
  rates.fatality = read_ft_line(file, "the fatality rates");
  // Only the first three numbers of the cost line are read.
  file.expect_next("the accident costs");
  for (int k = 1; k <= k_accident_cost_fields; ++k) rates.accident_costs[static_cast<std::size_t>(k)] = rate_field(file, k);
  read_class_lines(file, rates.co, "the carbon monoxide rates", "speed class");
  read_class_lines(file, rates.hc, "the hydrocarbon rates", "speed class");
  read_class_lines(file, rates.nox, "the nitrogen oxide rates", "speed class");
  read_class_lines(file, rates.fuel, "the fuel rates", "fuel class");
  for (int code = 1; code <= k_cost_rows; ++code)
    rates.construction[static_cast<std::size_t>(code)] =
        read_ft_line(file, "the construction costs of code " + std::to_string(code % k_cost_rows));
  read_class_lines(file, rates.users, "the users costs", "fuel class");
  read_class_lines(file, rates.maintenance, "the maintenance costs", "lane class");
  // Three rate lines, the cost line, three speed-class tables, two fuel-class tables, the cost
  // rows and the lane-class rows must add up to the file's 75 lines, so changing a class count
  // without the file layout fails to compile.
  static_assert(3 + 1 + 3 * k_speed_classes + 2 * k_fuel_classes + k_cost_rows + k_rate_lane_classes == k_rates_lines);
  return rates;
}

void printRatePages(Report& report, const Rates& rates) {
  // The accident rates open with three blank lines and no banner, while the emission and fuel
  // pages each begin with writeAssumptionsBanner.
  write_accident_rates(report, rates);
  write_emission_page(report, rates);
  write_fuel_page(report, rates);
}

}  // namespace norax
