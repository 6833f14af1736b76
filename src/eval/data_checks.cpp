#include "eval/data_checks.h"

namespace norax {
namespace {

std::size_t code_index(std::int32_t code) {
  return code >= 1 && code <= k_checked_type_codes ? static_cast<std::size_t>(code) : 0;
}

}  // namespace

void CheckedLinks::add(const CheckedLink& link, std::size_t limit) {
  ++count;
  if (first.size() < limit) first.push_back(link);
}

void DataChecks::add(const EvaluatedLink& link) {
  ++m_evaluated;
  if (link.two_way) ++m_two_way;
  const CheckedLink checked{link.a_node, link.b_node, link.volume, link.count, link.capacity, link.lanes};
  const float lanes = static_cast<float>(link.lanes > 0 ? link.lanes : 1);
  if (link.capacity < k_capacity_floor_per_lane * lanes) m_low_capacity.add(checked, k_listed_records);
  // The record's own volume/capacity (formed in double; against 2 it decides
  // as the rounded single-precision quotient did, both exactly).
  if (link.capacity > 0.0f && link.volume_capacity > k_over_capacity_ratio)
    m_over_capacity.add(checked, k_listed_records);
  if (link.volume < k_no_volume_below) {
    m_no_volume.add(checked, k_listed_no_volume);
    if (link.count != 0.0f) m_counted_no_volume.add(checked, k_listed_no_volume);
  }
}

void DataChecks::skip(const SkippedLink& link) {
  ++m_skipped;
  if (!link.ft_selected) ++m_skipped_ft[code_index(link.ft_code)];
  if (!link.at_selected) ++m_skipped_at[code_index(link.at_code)];
}

}  // namespace norax
