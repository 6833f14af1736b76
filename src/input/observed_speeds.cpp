/*
 * Reads NXSPEEDS.CSV into ObservedSpeeds, grouping observations by link under a 32-bit key packed
 * from the A and B node numbers. read marks the speeds present and finds the columns by name. For
 * each row it resolves the period name against the PeriodMap, giving each name an index in the
 * order the names first appear. It then checks the speed and appends the observation to the link's
 * list, failing if the link already has one for that period. find reads the same packed key back.
 */
#include "input/observed_speeds.h"

#include <cmath>

#include "base/run_files.h"
#include "base/shortest_text.h"
#include "base/utf8_text.h"
#include "input/csv_rows.h"

namespace norax {
namespace {

// A sits in the high 16 bits and B in the low 16 bits, so the key is distinct only for nodes
// 1..0xFFFF. For example, a=3 and b=7 give 0x00030007, which is 196615.
std::uint32_t key_of(std::int32_t a_node, std::int32_t b_node) {
  return static_cast<std::uint32_t>(a_node) << 16 | static_cast<std::uint32_t>(b_node);
}

}  // namespace

const std::vector<SpeedObservation>* ObservedSpeeds::find(std::int32_t a_node, std::int32_t b_node) const {
  // Nodes outside 1..0xFFFF would overlap other links' keys, so they find nothing.
  if (a_node < 1 || b_node < 1 || a_node > 0xFFFF || b_node > 0xFFFF) return nullptr;
  const auto at = m_by_link.find(key_of(a_node, b_node));
  return at == m_by_link.end() ? nullptr : &at->second;
}

void ObservedSpeeds::read(CsvRows& rows, const PeriodMap& map) {
  m_present = true;
  std::vector<SpeedPeriod>& periods = m_periods;
  // a, b and speed_mph are required; each optional column that is absent is skipped on every row.
  const std::size_t a = *rows.column("a", true);
  const std::size_t b = *rows.column("b", true);
  const std::size_t speed = *rows.column("speed_mph", true);
  const std::optional<std::size_t> period = rows.column("period", false);
  const std::optional<std::size_t> epochs = rows.column("epochs", false);
  const std::optional<std::size_t> share = rows.column("matched_share", false);
  while (rows.next()) {
    SpeedObservation observation;
    const std::int32_t a_node = rows.node(a, "a");
    const std::int32_t b_node = rows.node(b, "b");
    std::string name;
    // The name is cleaned before it is compared, so it matches the cleaned names stored in
    // periods.
    if (period) append_clean_utf8(name, rows.cell(*period));
    if (!name.empty()) {
      int index = -1;
      // A linear search over the periods met so far; the last match wins.
      for (std::size_t p = 0; p < periods.size(); ++p)
        if (periods[p].name == name) index = static_cast<int>(p);
      if (index < 0) {
        // The file check comes before the lookup, so a missing NXPERIODMAP.CSV gets its own
        // message.
        if (!map.present)
          rows.fail("period \"" + name + "\" needs " + k_period_map_file_name +
                    " beside the network, which gives its group; the file is not there");
        const PeriodEntry* entry = map.find(name);
        if (entry == nullptr) rows.fail("period \"" + name + "\" is not a period of " + k_period_map_file_name);
        index = static_cast<int>(periods.size());
        periods.push_back({name, entry->group});
      }
      observation.period = index;
    }
    const std::optional<double> mph = rows.number(speed, "speed_mph");
    // Written as !(x > 0) so that NaN fails along with zero and negative speeds.
    if (!mph || !(*mph > 0.0))
      rows.fail("speed_mph \"" + std::string(rows.cell(speed)) + "\" of link " + std::to_string(a_node) + "-" +
                std::to_string(b_node) + " must be a speed above 0");
    observation.speed_mph = *mph;
    if (epochs) observation.epochs = rows.number(*epochs, "epochs");
    if (share) observation.matched_share = rows.number(*share, "matched_share");
    std::vector<SpeedObservation>& link = m_by_link[key_of(a_node, b_node)];
    // The whole-day period -1 is compared like any index, so a link may hold one whole-day speed
    // alongside one speed per named period.
    for (const SpeedObservation& other : link)
      if (other.period == observation.period)
        rows.fail("link " + std::to_string(a_node) + "-" + std::to_string(b_node) + " has a second speed for " +
                  (name.empty() ? std::string("the whole day") : "period \"" + name + "\""));
    link.push_back(observation);
    ++m_rows;
  }
}

ObservedSpeeds parse_observed_speeds(std::string_view contents, const std::string& display_name,
                                     const PeriodMap& periods) {
  CsvRows rows(contents, display_name);
  ObservedSpeeds speeds;
  speeds.read(rows, periods);
  return speeds;
}

ObservedSpeeds read_observed_speeds(const std::filesystem::path& dir, const PeriodMap& periods) {
  const std::filesystem::path path = dir / k_speeds_file_name;
  ObservedSpeeds speeds;
  // An absent file leaves present() false and all lookups empty.
  if (!input_present(path, k_speeds_file_name)) return speeds;
  CsvRows rows(path, k_speeds_file_name);
  speeds.read(rows, periods);
  return speeds;
}

}  // namespace norax
