// The data checks: which records each check catches, and how many it lists.
#include "eval/data_checks.h"

#include <gtest/gtest.h>

#include "eval/link_figures.h"

namespace norax {
namespace {

EvaluatedLink record(std::int32_t a, std::int32_t b, float volume, float count, float capacity, int lanes) {
  EvaluatedLink link;
  link.a_node = a;
  link.b_node = b;
  link.volume = volume;
  link.count = count;
  link.capacity = capacity;
  link.lanes = lanes;
  form_link_figures(link, 10.0);
  return link;
}

TEST(DataChecks, EachCheckCatchesItsRecords) {
  DataChecks checks;
  checks.add(record(1, 2, 900, 1000, 2000, 1));   // nothing to say
  checks.add(record(2, 1, 1, 0, 2000, 1));        // no volume (the other direction)
  checks.add(record(3, 4, 0, 500, 2000, 1));      // a count and no volume
  checks.add(record(4, 5, 380, 0, 1, 2));         // capacity 0.5 a lane, volume/capacity 380
  checks.add(record(5, 6, 4100, 0, 2000, 1));     // volume/capacity 2.05
  checks.add(record(6, 7, 4000, 0, 2000, 1));     // exactly 2: not above
  checks.add(record(7, 8, 100, 0, 199, 2));       // 99.5 a lane
  checks.skip({8, 9, 12, 1, false, true});
  checks.skip({9, 10, 12, 0, false, false});
  checks.skip({10, 11, 150, 3, false, true});

  EXPECT_EQ(7, checks.evaluated());
  EXPECT_EQ(3, checks.skipped());
  EXPECT_EQ(2, checks.skipped_ft()[12]);
  EXPECT_EQ(1, checks.skipped_ft()[0]) << "codes outside 1..99 together";
  EXPECT_EQ(1, checks.skipped_at()[0]);
  EXPECT_EQ(0, checks.skipped_at()[1]);

  auto nodes = [](const CheckedLinks& links) {
    std::vector<std::pair<int, int>> pairs;
    for (const CheckedLink& l : links.first) pairs.emplace_back(l.a_node, l.b_node);
    return pairs;
  };
  using Pairs = std::vector<std::pair<int, int>>;
  EXPECT_EQ((Pairs{{2, 1}, {3, 4}}), nodes(checks.no_volume()));
  EXPECT_EQ((Pairs{{3, 4}}), nodes(checks.counted_no_volume()));
  EXPECT_EQ((Pairs{{4, 5}, {7, 8}}), nodes(checks.low_capacity()));
  EXPECT_EQ((Pairs{{4, 5}, {5, 6}}), nodes(checks.over_capacity()));
}

TEST(DataChecks, ListsTheFirstRecordsAndCountsTheRest) {
  DataChecks checks;
  for (int n = 0; n < 1000; ++n) checks.add(record(n, n + 1, 0, 0, 0, 1));
  EXPECT_EQ(1000, checks.low_capacity().count);
  EXPECT_EQ(k_listed_records, checks.low_capacity().first.size());
  EXPECT_EQ(1000, checks.no_volume().count);
  EXPECT_EQ(k_listed_no_volume, checks.no_volume().first.size());
  EXPECT_EQ(0, checks.no_volume().first.front().a_node) << "in file order";
}

}  // namespace
}  // namespace norax
