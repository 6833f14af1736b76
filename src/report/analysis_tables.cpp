#include "report/analysis_tables.h"

#include <cstddef>
#include <string_view>

#include "base/fields.h"
#include "report/twelve_column.h"

namespace norax {
namespace {

// The heading block and the blank lines around it, counted before the
// facility-type lines of the miles page.
constexpr int k_los_heading_lines = 10;
constexpr int k_los_value_width = 8;
constexpr int k_los_decimals = 2;

void write_los_heading(Report& report, const std::string& year_alt, std::string_view page_title) {
  report.line(" NORAX -- YEAR/ALT (" + text_field(year_alt, 3) + ") : " + std::string(page_title));
  report.line("");
  report.line("");
  report.line(std::string(47, ' ') + "LEVEL OF SERVICE");
  report.line("");
  // Each letter stands over the decimal point of its field, TOTAL over the
  // last five places of the seventh.
  report.line(std::string(23, ' ') + "A       B       C       D       E       F     TOTAL");
  report.line("");
  report.line("");
  report.line("");
}

void write_los_line(Report& report, const std::string& label, const LosTable& table, int ft_cell) {
  std::string line = " " + text_field(label, 16) + " ";
  for (int m = 1; m <= k_los_classes; ++m) line += fixed_field(table.at(ft_cell, m), k_los_value_width, k_los_decimals);
  report.line(line);
}

// The facility-type lines with any mileage, then the total line. Returns the
// number of facility-type lines written.
int write_los_lines(Report& report, const TypeMaps& types, const LosTable& table, int F) {
  int lines = 0;
  for (int i = 1; i < F; ++i) {
    if (table.at(i, k_los_classes) == 0.0f) continue;
    write_los_line(report, types.ft_labels[static_cast<std::size_t>(i)], table, i);
    ++lines;
  }
  write_los_line(report, types.ft_labels[static_cast<std::size_t>(F)], table, F);
  return lines;
}

}  // namespace

void write_analysis_tables(Report& report, const std::string& year_alt, const TypeMaps& types, const StatsBlock& stats,
                           const LosTable& los_miles, const LosTable& los_percent) {
  const int F = stats.ft_cells();

  for (const TwelveColumnUse& use : k_twelve_column_uses)
    write_twelve_column_table(report, year_alt, types, slot_title(use.slot, true), stats.block(use.slot),
                              stats.ft_cells(), stats.at_cells(), use.whole_numbers, use.decimals);

  report.force_new_page();
  write_los_heading(report, year_alt, "MILES OF ROADWAY AT EACH LEVEL OF SERVICE");
  int detail_lines = write_los_lines(report, types, los_miles, F);
  report.state().line_increment = k_los_heading_lines + detail_lines;

  // Counted with the miles page's increment: the percent page follows on the
  // same page while it fits.
  report.page_header();
  report.line("");
  report.line("");
  report.line("");
  write_los_heading(report, year_alt, "PERCENT OF MILEAGE AT EACH LEVEL OF SERVICE");
  write_los_lines(report, types, los_percent, F);
}

}  // namespace norax
