// The statistics block `stats` and the side tables the link pass fills.
//
// `stats` holds single-precision values indexed by facility-type cell
// (1..F), area-type cell (1..A), lane class (1..10) and slot (1..43), first
// index fastest, in one contiguous block. Cell F, cell A and lane class 10 are
// totals: the link pass never writes them; the report driver fills them.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace norax {

inline constexpr int k_slot_count = 43;
inline constexpr int k_lane_classes = 10;  // 1..9 and the all-lanes total

// The measures, by slot number. Slots 8, 9, 10, 13, 18-21, 36, 37 and 41-43
// are derived by the report driver; the link pass adds into the others.
enum class Slot : int {
  vmt_vol_cnt = 1,
  vmt_cnt = 2,
  vht_cnt = 3,
  vmt_all = 4,
  vht_vol_cnt = 5,
  time_sum = 6,
  delay = 7,
  vmt_ratio = 8,
  vht_ratio = 9,
  cong_speed = 10,
  sys_miles = 11,
  dir_miles = 12,
  vol_ratio = 13,
  links = 14,
  links_cnt = 15,
  vol_cnt = 16,
  cnt = 17,
  avg_vol = 18,
  links_pct = 19,
  avg_length = 20,
  vol_pct = 21,
  vol_all = 22,
  vht_all = 23,
  lane_miles = 24,
  accidents = 25,
  injuries = 26,
  fatalities = 27,
  co_grams = 28,
  hc_grams = 29,
  nox_grams = 30,
  new_lane_miles = 31,
  const_cost = 32,
  fuel_gals = 33,
  ff_time_sum = 34,
  ff_miles = 35,
  ff_speed = 36,
  speed_change = 37,
  vmt_v54 = 38,
  vht_ff_v54 = 39,
  vht_cong_v54 = 40,
  cong_speed_v54 = 41,
  ff_speed_v54 = 42,
  speed_change_v54 = 43,
};

inline constexpr int slot_number(Slot slot) { return static_cast<int>(slot); }

class StatsBlock {
 public:
  StatsBlock() = default;
  // A cleared block of F x A cells (totals included).
  StatsBlock(int ft_cells, int at_cells) { resize(ft_cells, at_cells); }
  void resize(int ft_cells, int at_cells);

  int ft_cells() const { return m_ft_cells; }  // F
  int at_cells() const { return m_at_cells; }  // A

  // All indices count from 1.
  float& at(int ft_cell, int at_cell, int lane_class, Slot slot) { return m_values[index(ft_cell, at_cell, lane_class, slot)]; }
  float at(int ft_cell, int at_cell, int lane_class, Slot slot) const { return m_values[index(ft_cell, at_cell, lane_class, slot)]; }

  // The F x A x 10 values of one slot, first index fastest.
  float* block(Slot slot) { return m_values.data() + index(1, 1, 1, slot); }
  const float* block(Slot slot) const { return m_values.data() + index(1, 1, 1, slot); }

  // Sets every value to 0.0.
  void clear();
  void add(int ft_cell, int at_cell, int lane_class, Slot slot, float value) {
    m_values[index(ft_cell, at_cell, lane_class, slot)] += value;
  }
  // Sets the slot to 0.0 in every cell and lane class.
  void zero_slot(Slot slot);

 private:
  std::size_t index(int ft_cell, int at_cell, int lane_class, Slot slot) const {
    return static_cast<std::size_t>((ft_cell - 1) +
                                    m_ft_cells * ((at_cell - 1) + m_at_cells * ((lane_class - 1) +
                                                                               k_lane_classes * (slot_number(slot) - 1))));
  }

  int m_ft_cells = 0;
  int m_at_cells = 0;
  std::vector<float> m_values;
};

// Value of a slot block (as handed to the page writers) at cell (i, j), lane
// class k, all from 1.
inline float block_value(const float* block, int ft_cells, int at_cells, int i, int j, int k) {
  return block[(i - 1) + ft_cells * ((j - 1) + at_cells * (k - 1))];
}

inline constexpr int k_los_ft_cells = 100;
inline constexpr int k_los_classes = 7;  // levels A..F and their total

// `los_miles` and `los_percent`: facility-type cell 1..100 by class 1..7.
class LosTable {
 public:
  float& at(int ft_cell, int los_class) { return m_values[index(ft_cell, los_class)]; }
  float at(int ft_cell, int los_class) const { return m_values[index(ft_cell, los_class)]; }
  void clear() { m_values.fill(0.0f); }

 private:
  static std::size_t index(int ft_cell, int los_class) {
    return static_cast<std::size_t>((ft_cell - 1) * k_los_classes + (los_class - 1));
  }
  std::array<float, k_los_ft_cells * k_los_classes> m_values{};
};

struct NodePair {
  std::int32_t a_node = 0;
  std::int32_t b_node = 0;
};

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
  return 1 + static_cast<int>(!(v <= static_cast<double>(0.8f) * c)) +
         static_cast<int>(!(v <= static_cast<double>(0.933f) * c)) +
         static_cast<int>(!(v <= static_cast<double>(1.067f) * c)) +
         static_cast<int>(!(v <= static_cast<double>(1.2f) * c)) +
         static_cast<int>(!(v <= static_cast<double>(1.333f) * c));
}

// Adds facility-type cells 1..nf into cell nf + 1 for classes
// 1..6, then classes 1..6 into class 7 for cells 1..nf + 1.
void finish_los(LosTable& los_miles, int nf);

}  // namespace norax
