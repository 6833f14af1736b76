// NXPERIODS.CSV (profile key PERIODCSV, validation runs with NXCOUNTS.CSV):
// one row per count of NXCOUNTS.CSV, in its order:
//   a,b,period,class,volume,count,difference,ratio,hourly_geh,station
// volume is the row's own link's volume of its group and value column (empty
// when the link pass did not evaluate the link); difference (volume - count),
// ratio (volume / count, empty for a count of 0) and hourly_geh (on the
// period's hourly flows, eval/period_fit.h) are those of the row's
// comparison: for the rows of a station, the station's summed volume against
// its count, the same on each of its rows; empty when a link of the
// comparison was not evaluated. observed_speed is the row's link's observed
// speed of NXSPEEDS.CSV (mph) for the row's period: the speed of a period
// with the row's period's group (for the total period, the speed without a
// period or of a period without a group), a period of the same name first;
// empty without one. Lines end with CR LF.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eval/period_fit.h"
#include "input/observed_speeds.h"
#include "input/period_counts.h"

namespace norax {

namespace period_csv {
inline constexpr std::string_view columns[] = {"a",     "b",          "period", "class",      "volume",
                                               "count", "difference", "ratio",  "hourly_geh", "station",
                                               "observed_speed"};
}  // namespace period_csv

void write_period_csv(const std::filesystem::path& dir, const PeriodCounts& counts,
                      const std::vector<PeriodVolume>& volumes, const PeriodComparisons& comparisons,
                      const ObservedSpeeds* speeds = nullptr);

// The observed speed of a link for a period of NXCOUNTS.CSV (`group` 0-based,
// -1 for the total period), as NXPERIODS.CSV gives it; none without one.
std::optional<double> observed_speed_of_period(const ObservedSpeeds& speeds, std::int32_t a_node, std::int32_t b_node,
                                               std::string_view period, int group);

}  // namespace norax
