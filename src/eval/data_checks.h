// The data checks of a run: what in the inputs a reviewer should know before
// trusting the figures. The link pass hands over every record it evaluates and
// every record it skips because its facility or area type is not selected; the
// checks keep counts and the first few records of each kind, so their memory
// does not grow with the network.
//
//   skipped types        records skipped, per facility-type and area-type code
//   low capacity         capacity per lane below k_capacity_floor_per_lane
//   over capacity        volume/capacity above 2
//   counted, no volume   a count other than 0 and a volume below 2
//   no volume            a volume below 2, each direction of a two-way road on
//                        its own (the report lists only one direction)
// and the implausible links (k_implausible_checks), each speed and time in
// double precision from the stored hundredths:
//   congested speed above the limit   miles / (congested minutes / 60) above
//                                     the speed limit (NXTARGET.SYN's SPL, 85
//                                     mph by default); distance and congested
//                                     time above 0
//   congested speed below 2 mph       the same speed below k_speed_floor_mph
//   free-flow speed above the limit   miles / (free-flow minutes / 60) above
//                                     the limit; distance and free-flow time
//                                     above 0
//   capacity 0 with volume            capacity 0 and a volume above 0
//   volume/capacity above 3           the record's volume/capacity above 3
//   congested time below free-flow    congested minutes below free-flow ones
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "eval/evaluated_link.h"

namespace norax {

inline constexpr float k_capacity_floor_per_lane = 100.0f;
inline constexpr float k_over_capacity_ratio = 2.0f;
inline constexpr float k_no_volume_below = 2.0f;  // the report's no-volume rule
inline constexpr std::size_t k_listed_records = 10;
inline constexpr std::size_t k_listed_no_volume = 500;
inline constexpr std::size_t k_listed_implausible = 500;
inline constexpr int k_checked_type_codes = 99;  // codes 1..99; other codes are counted together
inline constexpr double k_default_speed_limit_mph = 85.0;
inline constexpr double k_speed_floor_mph = 2.0;
inline constexpr double k_implausible_volume_capacity = 3.0;

// The checks of implausible links, in the order the page and NXFIT.CSV give
// them: the name NXFIT.CSV gives its count (measure of stratum_kind
// data_check) and the words of the page ("LIMIT" stands for the speed limit).
enum class Implausible { fast_congested, slow_congested, fast_free_flow, no_capacity, over_three, time_below_free_flow };
struct ImplausibleCheck {
  Implausible check;
  std::string_view measure;
  std::string_view words;
};
inline constexpr std::array<ImplausibleCheck, 6> k_implausible_checks = {{
    {Implausible::fast_congested, "congested_speed_above_limit", "Congested speed above LIMIT mph"},
    {Implausible::slow_congested, "congested_speed_below_2", "Congested speed below 2 mph"},
    {Implausible::fast_free_flow, "free_flow_speed_above_limit", "Free-flow speed above LIMIT mph"},
    {Implausible::no_capacity, "capacity_0_with_volume", "Capacity 0 with a volume"},
    {Implausible::over_three, "volume_capacity_above_3", "Volume/capacity above 3"},
    {Implausible::time_below_free_flow, "congested_time_below_free_flow", "Congested time below free-flow time"},
}};

// A link record's congested and free-flow speeds, mph, in double precision
// from the stored hundredths; NaN where the distance or the time is not above 0.
double congested_speed_mph(const EvaluatedLink& link);
double free_flow_speed_mph(const EvaluatedLink& link);
// Bit (1 << index in k_implausible_checks) for each check the record fails.
unsigned implausible_checks(const EvaluatedLink& link, double speed_limit_mph);
// The words of a check on the page, the limit filled in.
std::string implausible_words(const ImplausibleCheck& check, double speed_limit_mph);

struct CheckedLink {
  std::int32_t a_node = 0;
  std::int32_t b_node = 0;
  float volume = 0.0f;
  float count = 0.0f;
  float capacity = 0.0f;
  std::int32_t lanes = 0;
  std::int32_t ft_code = 0;
  double miles = 0.0;
  double ff_minutes = 0.0;
  double minutes = 0.0;
  double volume_capacity = 0.0;  // NaN without a capacity
};

// Records of one kind: how many, and the first `limit` of them in file order.
struct CheckedLinks {
  std::int64_t count = 0;
  std::vector<CheckedLink> first;

  void add(const CheckedLink& link, std::size_t limit);
};

class DataChecks : public LinkObserver {
 public:
  explicit DataChecks(double speed_limit_mph = k_default_speed_limit_mph) : m_speed_limit(speed_limit_mph) {}
  void add(const EvaluatedLink& link) override;
  void skip(const SkippedLink& link) override;

  std::int64_t evaluated() const { return m_evaluated; }
  std::int64_t skipped() const { return m_skipped; }
  // Evaluated records that are one direction of a two-way road.
  std::int64_t two_way() const { return m_two_way; }
  // Index 1..99 the code, 0 every code outside 1..99.
  const std::array<std::int64_t, k_checked_type_codes + 1>& skipped_ft() const { return m_skipped_ft; }
  const std::array<std::int64_t, k_checked_type_codes + 1>& skipped_at() const { return m_skipped_at; }
  const CheckedLinks& low_capacity() const { return m_low_capacity; }
  const CheckedLinks& over_capacity() const { return m_over_capacity; }
  const CheckedLinks& counted_no_volume() const { return m_counted_no_volume; }
  const CheckedLinks& no_volume() const { return m_no_volume; }
  // The records of each implausible-link check, by its index in
  // k_implausible_checks; the first k_listed_implausible of each listed.
  const std::array<CheckedLinks, k_implausible_checks.size()>& implausible() const { return m_implausible; }
  double speed_limit() const { return m_speed_limit; }

 private:
  std::int64_t m_evaluated = 0;
  std::int64_t m_skipped = 0;
  std::int64_t m_two_way = 0;
  std::array<std::int64_t, k_checked_type_codes + 1> m_skipped_ft{};
  std::array<std::int64_t, k_checked_type_codes + 1> m_skipped_at{};
  CheckedLinks m_low_capacity;
  CheckedLinks m_over_capacity;
  CheckedLinks m_counted_no_volume;
  CheckedLinks m_no_volume;
  double m_speed_limit;
  std::array<CheckedLinks, k_implausible_checks.size()> m_implausible;
};

}  // namespace norax
