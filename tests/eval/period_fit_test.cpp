// The walk of the link pass beside the counts by period and class, and the
// comparisons the rows make: what a network in any order finds, and the
// station rule.
#include "eval/period_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// The volumes the pass takes for each row: whatever the order of the entries
// (A-B order, reversed, shuffled), a network of more entries than the pass
// holds back at a time (a batch of 4096 at this size), and links with rows of several periods and classes
// (one group and column, a group's sum over the columns 1..NORAXL, every
// group's, the total) in the rows' own order. A link the network holds twice
// keeps its first entry's volumes; an entry without rows takes nothing.
TEST(PeriodVolumeTaker, EveryRowTakesItsLinksVolumesInAnyOrderOfEntries) {
  constexpr int k_groups = 2, k_values = 3, k_counted = 2;
  struct Entry {
    std::int32_t a, b, count;
    std::array<std::int32_t, k_groups * k_values> volumes;
  };
  std::vector<Entry> entries;
  constexpr std::int32_t k_b_nodes = 64;
  for (std::int32_t a = 1; a <= 80; ++a)
    for (std::int32_t b = 1; b <= k_b_nodes; ++b)
      entries.push_back({a, b, a * 100 + b, {a, b, 1000 * a, 10 * b, 7, 100000 + a * b}});
  // Rows on every third link, in an order of their own, of four kinds:
  // group 1 column 2; group 2, columns 1..2; all groups, column 3; the total.
  std::string text = "a,b,period,class,group,value,count,station\n";
  for (std::size_t i = entries.size(); i-- > 0;) {
    if (i % 3 != 0) continue;
    const Entry& e = entries[i];
    const std::string link = std::to_string(e.a) + "," + std::to_string(e.b) + ",";
    text += link + "P1,c2,1,2,5,\n";
    if (i % 2 == 0) text += link + "P2,all,2,,5,\n";
    if (i % 4 == 0) text += link + "Day,c3,,3,5,\n" + link + "Day,all,,,5,\n";
  }
  const PeriodCounts counts = parse_period_counts(text, "", k_groups, k_values);
  auto expected = [&](const Entry& e, const PeriodCount& row) {
    double volume = 0.0;
    for (int g = 0; g < k_groups; ++g)
      for (int v = 0; v < k_values; ++v)
        if ((row.group < 0 || row.group == g) && (row.value < 0 ? v < k_counted : row.value == v))
          volume += e.volumes[static_cast<std::size_t>(g * k_values + v)];
    return volume;
  };
  std::mt19937 engine(3);
  for (int order = 0; order < 3; ++order) {
    std::vector<Entry> pass = entries;
    if (order == 1) std::reverse(pass.begin(), pass.end());
    if (order == 2) std::shuffle(pass.begin(), pass.end(), engine);
    // The first entry of link 1-1 again, after the others, with other volumes.
    Entry again = entries[0];
    again.volumes.fill(-1);
    again.count = -1;
    pass.push_back(again);
    std::vector<PeriodVolume> volumes;
    PeriodVolumeTaker taker(counts, volumes, k_groups, k_values, k_counted);
    for (const Entry& e : pass) {
      Link link;
      link.a_node = e.a;
      link.b_node = e.b;
      link.count = e.count;
      std::copy(e.volumes.begin(), e.volumes.end(), link.volumes.begin());
      taker.take(link);
    }
    taker.finish();
    ASSERT_EQ(counts.rows.size(), volumes.size());
    for (std::size_t i = 0; i < counts.rows.size(); ++i) {
      const PeriodCount& row = counts.rows[i];
      const Entry& e = entries[static_cast<std::size_t>((row.a_node - 1) * k_b_nodes + (row.b_node - 1))];
      ASSERT_TRUE(volumes[i].found) << "order " << order << " row " << row.row;
      EXPECT_EQ(expected(e, row), volumes[i].volume) << "order " << order << " row " << row.row;
      EXPECT_EQ(static_cast<float>(e.count), volumes[i].daily_count) << "order " << order << " row " << row.row;
    }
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
