// The walk of the link pass beside the counts by period and class, and the
// comparisons the rows make: what a network in any order finds, and the
// station rule.
#include "eval/period_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace norax {
namespace {

// Rows on links (a, b) of a few A nodes, some links with two rows.
PeriodCounts some_counts() {
  return parse_period_counts("a,b,period,class,group,value,count,station\n"
                             "5,9,AM,auto,1,1,10,\n"
                             "1,2,AM,auto,1,1,11,\n"
                             "5,9,PM,auto,2,1,12,\n"
                             "5,3,AM,auto,1,1,13,\n"
                             "65535,1,AM,auto,1,1,14,\n"
                             "7,7,AM,auto,1,1,15,\n",
                             "", 2, 1);
}

// The rows of a link by looking at every row.
std::vector<std::uint32_t> rows_by_scan(const PeriodCounts& counts, std::int32_t a, std::int32_t b) {
  std::vector<std::uint32_t> rows;
  for (const PeriodCount& row : counts.rows)
    if (row.a_node == a && row.b_node == b) rows.push_back(row.row);
  return rows;
}

TEST(PeriodCountWalk, FindsEveryLinksRowsInAnyOrder) {
  const PeriodCounts counts = some_counts();
  // Links with rows and without, nodes at the ends of the range and past it.
  std::vector<std::pair<std::int32_t, std::int32_t>> links = {{1, 1}, {1, 2}, {4, 9},     {5, 3}, {5, 4},
                                                              {5, 9}, {6, 1}, {7, 7},     {7, 8}, {65535, 1},
                                                              {0, 0}, {-1, 2}, {70000, 1}};
  std::sort(links.begin(), links.end());
  std::mt19937 engine(5);
  for (int order = 0; order < 4; ++order) {
    PeriodCountWalk walk(counts);
    for (const auto& [a, b] : links) {
      const auto [first, last] = walk.rows_of(a, b);
      std::vector<std::uint32_t> found;
      for (std::size_t i = first; i < last; ++i) found.push_back(counts.rows[i].row);
      EXPECT_EQ(rows_by_scan(counts, a, b), found) << "order " << order << ": " << a << "-" << b;
    }
    // In file order first, then shuffled, then the same link twice running.
    std::shuffle(links.begin(), links.end(), engine);
    if (order == 2) links.insert(links.begin() + 3, links[2]);
  }
}

TEST(PeriodComparisons, AStationIsOneComparisonAndALinkNotFoundLeavesItOut) {
  const PeriodCounts counts = parse_period_counts("a,b,period,class,group,value,count,station\n"
                                                  "1,2,AM,auto,1,1,100,S\n"
                                                  "3,4,AM,auto,1,1,50,\n"
                                                  "2,3,AM,auto,1,1,100,S\n"
                                                  "5,6,AM,auto,1,1,70,T\n"
                                                  "6,7,AM,auto,1,1,70,T\n",
                                                  "", 1, 1);
  // Volumes by sorted row: 1-2, 2-3, 3-4, 5-6, 6-7; 6-7 not evaluated.
  std::vector<PeriodVolume> volumes = {{40, 900, true}, {65, 0, true}, {48, 0, true}, {30, 0, true}, {0, 0, false}};
  const PeriodComparisons made(counts, volumes);
  ASSERT_EQ(3u, made.comparisons().size());
  const auto& s = made.comparisons()[0];
  EXPECT_EQ(105.0, s.volume);
  EXPECT_EQ(100.0, s.count) << "the count once";
  EXPECT_EQ(900.0f, s.daily_count) << "the first row's link's";
  EXPECT_TRUE(s.complete);
  EXPECT_EQ(48.0, made.comparisons()[1].volume);
  EXPECT_FALSE(made.comparisons()[2].complete);
  EXPECT_EQ(&made.comparisons()[0], &made.comparison_of(made.sorted_of(2)));
}

}  // namespace
}  // namespace norax
