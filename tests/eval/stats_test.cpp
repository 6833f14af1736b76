// The statistics block and the level-of-service table.
#include "eval/stats.h"

#include <gtest/gtest.h>

#include <cmath>

namespace norax {
namespace {

TEST(StatsBlock, FirstIndexFastestThenAreaLaneSlot) {
  StatsBlock stats(3, 2);
  stats.add(2, 1, 1, Slot::vmt_vol_cnt, 1.0f);
  stats.add(1, 2, 1, Slot::vmt_vol_cnt, 2.0f);
  stats.add(1, 1, 2, Slot::vmt_vol_cnt, 3.0f);
  stats.add(1, 1, 1, Slot::vmt_cnt, 4.0f);
  stats.add(3, 2, 10, Slot::speed_change_v54, 5.0f);
  stats.add(3, 2, 10, Slot::speed_change_v54, 0.5f);
  const float* base = stats.block(Slot::vmt_vol_cnt);
  EXPECT_EQ(1.0f, base[1]);
  EXPECT_EQ(2.0f, base[3]);
  EXPECT_EQ(3.0f, base[6]);
  EXPECT_EQ(4.0f, base[60]) << "a slot holds 3 x 2 x 10 values";
  EXPECT_EQ(5.5f, base[60 * 43 - 1]);
  EXPECT_EQ(3.0f, block_value(base, 3, 2, 1, 1, 2));
}

TEST(StatsBlock, ZeroSlotClearsOnlyThatSlotEverywhere) {
  StatsBlock stats(2, 2);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j)
      for (int k = 1; k <= 10; ++k) {
        stats.add(i, j, k, Slot::new_lane_miles, 1.0f);
        stats.add(i, j, k, Slot::const_cost, 2.0f);
        stats.add(i, j, k, Slot::fuel_gals, 3.0f);
      }
  stats.zero_slot(Slot::const_cost);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j)
      for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(1.0f, stats.at(i, j, k, Slot::new_lane_miles));
        EXPECT_EQ(0.0f, stats.at(i, j, k, Slot::const_cost));
        EXPECT_EQ(3.0f, stats.at(i, j, k, Slot::fuel_gals));
      }
  stats.clear();
  EXPECT_EQ(0.0f, stats.at(2, 2, 10, Slot::fuel_gals));
}

TEST(LevelOfService, ClassOfTheRatio) {
  struct Case {
    float volume, capacity;
    int cls;
  };
  // Ratios in double against the single-precision thresholds: 0.8, 0.933,
  // 1.067 and 1.2 stay in the lower class; 1.333 lies above 1.333f.
  const Case k_cases[] = {
      {0.0f, 1000.0f, 1},    {800.0f, 1000.0f, 1},  {801.0f, 1000.0f, 2},  {933.0f, 1000.0f, 2},
      {934.0f, 1000.0f, 3},  {1067.0f, 1000.0f, 3}, {1068.0f, 1000.0f, 4}, {1200.0f, 1000.0f, 4},
      {1201.0f, 1000.0f, 5}, {1332.0f, 1000.0f, 5}, {1333.0f, 1000.0f, 6}, {99999.0f, 1.0f, 6},
      {5000.0f, 0.0f, 1},    {4.0f, 5.0f, 1},
  };
  // The link pass classes with the fast form; both must give the same class.
  for (const Case& c : k_cases) {
    EXPECT_EQ(c.cls, los_class(c.volume, c.capacity)) << c.volume << "/" << c.capacity;
    EXPECT_EQ(c.cls, los_class_fast(c.volume, c.capacity)) << "fast " << c.volume << "/" << c.capacity;
  }
}

// Around every threshold, for capacities of many sizes, the volumes one float
// step below, at and above threshold x capacity: the fast form agrees with
// the ratio in double, and a volume above the ratio's bound moves up a class.
TEST(LevelOfService, FastFormAgreesAtEveryThreshold) {
  const float k_capacities[] = {1.0f, 3.0f, 7.0f, 1000.0f, 1800.0f, 2200.0f, 6543.0f, 123457.0f, 16777215.0f};
  for (float capacity : k_capacities) {
    for (int t = 0; t < 5; ++t) {
      const float at = k_los_thresholds[t] * capacity;
      for (float volume : {std::nextafter(at, 0.0f), at, std::nextafter(at, 1e30f)}) {
        const double ratio = static_cast<double>(volume) / static_cast<double>(capacity);
        const int expected = ratio <= static_cast<double>(k_los_thresholds[t]) ? t + 1 : t + 2;
        EXPECT_EQ(expected, los_class(volume, capacity)) << volume << "/" << capacity;
        EXPECT_EQ(expected, los_class_fast(volume, capacity)) << "fast " << volume << "/" << capacity;
      }
    }
  }
}

TEST(LevelOfService, FinishSumsCellsThenClasses) {
  LosTable los;
  los.clear();
  const int nf = 3;
  for (int i = 1; i <= nf; ++i)
    for (int m = 1; m <= 6; ++m) los.at(i, m) = static_cast<float>(10 * i + m);
  los.at(nf + 2, 1) = 1000.0f;  // beyond the total row: untouched
  finish_los(los, nf);
  for (int m = 1; m <= 6; ++m) EXPECT_EQ(static_cast<float>(60 + 3 * m), los.at(nf + 1, m)) << m;
  for (int i = 1; i <= nf; ++i) EXPECT_EQ(static_cast<float>(60 * i + 21), los.at(i, 7)) << i;
  EXPECT_EQ(static_cast<float>(360 + 63), los.at(nf + 1, 7));
  EXPECT_EQ(1000.0f, los.at(nf + 2, 1));
  EXPECT_EQ(0.0f, los.at(nf + 2, 7));
}

}  // namespace
}  // namespace norax
