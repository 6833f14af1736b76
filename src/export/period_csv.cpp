/*
 * Writes NXPERIODS.CSV one line per count row, and looks up a row's observed speed. Each output
 * row index passes through comparisons.sorted_of first; that index then reads counts.rows, volumes
 * and comparison_of, so all three must share it. A missing value leaves its cell empty rather than
 * zero, and every line keeps all eleven cells.
 */
#include "export/period_csv.h"

#include "base/csv_text.h"
#include "base/text_output.h"
#include "export/output_files.h"

namespace norax {

// Scans the link's observations once. An observation whose period has the exact name returns at
// once; otherwise the first one in the same group is kept as the fallback. Example: for period
// "AM" in group 0, an observation of another period stored in group 1 is kept, until a later one
// named "AM" returns instead.
std::optional<double> observed_speed_of_period(const ObservedSpeeds& speeds, std::int32_t a_node, std::int32_t b_node,
                                               std::string_view period, int group) {
  const std::vector<SpeedObservation>* observations = speeds.find(a_node, b_node);
  if (observations == nullptr) return std::nullopt;
  std::optional<double> by_group;
  for (const SpeedObservation& observation : *observations) {
    // A negative period index marks an observation without a period, which can only fit the total
    // period (group -1).
    const SpeedPeriod* own =
        observation.period < 0 ? nullptr : &speeds.periods()[static_cast<std::size_t>(observation.period)];
    const std::optional<int> own_group = own != nullptr ? own->group : std::nullopt;
    if (own != nullptr && own->name == period) return observation.speed_mph;
    // The caller's group is 0-based and a stored group is one higher, so group 0 matches stored
    // group 1. Group -1 matches only observations whose period has no group, or that have no
    // period at all.
    const bool same_group = group < 0 ? !own_group : own_group && *own_group == group + 1;
    // Only the first group match is kept; later ones never override it.
    if (same_group && !by_group) by_group = observation.speed_mph;
  }
  // This is none when neither a name nor a group matched, which leaves the cell blank.
  return by_group;
}

void write_period_csv(const std::filesystem::path& dir, const PeriodCounts& counts,
                      const std::vector<PeriodVolume>& volumes, const PeriodComparisons& comparisons,
                      const ObservedSpeeds* speeds) {
  TextOutput file;
  // The file is created under its temporary name and becomes NXPERIODS.CSV only when the run ends
  // normally.
  create_optional_output(file, dir, k_periods_csv_file_name);
  std::string line;
  for (std::string_view column : period_csv::columns) {
    if (!line.empty()) line += ',';
    append_csv_field(line, column);
  }
  file.line(line);
  for (std::uint32_t row = 0; row < counts.rows.size(); ++row) {
    const std::uint32_t sorted = comparisons.sorted_of(row);
    const PeriodCount& count = counts.rows[sorted];
    const PeriodVolume& volume = volumes[sorted];
    const CountStratum& stratum = counts.strata[static_cast<std::size_t>(count.stratum)];
    const PeriodComparisons::Comparison& c = comparisons.comparison_of(sorted);
    line = std::to_string(count.a_node) + ',' + std::to_string(count.b_node) + ',';
    append_csv_field(line, stratum.period);
    line += ',';
    append_csv_field(line, stratum.vehicle_class);
    line += ',';
    if (volume.found) append_csv_number(line, volume.volume);
    line += ',';
    append_csv_number(line, count.count);
    line += ',';
    if (c.complete) append_csv_number(line, c.volume - c.count);
    line += ',';
    // A complete comparison with a count of 0 gets no ratio, which avoids dividing by zero; the
    // difference and GEH are still written.
    if (c.complete && c.count != 0.0) append_csv_number(line, c.volume / c.count);
    line += ',';
    // The period's hours are passed so that the GEH is taken on hourly flows.
    if (c.complete) append_csv_number(line, hourly_geh(c.volume, c.count, counts.hours_of(stratum.period)));
    line += ',';
    // A negative station index means the count has no station.
    if (count.station >= 0) append_csv_field(line, counts.stations[static_cast<std::size_t>(count.station)]);
    line += ',';
    // Without speeds the last cell stays empty, but the comma already written keeps the line as
    // wide as the header.
    if (speeds != nullptr)
      if (const std::optional<double> speed =
              observed_speed_of_period(*speeds, count.a_node, count.b_node, stratum.period, count.group))
        append_csv_number(line, *speed);
    file.line(line);
  }
  file.close();
}

}  // namespace norax
