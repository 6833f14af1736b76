// The figures of one link record and the classes they fall in, against the
// formulas of the README worked out here.
#include "eval/link_figures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace norax {
namespace {

TEST(LinkFigures, FormedFromVolumeCountAndCapacity) {
  const double nan = std::nan("");
  struct Case {
    float volume, count, capacity;
    double hour_percent;
    double volume_capacity, volume_minus_count, volume_count, geh;
  };
  const Case cases[] = {
      // Hourly 110 against 100: sqrt(2 * 10^2 / 210).
      {1100.0f, 1000.0f, 2000.0f, 10.0, 0.55, 100.0, 1.1, std::sqrt(200.0 / 210.0)},
      // Hourly 50 against 80: sqrt(2 * 30^2 / 130); no capacity, no ratio.
      {500.0f, 800.0f, 0.0f, 10.0, nan, -300.0, 0.625, std::sqrt(1800.0 / 130.0)},
      // The whole day as the hour.
      {1100.0f, 1000.0f, 1000.0f, 100.0, 1.1, 100.0, 1.1, std::sqrt(20000.0 / 2100.0)},
      // No count: nothing to compare with.
      {500.0f, 0.0f, 1000.0f, 10.0, 0.5, nan, nan, nan},
      // A count with no volume: the difference is the count's.
      {0.0f, 400.0f, 1000.0f, 25.0, 0.0, -400.0, 0.0, std::sqrt(2.0 * 100.0 * 100.0 / 100.0)},
  };
  auto same = [](double expected, double actual) {
    return std::isnan(expected) ? std::isnan(actual) : std::fabs(expected - actual) <= 1e-12 * std::fabs(expected) + 1e-15;
  };
  for (const Case& c : cases) {
    EvaluatedLink link;
    link.volume = c.volume;
    link.count = c.count;
    link.capacity = c.capacity;
    form_link_figures(link, c.hour_percent);
    const std::string what = std::to_string(c.volume) + " " + std::to_string(c.count) + " " + std::to_string(c.capacity);
    EXPECT_TRUE(same(c.volume_capacity, link.volume_capacity)) << what << ": " << link.volume_capacity;
    EXPECT_TRUE(same(c.volume_minus_count, link.volume_minus_count)) << what << ": " << link.volume_minus_count;
    EXPECT_TRUE(same(c.volume_count, link.volume_count)) << what << ": " << link.volume_count;
    EXPECT_TRUE(same(c.geh, link.geh)) << what << ": " << link.geh;
  }
}

TEST(LinkFigures, ClassesAndLetters) {
  const std::pair<double, int> geh_cases[] = {{0.0, 0}, {4.999, 0}, {5.0, 1}, {9.999, 1}, {10.0, 2}, {1e300, 2},
                                              {std::nan(""), 2}};
  for (const auto& [geh, cls] : geh_cases) EXPECT_EQ(cls, geh_class(geh)) << geh;
  EXPECT_EQ(5.0, k_geh_limit);
  EXPECT_EQ("GEH 5 to 10", k_geh_classes[1].name);
  const std::pair<int, std::string_view> letters[] = {{1, "A"}, {4, "D"}, {6, "F"}, {0, ""}, {7, ""}, {-1, ""}};
  for (const auto& [cls, letter] : letters) EXPECT_EQ(letter, los_letter(cls)) << cls;
}

}  // namespace
}  // namespace norax
