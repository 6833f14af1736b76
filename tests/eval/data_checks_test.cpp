// The data checks: which records each check catches, and how many it lists.
#include "eval/data_checks.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "eval/link_figures.h"

namespace norax {
namespace {

// Builds a record with the given nodes, volume, count, capacity and lanes, then forms its derived
// figures at 10 %, so the checks see volume/capacity and the rest as a run would.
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

// Seven records go through add and three through skip; each list below must hold exactly the
// records named, in the order they were added.
TEST(DataChecks, EachCheckCatchesItsRecords) {
  DataChecks checks;
  checks.add(record(1, 2, 900, 1000, 2000, 1));   // nothing to say
  checks.add(record(2, 1, 1, 0, 2000, 1));        // no volume (the other direction)
  checks.add(record(3, 4, 0, 500, 2000, 1));      // a count and no volume
  checks.add(record(4, 5, 380, 0, 1, 2));         // capacity 0.5 a lane, volume/capacity 380
  checks.add(record(5, 6, 4100, 0, 2000, 1));     // volume/capacity 2.05
  checks.add(record(6, 7, 4000, 0, 2000, 1));     // exactly 2: not above
  checks.add(record(7, 8, 100, 0, 199, 2));       // 99.5 a lane
  // Skipped records never reach the checks; skipped_ft() tallies them by their third field, two
  // under 12 here.
  checks.skip({8, 9, 12, 1, false, true});
  checks.skip({9, 10, 12, 0, false, false});
  checks.skip({10, 11, 150, 3, false, true});

  EXPECT_EQ(7, checks.evaluated());
  EXPECT_EQ(3, checks.skipped());
  EXPECT_EQ(2, checks.skipped_ft()[12]);
  EXPECT_EQ(1, checks.skipped_ft()[0]) << "codes outside 1..99 together";
  EXPECT_EQ(1, checks.skipped_at()[0]);
  EXPECT_EQ(0, checks.skipped_at()[1]);

  // Takes the node pairs of a check's listed records in order, so each comparison tests both which
  // records were caught and their order.
  auto nodes = [](const CheckedLinks& links) {
    std::vector<std::pair<int, int>> pairs;
    for (const CheckedLink& l : links.first) pairs.emplace_back(l.a_node, l.b_node);
    return pairs;
  };
  using Pairs = std::vector<std::pair<int, int>>;
  EXPECT_EQ((Pairs{{2, 1}, {3, 4}}), nodes(checks.no_volume()));
  EXPECT_EQ((Pairs{{3, 4}}), nodes(checks.counted_no_volume()));
  // Capacity per lane decides: 1/2 = 0.5 and 199/2 = 99.5 are listed, while 2000 on one lane is
  // not.
  EXPECT_EQ((Pairs{{4, 5}, {7, 8}}), nodes(checks.low_capacity()));
  // The ratio must be strictly above 2: 380 and 2.05 are listed, but 4000/2000 = 2 is not.
  EXPECT_EQ((Pairs{{4, 5}, {5, 6}}), nodes(checks.over_capacity()));
}

// Each of the 1000 records, with no volume, count or capacity, fails both checks; count takes
// every one, while first keeps only the leading records up to the listed limit.
TEST(DataChecks, ListsTheFirstRecordsAndCountsTheRest) {
  DataChecks checks;
  for (int n = 0; n < 1000; ++n) checks.add(record(n, n + 1, 0, 0, 0, 1));
  EXPECT_EQ(1000, checks.low_capacity().count);
  EXPECT_EQ(k_listed_records, checks.low_capacity().first.size());
  EXPECT_EQ(1000, checks.no_volume().count);
  EXPECT_EQ(k_listed_no_volume, checks.no_volume().first.size());
  EXPECT_EQ(0, checks.no_volume().first.front().a_node) << "in file order";
}

// A record of the implausible-link checks: miles and minutes in hundredths,
// as the network stores them.
EvaluatedLink timed(std::int32_t distance, std::int32_t ff_time, std::int32_t time, float volume, float capacity) {
  // Every timed record is a one-lane link 1-2 without a count, so only distance, times, volume and
  // capacity vary between cases.
  EvaluatedLink link = record(1, 2, volume, 0, capacity, 1);
  link.distance_hundredths = distance;
  link.ff_time_hundredths = ff_time;
  link.time_hundredths = time;
  return link;
}

// Each case a record and the checks it fails, worked out from its figures:
// speed = miles / (minutes / 60).
TEST(DataChecks, ImplausibleLinksByTheirFigures) {
  using I = Implausible;
  struct Case {
    const char* what;
    EvaluatedLink link;
    std::vector<Implausible> failed;
  };
  const std::vector<Case> cases = {
      {"1 mile in 1.0 and 1.2 minutes: 60 and 50 mph", timed(100, 100, 120, 900, 2000), {}},
      {"1 mile in 0.70 minutes: 85.71 mph, both times", timed(100, 70, 70, 900, 2000),
       {I::fast_congested, I::fast_free_flow}},
      {"1 mile in 0.71 minutes: 84.51 mph, not above 85", timed(100, 71, 71, 900, 2000), {}},
      {"17.2 miles in 0.6 minutes: a centroid connector at 1,720 mph", timed(1720, 60, 60, 900, 2000),
       {I::fast_congested, I::fast_free_flow}},
      {"0.5 mile in 16 minutes: 1.875 mph congested", timed(50, 100, 1600, 900, 2000), {I::slow_congested}},
      {"1 mile in 30 minutes: exactly 2 mph, not below", timed(100, 100, 3000, 900, 2000), {}},
      {"congested 0.9 below free-flow 1.0", timed(100, 100, 90, 900, 2000), {I::time_below_free_flow}},
      {"no congested time: no speed, and below the free-flow time", timed(100, 100, 0, 900, 2000),
       {I::time_below_free_flow}},
      {"no distance: no speed", timed(0, 100, 120, 900, 2000), {}},
      {"capacity 0 and volume 1", timed(100, 100, 120, 1, 0), {I::no_capacity}},
      {"capacity 0 and no volume", timed(100, 100, 120, 0, 0), {}},
      {"volume/capacity 3.0005", timed(100, 100, 120, 6001, 2000), {I::over_three}},
      {"volume/capacity exactly 3: not above", timed(100, 100, 120, 6000, 2000), {}},
  };
  DataChecks checks;
  // Counts, per check index, how many cases fail that check; the tallies of checks.implausible()
  // must match once all cases are added.
  std::array<std::int64_t, k_implausible_checks.size()> expected{};
  for (const Case& c : cases) {
    unsigned bits = 0;
    for (Implausible check : c.failed) {
      // implausible_checks returns a mask with bit n set for the check whose enumerator value is
      // n.
      bits |= 1u << static_cast<unsigned>(check);
      ++expected[static_cast<std::size_t>(check)];
    }
    // The cases place the default limit at 85 mph: a mile in 0.70 minutes (85.71 mph) fails, and
    // in 0.71 minutes (84.51 mph) it passes.
    EXPECT_EQ(bits, implausible_checks(c.link, k_default_speed_limit_mph)) << c.what;
    checks.add(c.link);
  }
  for (std::size_t i = 0; i < k_implausible_checks.size(); ++i)
    EXPECT_EQ(expected[i], checks.implausible()[i].count) << k_implausible_checks[i].measure;

  // The limit is the run's: at 90 mph the 85.71 mph record passes.
  EXPECT_EQ(0u, implausible_checks(timed(100, 70, 70, 900, 2000), 90.0));
  EXPECT_EQ("Congested speed above 70.5 mph", implausible_words(k_implausible_checks[0], 70.5));
  // A listed record carries what the page shows of it.
  const CheckedLink& fast = checks.implausible()[0].first.front();
  // The stored hundredths 100 and 70 come back as 1.0 mile and 0.7 minutes.
  EXPECT_DOUBLE_EQ(1.0, fast.miles);
  EXPECT_DOUBLE_EQ(0.7, fast.minutes);
}

}  // namespace
}  // namespace norax
