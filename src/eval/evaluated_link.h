// What the link pass hands to the outputs that watch it: each record that
// passed every filter as it was evaluated (for the link CSV export and the fit
// statistics), and each entry as read (for the ASCII export), without touching
// the statistics block.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace norax {

struct SpeedObservation;

struct EvaluatedLink {
  std::int32_t a_node = 0;
  std::int32_t b_node = 0;
  std::int32_t ft_code = 0;
  std::int32_t ft_cell = 0;
  std::int32_t at_code = 0;
  std::int32_t at_cell = 0;
  std::int32_t lanes = 0;       // as stored
  std::int32_t lane_class = 0;  // 1..9
  float weight = 0.0f;          // 0.5 for a direction of a two-way link
  bool two_way = false;
  float miles = 0.0f;
  // Distance and times as the network stores them, in hundredths.
  std::int32_t distance_hundredths = 0;
  std::int32_t ff_time_hundredths = 0;
  std::int32_t time_hundredths = 0;
  float ff_minutes = 0.0f;
  float minutes = 0.0f;
  float speed = 0.0f;  // miles / (minutes / 60); 0 when either is 0
  float volume = 0.0f;
  float count = 0.0f;
  float capacity = 0.0f;
  int los_class = 0;  // 1..6, the class of the mileage table (1 without capacity)
  std::int32_t screenline = 0;
  std::int32_t construction_code = 0;
  std::int32_t group_value = 0;
  // The figures every output shows, formed once by the link pass
  // (eval/link_figures.h); NaN where undefined.
  double volume_capacity = std::numeric_limits<double>::quiet_NaN();  // with a capacity
  double volume_minus_count = std::numeric_limits<double>::quiet_NaN();  // with a count
  double volume_count = std::numeric_limits<double>::quiet_NaN();        // with a count
  double geh = std::numeric_limits<double>::quiet_NaN();                 // with a count
  // The link's observed speeds of NXSPEEDS.CSV (none without the file or a
  // row of the link), and among them the speed of the whole day without a
  // period (NaN without one).
  const std::vector<SpeedObservation>* speeds = nullptr;
  double observed_speed = std::numeric_limits<double>::quiet_NaN();
  // The congested time of each of the network's groups, hundredths of a
  // minute as stored: valid only while the record is handed over.
  const std::int16_t* group_times = nullptr;
  int groups = 0;
  // The entry's stored volumes, group g and value column v (0-based) at
  // g * values + v, of which columns 0..counted_values - 1 make the link
  // volume: valid only while the record is handed over.
  const std::int32_t* stored_volumes = nullptr;
  int values = 0;
  int counted_values = 0;

  bool counted() const { return count != 0.0f; }
  bool has_capacity() const { return capacity != 0.0f; }
};

// A record the link pass passes over because its facility or area type is not
// selected (the records of NXSKIP.LNK).
struct SkippedLink {
  std::int32_t a_node = 0;
  std::int32_t b_node = 0;
  std::int32_t ft_code = 0;
  std::int32_t at_code = 0;
  bool ft_selected = false;
  bool at_selected = false;
};

// Receives every evaluated record, and every record skipped for its type, in
// file order.
class LinkObserver {
 public:
  virtual ~LinkObserver() = default;
  virtual void add(const EvaluatedLink& link) = 0;
  virtual void skip(const SkippedLink&) {}
};

// One link entry as the link pass exports it: every entry the network holds,
// before any filter.
struct LinkExportRecord {
  std::int32_t a_node, b_node;
  int ft, at, lanes, group_value, distance, ff_time, congested_time;  // hundredths as stored
  float volume;
  std::int32_t capacity, count;
  const float* column_volumes;  // column_volumes[0..values-1]: each column summed over the groups
  int values;                   // V of the network
};

// Receives every link entry of the network, in file order (the ASCII export).
class LinkExportObserver {
 public:
  virtual ~LinkExportObserver() = default;
  virtual void add(const LinkExportRecord& record) = 0;
};

}  // namespace norax
