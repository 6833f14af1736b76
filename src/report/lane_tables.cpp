#include "report/lane_tables.h"

#include <array>
#include <optional>

#include "eval/stats.h"
#include "input/labels.h"
#include "base/fields.h"
#include "base/report.h"

namespace norax {
namespace {

constexpr int k_field_width = 10;
constexpr int k_subtotal_field_width = 9;  // one column less, for the "*" marker
constexpr int k_title_chars = 48;
constexpr int k_cells_per_group = 10;

// Facility-type cells 1..9 form group 0, cells 10-19 group 1, and so on.
constexpr std::array<const char*, 10> k_group_names = {
    "FT 1-9    ", "Freeway   ", "Div Art   ", "Undiv Art ", "Collector ",
    "Centroid  ", "Oneway    ", "Ramps     ", "HOV Fac   ", "Toll Fac  ",
};

std::string lane_heading() {
  std::string line(117, ' ');
  line.replace(1, 12, "TOTAL LANES:");
  for (int k = 1; k <= 8; ++k) line[static_cast<std::size_t>(16 + 10 * k)] = static_cast<char>('0' + k);
  line.replace(106, 2, "9+");
  line.replace(111, 6, "TOTALS");
  return line;
}

class LaneTableWriter {
 public:
  LaneTableWriter(Report& report, const float* block, int ft_cells, int at_cells, bool whole_numbers, int decimals)
      : m_report(report),
        m_block(block),
        m_ft_cells(ft_cells),
        m_at_cells(at_cells),
        m_whole_numbers(whole_numbers),
        m_decimals(decimals) {}

  float value(int i, int j, int k) const { return block_value(m_block, m_ft_cells, m_at_cells, i, j, k); }

  std::string field(float v, int width) const {
    return m_whole_numbers ? whole_field(v, width) : fixed_field(v, width, m_decimals);
  }

  // The ten lane values of cell (i, j), in the value columns 18-117.
  std::string values(int i, int j) const {
    std::string out;
    for (int k = 1; k <= k_lane_classes; ++k) out += field(value(i, j, k), k_field_width);
    return out;
  }

  // A line is left out when its all-lanes value prints as zero.
  bool shows_line(int i, int j) const { return !prints_as_zero(value(i, j, k_lane_classes), m_whole_numbers); }

  // The subtotal of the group that ends before cell `end`, written when at
  // least two of its cells are non-zero.
  void group_end(int group, int end, int j) {
    std::array<float, k_lane_classes + 1> sums{};
    int nonzero = 0;
    for (int i = group == 0 ? 1 : group * k_cells_per_group; i < end; ++i) {
      for (int k = 1; k <= k_lane_classes; ++k) sums[static_cast<std::size_t>(k)] += value(i, j, k);
      if (value(i, j, k_lane_classes) != 0.0f) ++nonzero;
    }
    if (nonzero < 2) return;
    // The label " Total " + name runs to column 18, where the first value
    // field starts over its last character (a blank in every name).
    std::string label = std::string(" Total ") + k_group_names[static_cast<std::size_t>(group)];
    std::string line = " " + label.substr(0, 16);
    for (int k = 1; k <= k_lane_classes; ++k)
      line += field(sums[static_cast<std::size_t>(k)], k == 1 ? k_field_width : k_subtotal_field_width) + "*";
    m_report.line(line);
  }

 private:
  Report& m_report;
  const float* m_block;
  int m_ft_cells;
  int m_at_cells;
  bool m_whole_numbers;
  int m_decimals;
};

}  // namespace

void write_lane_table(Report& report, const std::string& year_alt, const TypeMaps& types, std::string_view title,
                    const float* block, int F, int A, bool whole_numbers, int decimals, bool group_subtotals) {
  LaneTableWriter table(report, block, F, A, whole_numbers, decimals);
  const std::string title_line =
      " NORAX -- YEAR/ALT (" + year_alt + ") -- REPORT: " + text_field(title, k_title_chars);
  const std::string heading = lane_heading();
  auto title_block = [&] {
    report.force_new_page();
    report.line(title_line);
    report.line("");
    report.line("");
    report.line(heading);
  };

  // A table of at most nine facility-type rows (F up to 10) runs its sections
  // on without page breaks and writes no group subtotals.
  const bool wide = F > k_cells_per_group;
  title_block();
  for (int j = 1; j <= A; ++j) {
    if (j > 1 && wide) title_block();
    report.line("");
    if (j < A)
      report.line(std::string(52, ' ') + "AREA TYPE: " + text_field(types.at_labels[static_cast<std::size_t>(j)], 40));
    else
      report.line(std::string(50, ' ') + "TOTAL AREA TYPES");

    for (int i = 1; i <= F; ++i) {
      if (group_subtotals && wide && (i % k_cells_per_group == 0 || i == F))
        table.group_end((i - 1) / k_cells_per_group, i, j);
      if (i == F)
        report.line(" Totals" + std::string(10, ' ') + table.values(i, j));
      else if (table.shows_line(i, j))
        report.line(" " + text_field(types.ft_labels[static_cast<std::size_t>(i)], 16) + table.values(i, j));
    }
  }
}

}  // namespace norax
