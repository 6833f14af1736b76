// Observed speeds (NXSPEEDS.CSV) against the modelled congested speeds of a
// validation run, per period and facility type, in double precision.
//
// A link record with an observed speed is one observation of each period the
// speed is of; its modelled speed is the distance over the congested time of
// the period's group (for the whole day, and a period without a group, the
// link's congested time as the run takes it): miles / (minutes / 60), from
// the stored hundredths. A record without distance or that time has no
// modelled speed and is left out (counted in `no_modelled_speed`). Every
// period is compared twice: over every link with a speed, and over the links
// whose volume lies within 20 % of their count (|volume - count| at most 20 %
// of the count), so that a volume error does not pass for a speed error.
//
// For a set of observations with lengths L, modelled speeds m and observed
// speeds o:
//   mean speed          sum L / sum (L / s), the length-weighted harmonic
//                       (space-mean) speed: total distance over total time
//   speed ratio         modelled mean speed / observed mean speed
//   gap                 (m - o) / o * 100 of each link; the shares of links
//                       whose gap lies within 10 %, above 10 up to 20 %, above
//                       20 up to 30 %, above 30 up to 40 % and above 40 %,
//                       either way, percent
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "eval/evaluated_link.h"
#include "input/observed_speeds.h"

namespace norax {

inline constexpr double k_speed_count_match = 0.20;  // volume within 20 % of the count
inline constexpr std::array<double, 4> k_speed_gap_bands = {10.0, 20.0, 30.0, 40.0};  // percent, either way
inline constexpr std::size_t k_speed_points = 4000;  // points each period keeps for the page

struct SpeedSummary {
  int links = 0;
  double miles = 0.0;
  std::optional<double> modelled_mean;  // mph
  std::optional<double> observed_mean;
  std::optional<double> ratio;
  // Shares of the links, percent: within the first band, between each band
  // and the next, beyond the last.
  std::array<std::optional<double>, k_speed_gap_bands.size() + 1> gap_shares;
};

class SpeedAccumulator {
 public:
  void add(double miles, double modelled, double observed);
  SpeedSummary summary() const;

 private:
  int m_links = 0;
  double m_miles = 0.0, m_modelled_hours = 0.0, m_observed_hours = 0.0;
  std::array<int, k_speed_gap_bands.size() + 1> m_bands{};
};

// The comparison of one period, facility type and set of links.
struct SpeedStratum {
  std::string period;  // empty for the whole day
  int ft_code = 0;     // -1: every facility type
  bool count_match = false;  // only the links within 20 % of their count
  SpeedSummary summary;
};

// One observation as the page draws it.
struct SpeedPoint {
  int ft_code = 0;
  double modelled = 0.0;
  double observed = 0.0;
  double volume_capacity = 0.0;  // NaN without a capacity
  bool count_match = false;
};

struct SpeedPeriodPoints {
  std::string period;  // empty for the whole day
  std::vector<SpeedPoint> points;  // the first k_speed_points, in file order
  std::int64_t observations = 0;
};

struct SpeedReport {
  std::vector<SpeedStratum> strata;  // by period (the whole day first), set, every type then by code
  std::vector<SpeedPeriodPoints> points;  // the periods with observations, as the strata
  std::int64_t rows = 0;               // rows of NXSPEEDS.CSV
  std::int64_t observations = 0;       // of them, on evaluated records with a modelled speed
  std::int64_t no_modelled_speed = 0;  // on evaluated records without one
};

class SpeedCollector : public LinkObserver {
 public:
  explicit SpeedCollector(const ObservedSpeeds& speeds);
  void add(const EvaluatedLink& link) override;
  SpeedReport report() const;

 private:
  struct Period {
    std::string name;
    std::optional<int> group;
    // [0] every link, [1] the links within 20 % of their count; index 0 of
    // each every type, code + 1 the facility type.
    std::array<std::vector<SpeedAccumulator>, 2> sums;
    std::array<std::vector<bool>, 2> seen;
    SpeedPeriodPoints points;
  };
  Period& period_of(int index) { return m_periods[static_cast<std::size_t>(index + 1)]; }

  std::vector<Period> m_periods;  // [0] the whole day, then the periods of the speeds
  std::int64_t m_rows = 0;
  std::int64_t m_observations = 0;
  std::int64_t m_no_modelled_speed = 0;
};

}  // namespace norax
