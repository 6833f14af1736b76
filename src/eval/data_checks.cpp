/*
 * DataChecks receives each evaluated link through add and each link skipped for its type through
 * skip, in file order. add builds one CheckedLink per record and files it under every rule it
 * breaks. Each CheckedLinks counts all its matches but stores only the first few.
 * implausible_checks returns the failed speed, capacity and time checks as a bit set indexed like
 * k_implausible_checks.
 */
#include "eval/data_checks.h"

#include <cmath>
#include <limits>

#include "base/shortest_text.h"

namespace norax {
namespace {

std::size_t code_index(std::int32_t code) {
  // Codes outside 1..99 share slot 0 of the per-type tallies.
  return code >= 1 && code <= k_checked_type_codes ? static_cast<std::size_t>(code) : 0;
}

double speed_mph(std::int32_t distance_hundredths, std::int32_t time_hundredths) {
  // A distance or time of 0 or less gives NaN, and any comparison with NaN is false, so such a
  // record fails no speed check. Example: 150 and 300 hundredths are 1.5 miles in 3 minutes, so
  // 1.5 / 0.05 = 30 mph.
  if (distance_hundredths <= 0 || time_hundredths <= 0) return std::numeric_limits<double>::quiet_NaN();
  return distance_hundredths / 100.0 / (time_hundredths / 100.0 / 60.0);
}

}  // namespace

double congested_speed_mph(const EvaluatedLink& link) {
  return speed_mph(link.distance_hundredths, link.time_hundredths);
}

double free_flow_speed_mph(const EvaluatedLink& link) {
  return speed_mph(link.distance_hundredths, link.ff_time_hundredths);
}

unsigned implausible_checks(const EvaluatedLink& link, double speed_limit_mph) {
  const double congested = congested_speed_mph(link), free_flow = free_flow_speed_mph(link);
  // The bit position is the enum value, which equals the index in k_implausible_checks because the
  // array lists the checks in enum order.
  auto bit = [](Implausible check, bool failed) { return failed ? 1u << static_cast<unsigned>(check) : 0u; };
  return bit(Implausible::fast_congested, congested > speed_limit_mph) |
         bit(Implausible::slow_congested, congested < k_speed_floor_mph) |
         bit(Implausible::fast_free_flow, free_flow > speed_limit_mph) |
         bit(Implausible::no_capacity, link.capacity == 0.0f && link.volume > 0.0f) |
         bit(Implausible::over_three, link.capacity != 0.0f && link.volume_capacity > k_implausible_volume_capacity) |
         bit(Implausible::time_below_free_flow, link.time_hundredths < link.ff_time_hundredths);
}

std::string implausible_words(const ImplausibleCheck& check, double speed_limit_mph) {
  std::string words(check.words);
  const std::size_t at = words.find("LIMIT");
  // Only the first LIMIT, five characters, is replaced; words without it are returned unchanged.
  if (at != std::string::npos) words.replace(at, 5, shortest_text(speed_limit_mph));
  return words;
}

void CheckedLinks::add(const CheckedLink& link, std::size_t limit) {
  // count grows with every record, and only storage stops at the limit.
  ++count;
  if (first.size() < limit) first.push_back(link);
}

void DataChecks::add(const EvaluatedLink& link) {
  ++m_evaluated;
  if (link.two_way) ++m_two_way;
  const CheckedLink checked{link.a_node,
                            link.b_node,
                            link.volume,
                            link.count,
                            link.capacity,
                            link.lanes,
                            link.ft_code,
                            link.distance_hundredths / 100.0,
                            link.ff_time_hundredths / 100.0,
                            link.time_hundredths / 100.0,
                            link.volume_capacity};
  // A lane count of 0 or less is taken as one lane: a capacity of 150 on 2 lanes is below 200 and
  // listed, while on 0 lanes it is compared with 100.
  const float lanes = static_cast<float>(link.lanes > 0 ? link.lanes : 1);
  if (link.capacity < k_capacity_floor_per_lane * lanes) m_low_capacity.add(checked, k_listed_records);
  // The record's own volume/capacity (formed in double; against 2 it decides
  // as the rounded single-precision quotient did, both exactly).
  if (link.capacity > 0.0f && link.volume_capacity > static_cast<double>(k_over_capacity_ratio))
    m_over_capacity.add(checked, k_listed_records);
  if (link.volume < k_no_volume_below) {
    // Counted records without volume are a subset of the no-volume ones and are tested only inside
    // this branch.
    m_no_volume.add(checked, k_listed_no_volume);
    if (link.count != 0.0f) m_counted_no_volume.add(checked, k_listed_no_volume);
  }
  const unsigned failed = implausible_checks(link, m_speed_limit);
  // Stops at once when no check failed; otherwise bit c selects the list of check c.
  for (std::size_t c = 0; failed != 0 && c < k_implausible_checks.size(); ++c)
    if ((failed >> c & 1u) != 0) m_implausible[c].add(checked, k_listed_implausible);
}

void DataChecks::skip(const SkippedLink& link) {
  ++m_skipped;
  // A record skipped for both types is counted in both tables, while m_skipped counts it once.
  if (!link.ft_selected) ++m_skipped_ft[code_index(link.ft_code)];
  if (!link.at_selected) ++m_skipped_at[code_index(link.at_code)];
}

}  // namespace norax
