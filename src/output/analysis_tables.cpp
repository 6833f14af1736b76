#include "output/analysis_tables.h"

#include <cstddef>
#include <string_view>

#include "base/fields.h"
#include "output/twelve_column.h"

namespace norax {
namespace {

constexpr int k_all_lanes = k_lane_classes;
constexpr float k_kilograms_per_gram = 0.001f;
// The heading block and the blank lines around it, counted before the
// facility-type lines of the miles page.
constexpr int k_los_heading_lines = 10;
constexpr int k_los_value_width = 8;
constexpr int k_los_decimals = 2;

void write_tables(Report& report, const std::string& year_alt, const TypeMaps& types, StatsBlock& stats,
                  int first, int last) {
  for (int n = first; n <= last; ++n) {
    const TwelveColumnUse& use = k_twelve_column_uses[static_cast<std::size_t>(n - 1)];
    write_twelve_column_table(report, year_alt, types, use.title, stats.block(use.slot), stats.ft_cells(),
                           stats.at_cells(), use.whole_numbers, use.decimals);
  }
}

void convert_emissions_to_kilograms(StatsBlock& stats) {
  const std::size_t count = static_cast<std::size_t>(stats.ft_cells()) * static_cast<std::size_t>(stats.at_cells()) *
                            static_cast<std::size_t>(k_all_lanes);
  for (Slot slot : {Slot::co_grams, Slot::hc_grams, Slot::nox_grams}) {
    float* values = stats.block(slot);
    for (std::size_t n = 0; n < count; ++n) values[n] = values[n] * k_kilograms_per_gram;
  }
}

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

// Every value as a share of the whole system's mileage, not of its own line's.
void compute_los_percent(const LosTable& los_miles, LosTable& los_percent, int F) {
  float system_miles = los_miles.at(F, k_los_classes);
  if (system_miles == 0.0f) return;
  float factor = 100.0f / system_miles;
  for (int i = 1; i <= F; ++i)
    for (int m = 1; m <= k_los_classes; ++m) los_percent.at(i, m) = factor * los_miles.at(i, m);
}

}  // namespace

void write_analysis_tables(Report& report, const std::string& year_alt, const TypeMaps& types, StatsBlock& stats,
                         LosTable& los_miles, LosTable& los_percent) {
  const int F = stats.ft_cells();

  write_tables(report, year_alt, types, stats, 1, k_tables_before_kilograms);
  convert_emissions_to_kilograms(stats);
  write_tables(report, year_alt, types, stats, k_tables_before_kilograms + 1, k_twelve_column_tables);

  report.force_new_page();
  write_los_heading(report, year_alt, "MILES OF ROADWAY AT EACH LEVEL OF SERVICE");
  int detail_lines = write_los_lines(report, types, los_miles, F);
  report.state().line_increment = k_los_heading_lines + detail_lines;

  compute_los_percent(los_miles, los_percent, F);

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
