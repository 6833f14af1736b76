/*
 * Writes the rate pages from a Rates value. The accident, injury and fatality rates continue the
 * assumptions page, and then the emission page and the fuel page each start with the assumptions
 * banner. The emission and fuel tables share write_class_box. Every box line uses the same
 * 93-column layout of border, heading, spacer and value lines, so the bars line up at columns 5,
 * 16 and 97.
 */
#include "report/rate_pages.h"

#include <string>
#include <string_view>

#include "base/fields.h"
#include "base/report.h"
#include "report/front_pages.h"

namespace norax {
namespace {

// The box character of the rate tables (vertical line of code page 437).
constexpr char k_bar = '\xB3';


std::string at_column(int column, std::string_view text) {
  std::string line(static_cast<std::size_t>(column - 1), ' ');
  line += text;
  return line;
}

// Box lines run from column 5 to column 97.
constexpr int k_box_column = 5;

std::string box_line(std::string_view text) { return at_column(k_box_column, text); }

// 11 characters for the label column, plus 9 × 9 for the facility-type columns, plus the closing +
// gives 93 columns, columns 5 to 97.
std::string border_line() {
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
  // 1 + 10 + 1 + 80 + 1 = 93 columns, the same width as border_line.
  return box_line(std::string(1, k_bar) + std::string(10, ' ') + k_bar + std::string(80, ' ') + k_bar);
}

// The nine values after the 12-character row label: FT 1 in 7 columns, FT 2 to
// FT 9 in 8, each followed by a blank, then the closing bar.
std::string value_cells(const FtRates& row) {
  // Widths add to 8 + 8 × 9 = 80, so with the bar the cells fill the same 81 columns as
  // ft_heading_cells after the 12-character label.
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
  // The tables are indexed from 1 with index 0 unused, so entry index pairs with label index - 1.
  // The assert rejects a label list whose length does not match the table.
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
  // Only facility types 1, 2 and 5 are printed, as freeways, arterials and locals, each rate in a
  // 6-column field with 3 decimals.
  report.line(at_column(6, std::string(heading) + "FREEWAYS  - " + fixed_field(rates[1], 6, 3) + tail));
  report.line(at_column(22, "ARTERIALS - " + fixed_field(rates[2], 6, 3) + tail));
  report.line(at_column(22, "LOCALS    - " + fixed_field(rates[5], 6, 3) + tail));
}

void write_accident_rates(Report& report, const Rates& rates) {
  // Starts with three blank lines and no form feed, so the rates follow the assumptions page text
  // on the same page.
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
  write_assumptions_banner(report);
  report.line(at_column(6, "CARBON MONOXIDE EMISSIONS (GRAMS PER VEHICLE MILE)"));
  write_class_box(report, rates.co, k_speed_labels, false);
  // Two blank lines separate the first two boxes and three separate the last; only the nitrogen
  // oxides box has a spacer line under its heading.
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
  // A second heading line puts CODE in the label column over empty cells, completing the box
  // heading before the border.
  std::string code_heading = std::string(1, k_bar) + "   CODE   " + k_bar;
  for (int ft = 1; ft <= k_rate_ft; ++ft) code_heading += std::string(8, ' ') + k_bar;
  report.line(box_line(code_heading));
  report.line(border_line());
  report.line(spacer_line());
  for (int code = 1; code <= 9; ++code)
    report.line(box_line(std::string(1, k_bar) + "    " + int_field(code, 1) + "     " + k_bar +
                         value_cells(rates.construction[static_cast<std::size_t>(code)])));
  report.line(border_line());
}

void write_fuel_page(Report& report, const Rates& rates) {
  write_assumptions_banner(report);
  report.line(at_column(6, "FUEL USE (GALLONS PER MILE)"));
  report.line("");
  write_class_box(report, rates.fuel, k_fuel_labels, false);
  write_code_definitions(report);
  write_construction_table(report, rates);
}

}  // namespace

void write_rate_pages(Report& report, const Rates& rates) {
  write_accident_rates(report, rates);
  write_emission_page(report, rates);
  write_fuel_page(report, rates);
}

}  // namespace norax
