/*
 * Writes one analysis table page: a title line, a heading of area-type short labels, then one row
 * per facility-type cell at the all-lanes class. Each row holds one value per area-type cell, the
 * last being the area total. A facility row is skipped when its total would print as zero. The
 * totals row is always written, after an extra blank line.
 */
#include "report/twelve_column.h"

#include <cstddef>

#include "base/fields.h"

namespace norax {
namespace {

constexpr int k_all_lanes = k_lane_classes;
constexpr int k_label_width = 16;
constexpr int k_short_label_width = 8;
constexpr int k_value_width = 9;
// Value field j occupies columns 24+9(j-1) to 32+9(j-1); the line before the
// first field is column 1, the 16-character label in columns 2-17 and blanks.
constexpr int k_lead_width = 23;

std::string title_text(std::string_view title) {
  std::string text = text_field(title, k_title_width);
  std::size_t length = text.find_last_not_of(' ') + 1;  // npos + 1 == 0 for a blank title
  if (length == 0) length = 1;
  text.resize(length);
  return text;
}

std::string row_lead(std::string_view text) { return text_field(text, k_lead_width); }

}  // namespace

void write_twelve_column_table(Report& report, const std::string& year_alt, const TypeMaps& types,
                            std::string_view title, const float* block, int F, int A, bool whole_numbers,
                            int decimals) {
  report.force_new_page();
  // The year/alternative is padded or cut to exactly three characters.
  report.line(" NORAX -- YEAR/ALT (" + text_field(year_alt, 3) + ") -- REPORT: " + title_text(title));
  report.line("");
  report.line("");

  std::string heading(k_lead_width, ' ');
  // Each label is one blank plus 8 characters, so 9 columns. That matches the 9-column value
  // fields below, putting each label over its column.
  for (int j = 1; j <= A; ++j)
    heading += " " + text_field(types.at_short_labels[static_cast<std::size_t>(j)], k_short_label_width);
  report.line(heading);
  report.line("");
  report.line("");

  for (int i = 1; i <= F; ++i) {
    std::string line;
    if (i == F) {
      report.line("");
      line = row_lead(" Totals");
    } else {
      // The skip test reads column A, the row's area-type total, rendered the way the row would
      // print.
      if (prints_as_zero(block_value(block, F, A, i, A, k_all_lanes), whole_numbers)) continue;
      line = row_lead(" " + text_field(types.ft_labels[static_cast<std::size_t>(i)], k_label_width));
    }
    for (int j = 1; j <= A; ++j) {
      float value = block_value(block, F, A, i, j, k_all_lanes);
      line += whole_numbers ? whole_field(value, k_value_width) : fixed_field(value, k_value_width, decimals);
    }
    report.line(line);
  }
}

}  // namespace norax
