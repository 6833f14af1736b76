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
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "eval/evaluated_link.h"

namespace norax {

inline constexpr float k_capacity_floor_per_lane = 100.0f;
inline constexpr float k_over_capacity_ratio = 2.0f;
inline constexpr float k_no_volume_below = 2.0f;  // the report's no-volume rule
inline constexpr std::size_t k_listed_records = 10;
inline constexpr std::size_t k_listed_no_volume = 500;
inline constexpr int k_checked_type_codes = 99;  // codes 1..99; other codes are counted together

struct CheckedLink {
  std::int32_t a_node = 0;
  std::int32_t b_node = 0;
  float volume = 0.0f;
  float count = 0.0f;
  float capacity = 0.0f;
  std::int32_t lanes = 0;
};

// Records of one kind: how many, and the first `limit` of them in file order.
struct CheckedLinks {
  std::int64_t count = 0;
  std::vector<CheckedLink> first;

  void add(const CheckedLink& link, std::size_t limit);
};

class DataChecks : public LinkObserver {
 public:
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
};

}  // namespace norax
