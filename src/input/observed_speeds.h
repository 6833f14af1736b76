// NXSPEEDS.CSV: observed speeds of the network's links, as norax-net build
// writes them beside the network: `a,b,period,speed_mph,epochs,matched_share`,
// one row per link and period. a and b are the node numbers of a stored link
// entry; period is empty for a speed of the whole day (a table without
// periods), else a period of NXPERIODMAP.CSV, which gives the group of the
// network whose congested times the period's modelled speeds come from;
// speed_mph is the space-mean (harmonic) speed, above 0; epochs and
// matched_share are optional. Columns are found by name.
//
// A period that NXPERIODMAP.CSV does not name, a speed that is not above 0
// and a link given twice for a period end the run with a file-layer error
// naming the file and the line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "input/period_map.h"

namespace norax {

class CsvRows;

inline constexpr const char* k_speeds_file_name = "NXSPEEDS.CSV";

// A period of the speeds: its name, and the 1-based group of the network its
// modelled times are in (none: the whole day, the link's congested time as the
// run takes it).
struct SpeedPeriod {
  std::string name;
  std::optional<int> group;
};

struct SpeedObservation {
  int period = -1;  // index into ObservedSpeeds::periods; -1 for the whole day without a period
  double speed_mph = 0.0;
  std::optional<double> epochs;
  std::optional<double> matched_share;
};

class ObservedSpeeds {
 public:
  bool present() const { return m_present; }
  // The periods of the rows, in the order they first appear.
  const std::vector<SpeedPeriod>& periods() const { return m_periods; }
  std::int64_t rows() const { return m_rows; }
  // A link's observations, or none.
  const std::vector<SpeedObservation>* find(std::int32_t a_node, std::int32_t b_node) const;

  // Reads the rows of the file into speeds that are present.
  void read(CsvRows& rows, const PeriodMap& map);

 private:
  bool m_present = false;
  std::vector<SpeedPeriod> m_periods;
  std::int64_t m_rows = 0;
  std::unordered_map<std::uint32_t, std::vector<SpeedObservation>> m_by_link;
};

ObservedSpeeds parse_observed_speeds(std::string_view contents, const std::string& display_name,
                                     const PeriodMap& periods);
// NXSPEEDS.CSV of `dir` when it is there, else speeds that are not present.
ObservedSpeeds read_observed_speeds(const std::filesystem::path& dir, const PeriodMap& periods);

}  // namespace norax
