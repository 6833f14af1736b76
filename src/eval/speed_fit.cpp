/*
 * Compares observed speeds with modelled congested speeds. SpeedCollector takes each evaluated
 * link through add, turns each of its speed observations into a modelled speed for that
 * observation's period, and feeds SpeedAccumulators kept per period, per link set and per
 * facility-type slot. report then reads every accumulator's summary along with the sampled points.
 * SpeedAccumulator sums miles and hours, so its means are distance over time, and it counts each
 * link's percent gap into bands. period_of shifts the index by one, so period -1 reaches the whole
 * day.
 */
#include "eval/speed_fit.h"

#include <cmath>

namespace norax {
namespace {

constexpr int k_entry_codes = 256;  // facility-type codes a link entry holds: 8 bits at most

}  // namespace

void SpeedAccumulator::add(double miles, double modelled, double observed) {
  ++m_links;
  m_miles += miles;
  // Hours are miles over mph, so summary's mean is total miles over total hours.
  m_modelled_hours += miles / modelled;
  m_observed_hours += miles / observed;
  const double gap = std::abs((modelled - observed) / observed * 100.0);
  // Gap 10 stays in band 0 because the test is strict; 13.3 goes to band 1; 45 runs past every
  // bound into band 4.
  std::size_t band = 0;
  while (band < k_speed_gap_bands.size() && gap > k_speed_gap_bands[band]) ++band;
  ++m_bands[band];
}

SpeedSummary SpeedAccumulator::summary() const {
  SpeedSummary s;
  s.links = m_links;
  s.miles = m_miles;
  // With no links the means, ratio and shares stay unset instead of dividing by zero.
  if (m_links == 0) return s;
  // For 1 mile at 30 mph plus 1 mile at 60 mph, the hours are 0.05, so the mean is 2 / 0.05 = 40
  // mph, not 45.
  s.modelled_mean = m_miles / m_modelled_hours;
  s.observed_mean = m_miles / m_observed_hours;
  s.ratio = *s.modelled_mean / *s.observed_mean;
  for (std::size_t b = 0; b < m_bands.size(); ++b)
    s.gap_shares[b] = static_cast<double>(m_bands[b]) / static_cast<double>(m_links) * 100.0;
  return s;
}

// Element 0 is the whole day, with no name and no group; the rest follow speeds.periods() in
// order, which is what lets period_of(i) reach the i-th period.
SpeedCollector::SpeedCollector(const ObservedSpeeds& speeds) : m_rows(speeds.rows()) {
  m_periods.push_back({});
  for (const SpeedPeriod& period : speeds.periods()) {
    Period p;
    p.name = period.name;
    p.group = period.group;
    m_periods.push_back(std::move(p));
  }
  for (Period& p : m_periods) {
    p.points.period = p.name;
    for (std::size_t set = 0; set < 2; ++set) {
      // Slot 0 gathers every type and slots 1..256 hold codes 0..255.
      p.sums[set].resize(k_entry_codes + 1);
      p.seen[set].resize(k_entry_codes + 1);
    }
  }
}

void SpeedCollector::add(const EvaluatedLink& link) {
  if (link.speeds == nullptr) return;
  // For a count of 1000, volumes from 800 to 1200 match.
  const bool count_match =
      link.counted() && std::abs(static_cast<double>(link.volume) - static_cast<double>(link.count)) <=
                            k_speed_count_match * static_cast<double>(link.count);
  const double miles = link.distance_hundredths / 100.0;
  // A code outside 0..255 becomes 0, so that link feeds only the every-type slot.
  const std::size_t code =
      link.ft_code >= 0 && link.ft_code < k_entry_codes ? static_cast<std::size_t>(link.ft_code) + 1 : 0;
  for (const SpeedObservation& observation : *link.speeds) {
    Period& period = period_of(observation.period);
    // Groups count from 1: the link's time for the group is used when the link has that many
    // groups; otherwise its own congested time is used.
    const std::int32_t time = period.group && *period.group <= link.groups
                                  ? link.group_times[static_cast<std::size_t>(*period.group - 1)]
                                  : link.time_hundredths;
    if (link.distance_hundredths <= 0 || time <= 0) {
      ++m_no_modelled_speed;
      continue;
    }
    ++m_observations;
    // Time is in hundredths of minutes: 150 is 0.025 h, and 0.50 miles over it gives 20 mph.
    const double modelled = miles / (time / 100.0 / 60.0);
    // Count-matched links go into both sets; the rest go only into set 0.
    for (std::size_t set = 0; set < (count_match ? 2u : 1u); ++set) {
      period.sums[set][0].add(miles, modelled, observation.speed_mph);
      period.seen[set][0] = true;
      if (code != 0) {
        period.sums[set][code].add(miles, modelled, observation.speed_mph);
        period.seen[set][code] = true;
      }
    }
    // Every observation is counted, but only the first k_speed_points are kept as points.
    ++period.points.observations;
    if (period.points.points.size() < k_speed_points)
      period.points.points.push_back({link.ft_code, modelled, observation.speed_mph,
                                      link.has_capacity() ? link.volume_capacity : std::nan(""), count_match});
  }
}

SpeedReport SpeedCollector::report() const {
  SpeedReport report;
  report.rows = m_rows;
  report.observations = m_observations;
  report.no_modelled_speed = m_no_modelled_speed;
  for (const Period& period : m_periods) {
    // A period without observations gives neither points nor strata.
    if (period.points.observations == 0) continue;
    report.points.push_back(period.points);
    for (std::size_t set = 0; set < 2; ++set)
      for (std::size_t index = 0; index < period.sums[set].size(); ++index) {
        // Every type is there for both sets, even without a link within 20 %.
        if (index != 0 && !period.seen[set][index]) continue;
        // Index 0 becomes ft_code -1, every type.
        report.strata.push_back({period.name, static_cast<int>(index) - 1, set == 1, period.sums[set][index].summary()});
      }
  }
  return report;
}

}  // namespace norax
