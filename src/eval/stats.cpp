#include "eval/stats.h"

namespace norax {

void StatsBlock::resize(int ft_cells, int at_cells) {
  m_ft_cells = ft_cells;
  m_at_cells = at_cells;
  m_values.assign(static_cast<std::size_t>(ft_cells) * static_cast<std::size_t>(at_cells) * k_lane_classes * k_slot_count,
                  0.0f);
}

void StatsBlock::clear() { std::fill(m_values.begin(), m_values.end(), 0.0f); }

void StatsBlock::zero_slot(Slot slot) {
  float* first = block(slot);
  std::fill(first, first + static_cast<std::ptrdiff_t>(m_ft_cells) * m_at_cells * k_lane_classes, 0.0f);
}

int los_class(float volume, float capacity) {
  double ratio = capacity == 0.0f ? 0.0 : static_cast<double>(volume) / static_cast<double>(capacity);
  int cls = 1;
  for (float threshold : k_los_thresholds) {
    if (ratio <= static_cast<double>(threshold)) return cls;
    ++cls;
  }
  return cls;
}

void finish_los(LosTable& los_miles, int nf) {
  for (int m = 1; m <= 6; ++m)
    for (int i = 1; i <= nf; ++i) los_miles.at(nf + 1, m) += los_miles.at(i, m);
  for (int i = 1; i <= nf + 1; ++i)
    for (int m = 1; m <= 6; ++m) los_miles.at(i, 7) += los_miles.at(i, m);
}

}  // namespace norax
