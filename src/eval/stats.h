// The statistics block `stats` and the side tables the link pass fills.
//
// `stats` holds single-precision values indexed by facility-type cell
// (1..F), area-type cell (1..A), lane class (1..10) and slot (1..43), first
// index fastest, in one contiguous block. Cell F, cell A and lane class 10 are
// totals: the link pass never writes them; the report driver fills them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "eval/slots.h"

namespace norax {

inline constexpr int k_lane_classes = 10;  // 1..9 and the all-lanes total

// The block in the precision `Real`: float for the report (StatsBlock), double
// for the outputs beside it (ExactStatsBlock).
template <typename Real>
class BasicStatsBlock {
 public:
  BasicStatsBlock() = default;
  // A cleared block of F x A cells (totals included).
  BasicStatsBlock(int ft_cells, int at_cells) { resize(ft_cells, at_cells); }
  void resize(int ft_cells, int at_cells) {
    m_ft_cells = ft_cells;
    m_at_cells = at_cells;
    m_values.assign(static_cast<std::size_t>(ft_cells) * static_cast<std::size_t>(at_cells) * k_lane_classes *
                        k_slot_count,
                    Real(0));
  }

  int ft_cells() const { return m_ft_cells; }  // F
  int at_cells() const { return m_at_cells; }  // A

  // All indices count from 1.
  Real& at(int ft_cell, int at_cell, int lane_class, Slot slot) { return m_values[index(ft_cell, at_cell, lane_class, slot)]; }
  Real at(int ft_cell, int at_cell, int lane_class, Slot slot) const { return m_values[index(ft_cell, at_cell, lane_class, slot)]; }

  // The F x A x 10 values of one slot, first index fastest.
  Real* block(Slot slot) { return m_values.data() + index(1, 1, 1, slot); }
  const Real* block(Slot slot) const { return m_values.data() + index(1, 1, 1, slot); }

  // Sets the slot to 0 in every cell and lane class.
  void zero_slot(Slot slot) {
    Real* first = block(slot);
    std::fill(first, first + static_cast<std::ptrdiff_t>(m_ft_cells) * m_at_cells * k_lane_classes, Real(0));
  }

 private:
  std::size_t index(int ft_cell, int at_cell, int lane_class, Slot slot) const {
    return static_cast<std::size_t>((ft_cell - 1) +
                                    m_ft_cells * ((at_cell - 1) + m_at_cells * ((lane_class - 1) +
                                                                               k_lane_classes * (slot_number(slot) - 1))));
  }

  int m_ft_cells = 0;
  int m_at_cells = 0;
  std::vector<Real> m_values;
};

using StatsBlock = BasicStatsBlock<float>;
using ExactStatsBlock = BasicStatsBlock<double>;

// Value of a slot block (as handed to the page writers) at cell (i, j), lane
// class k, all from 1.
inline float block_value(const float* block, int ft_cells, int at_cells, int i, int j, int k) {
  return block[(i - 1) + ft_cells * ((j - 1) + at_cells * (k - 1))];
}

inline constexpr int k_los_ft_cells = 100;
inline constexpr int k_los_classes = 7;  // levels A..F and their total

// `los_miles` and `los_percent`: facility-type cell 1..100 by class 1..7.
template <typename Real>
class BasicLosTable {
 public:
  Real& at(int ft_cell, int los_class) { return m_values[index(ft_cell, los_class)]; }
  Real at(int ft_cell, int los_class) const { return m_values[index(ft_cell, los_class)]; }
  void clear() { m_values.fill(Real(0)); }

 private:
  static std::size_t index(int ft_cell, int los_class) {
    return static_cast<std::size_t>((ft_cell - 1) * k_los_classes + (los_class - 1));
  }
  std::array<Real, k_los_ft_cells * k_los_classes> m_values{};
};

using LosTable = BasicLosTable<float>;
using ExactLosTable = BasicLosTable<double>;

struct NodePair {
  std::int32_t a_node = 0;
  std::int32_t b_node = 0;
};

// The upper bounds of the volume-over-capacity ratio of levels of service A
// to E (class 1 to 5); a ratio above the last is level F (class 6).
inline constexpr float k_los_thresholds[5] = {0.8f, 0.933f, 1.067f, 1.2f, 1.333f};

// The level-of-service class of a volume-over-capacity ratio: the ratio is
// formed in double from the single-precision volume and capacity, and compared
// with the single-precision thresholds (so an exact 1.333 falls in class 6).
int los_class(float volume, float capacity);

// The same class without a division or a branch per threshold, for a finite
// capacity above zero: with both values floats, threshold * capacity is exact
// in double, and the double quotient never rounds across a float threshold (a
// quotient that is not one lies at least 2^-48 of it away), so
// volume <= threshold * capacity decides as the rounded ratio does. The class
// is 1 and one more for every threshold not reached (all five for NaN).
inline int los_class_fast(float volume, float capacity) {
  if (!(capacity > 0.0f && capacity <= std::numeric_limits<float>::max())) return los_class(volume, capacity);
  const double v = static_cast<double>(volume);
  const double c = static_cast<double>(capacity);
  return 1 + static_cast<int>(!(v <= static_cast<double>(k_los_thresholds[0]) * c)) +
         static_cast<int>(!(v <= static_cast<double>(k_los_thresholds[1]) * c)) +
         static_cast<int>(!(v <= static_cast<double>(k_los_thresholds[2]) * c)) +
         static_cast<int>(!(v <= static_cast<double>(k_los_thresholds[3]) * c)) +
         static_cast<int>(!(v <= static_cast<double>(k_los_thresholds[4]) * c));
}

// Adds facility-type cells 1..nf into cell nf + 1 for classes
// 1..6, then classes 1..6 into class 7 for cells 1..nf + 1.
template <typename Real>
void finish_los(BasicLosTable<Real>& los_miles, int nf) {
  for (int m = 1; m <= 6; ++m)
    for (int i = 1; i <= nf; ++i) los_miles.at(nf + 1, m) += los_miles.at(i, m);
  for (int i = 1; i <= nf + 1; ++i)
    for (int m = 1; m <= 6; ++m) los_miles.at(i, 7) += los_miles.at(i, m);
}

}  // namespace norax
