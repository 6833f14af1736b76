/*
 * Turns link entries and observed speeds into CSV text for side files, joining a speed table to
 * the entries either by link keys (match_rows) or by tmc through a crosswalk that gives each tmc's
 * covered links and matched lengths. read_speeds sums each entry's rows per period into a
 * length-weighted mean speed; speeds_csv_text writes them by each entry's A and B node. Entry
 * indexes in ObservedSpeed point into the same `entries` vector, so speeds_csv_text must be given
 * the vector read_speeds had. `replaced` accumulates, across calls, the count that
 * append_clean_utf8 returns for outside text.
 */
#include "net_link_files.h"

#include <cmath>
#include <iostream>
#include <map>
#include <utility>

#include "base/csv_text.h"
#include "base/utf8_text.h"

namespace norax::tools {

namespace {

// A CSV field of outside text, made UTF-8.
void append_clean_field(std::string& line, const std::string& text, std::size_t& replaced) {
  // The count append_clean_utf8 returns is added to `replaced`, so one counter can total every
  // field of a build.
  std::string clean;
  replaced += append_clean_utf8(clean, text);
  append_csv_field(line, clean);
}

// Segments (or a link's own row) observed on one entry in one period.
struct SpeedSum {
  double length = 0;  // sum L, in --length-unit
  double time = 0;    // sum L / speed
  long long epochs = 0;
  // False once any row in the sum lacks epochs, so a sum of partly known epochs is never reported.
  bool epochs_known = true;
  // Zero when no row keyed by the link went in; only then is the length-weighted mean used.
  double whole_link_speed = 0;  // a row keyed by the link: its speed, over the whole link
  std::string first_where;  // the row that began the sum, for messages
  // Kept apart from first_where for the "rows X and Y" message of a second speed for one link.
  int first_row = 0;
};

}  // namespace

std::string link_map_csv_text(const std::vector<Entry>& entries, std::size_t& replaced) {
  std::string text = "a,b,link_id,name,station,geography\r\n";
  for (const Entry& entry : entries) {
    std::string link_id = entry.key.link_id;
    // A paired entry writes both ids as "forward;reverse", e.g. "12;13", or ";13" when only the
    // reverse has one; when both are empty the cell stays empty.
    if (entry.paired && !(entry.key.link_id.empty() && entry.reverse_link_id.empty()))
      link_id += ";" + entry.reverse_link_id;
    const LinkLabels& labels = entry.labels;
    // An entry with no id and no labels adds nothing to the map, so it gets no row.
    if (link_id.empty() && labels.name.empty() && labels.station.empty() && labels.geography.empty()) continue;
    text += std::to_string(entry.link.a_node) + "," + std::to_string(entry.link.b_node) + ",";
    append_clean_field(text, link_id, replaced);
    for (const std::string* cell : {&labels.name, &labels.station, &labels.geography}) {
      text += ",";
      append_clean_field(text, *cell, replaced);
    }
    text += "\r\n";
  }
  return text;
}

std::vector<ObservedSpeed> read_speeds(const std::string& path, const std::string& crosswalk,
                                       const std::vector<Entry>& entries, const BuildOptions& build,
                                       std::size_t& replaced) {
  // A factor of 0 means no conversion was set, and is taken as 1.
  const double miles_per_length = build.miles_per_length != 0 ? build.miles_per_length : 1.0;
  const double mph_per_speed = build.mph_per_speed != 0 ? build.mph_per_speed : 1.0;
  std::vector<LinkKey> keys;
  // Keys are in entry order, so the entry index match_rows passes back indexes `entries` too.
  for (const Entry& entry : entries) keys.push_back(entry.key);

  CsvTable table(path, "column names");
  NamedCells named(table);
  const bool by_tmc = !crosswalk.empty();
  if (!named.has("speed")) throw Failure{path + ": row 1: no column speed"};
  if (by_tmc && !named.has("tmc")) throw Failure{path + ": row 1: no column tmc (--crosswalk joins the speeds by tmc)"};
  // A table keyed only by tmc, with no link columns, cannot be joined without a crosswalk.
  if (!by_tmc && named.has("tmc") && !named.has("link_id") && !named.has("from_node_id"))
    throw Failure{path + ": row 1: speeds by tmc: --crosswalk FILE gives the links of each tmc"};

  // The crosswalk: the links of each tmc and the length of each link the
  // segment covers.
  struct Covered {
    std::size_t entry;
    double length;
  };
  std::map<std::string, std::vector<Covered>> links_of_tmc;
  if (by_tmc) {
    CsvTable walk(crosswalk, "column names");
    NamedCells walked(walk);
    for (const char* column : {"tmc", "matched_length"})
      if (!walked.has(column)) throw Failure{crosswalk + ": row 1: no column " + column};
    // One tmc listed twice for one entry would double that link's matched length.
    std::map<std::pair<std::string, std::size_t>, int> seen;  // (tmc, entry) -> row
    long zero_lengths = 0;
    // one_period is false: crosswalk rows of every time_period are kept.
    match_rows(walk, walked, keys, "tmc", build.join, false, [&](const CsvTable::Row& row, std::size_t entry) {
      const std::string tmc = walked.get(row, "tmc");
      const std::string where = walk.where(row, walked.spelled("matched_length"));
      const std::string length_text = walked.get(row, "matched_length");
      if (tmc.empty()) throw Failure{walk.where(row, walked.spelled("tmc")) + ": no tmc"};
      if (length_text.empty()) throw Failure{where + ": no matched_length"};
      const double length = number(length_text, where);
      if (!std::isfinite(length)) throw Failure{where + ": the matched_length " + length_text + " is not finite"};
      if (length < 0) throw Failure{where + ": the matched_length " + length_text + " is negative"};
      auto [it, first] = seen.emplace(std::make_pair(tmc, entry), row.number);
      if (!first)
        throw Failure{crosswalk + ": rows " + std::to_string(it->second) + " and " + std::to_string(row.number) +
                      " both match tmc " + tmc + " to the link of " + entries[entry].key.where};
      // A zero length is not added: a sum of only such segments would have length and time 0 and
      // give no finite mean at the check below.
      if (length == 0)
        ++zero_lengths;
      else
        links_of_tmc[tmc].push_back({entry, length});
    });
    if (zero_lengths != 0)
      NoteLine() << crosswalk << ": " << rows_text(zero_lengths)
                << " of matched_length 0 passed over\n";
  }

  // The speeds, summed by entry and period.
  std::vector<std::string> periods;  // in the order the table names them
  std::map<std::pair<std::size_t, std::size_t>, SpeedSum> sums;  // (entry, period) -> sum
  // Catches a tmc given twice in one period, which would otherwise add its segments twice.
  std::map<std::pair<std::string, std::string>, int> tmc_rows;    // (tmc, period) -> row
  // The period column: period, or time_period with --periods, as count
  // tables have it.
  const std::string period_column = period_columns(named, build.join).period;
  long without_speed = 0, unmatched = 0;
  std::string unmatched_named;
  // A row of the table, with its link entry when it names one.
  auto take = [&](const CsvTable::Row& row, std::optional<std::size_t> link) {
    auto where = [&](const char* column) { return table.where(row, named.spelled(column)); };
    const std::string speed_text = named.get(row, "speed");
    if (speed_text.empty()) {
      ++without_speed;
      return;
    }
    const double speed = number(speed_text, where("speed"));
    // Written as !(speed > 0) so that NaN fails too, not only zero and negatives.
    if (!(speed > 0)) throw Failure{where("speed") + ": the speed " + speed_text + " is not above 0"};
    std::optional<long long> epochs;
    if (const std::string text = named.get(row, "epochs"); !text.empty()) {
      // At most 15 digits, so std::stoll stays within range.
      if (!is_digits(text) || text.size() > 15)
        throw Failure{where("epochs") + ": \"" + text + "\" is not a whole number of epochs"};
      epochs = std::stoll(text);
    }
    const std::string period = period_column.empty() ? "" : named.get(row, period_column);
    // A period of a group; a speed of the whole day has none (a --total name
    // would reach NXPERIODMAP.CSV only through the counts).
    if (!period.empty() && build.join.map.group_of(period).value_or(0) == 0)
      throw Failure{table.where(row, named.spelled(period_column)) + ": period " + period +
                    (build.join.map.periods.empty()
                         ? ": --periods NAME:G,... maps the periods to the network's groups"
                         : " is not one of --periods (a speed of the whole day has an empty period)")};
    // A new period is appended only inside `add`, so a row passed over before it (an unmatched
    // tmc) names no period.
    std::size_t period_index = 0;
    while (period_index < periods.size() && periods[period_index] != period) ++period_index;
    // Returns true when this row began the sum of that entry and period.
    auto add = [&](std::size_t entry, double length) {
      if (period_index == periods.size()) periods.push_back(period);
      auto [it, first] = sums.try_emplace({entry, period_index});
      SpeedSum& sum = it->second;
      if (first) {
        sum.first_where = table.where(row);
        sum.first_row = row.number;
      }
      sum.length += length;
      sum.time += length / speed;
      if (epochs)
        sum.epochs += *epochs;
      else
        sum.epochs_known = false;
      return first;
    };
    if (link) {
      // A row keyed by the link adds length 0 and marks whole_link_speed, so a second such row for
      // the entry and period is an error.
      if (!add(*link, 0))
        throw Failure{path + ": rows " + std::to_string(sums.at({*link, period_index}).first_row) + " and " +
                      std::to_string(row.number) + " give the link of " + entries[*link].key.where + " two speeds" +
                      (period.empty() ? std::string() : " of period " + period)};
      sums.at({*link, period_index}).whole_link_speed = speed;
      return;
    }
    const std::string tmc = named.get(row, "tmc");
    if (tmc.empty()) throw Failure{where("tmc") + ": no tmc"};
    auto [it, first] = tmc_rows.emplace(std::make_pair(tmc, period), row.number);
    if (!first)
      throw Failure{path + ": rows " + std::to_string(it->second) + " and " + std::to_string(row.number) +
                    " give tmc " + tmc + " two speeds" + (period.empty() ? std::string() : " of period " + period)};
    auto covered = links_of_tmc.find(tmc);
    if (covered == links_of_tmc.end()) {
      if (!build.join.warn_unmatched)
        throw Failure{where("tmc") + ": tmc " + tmc + " is on no link of the network by " + crosswalk +
                      " (--unmatched warn passes such rows over)"};
      // Only the first three such rows are named in the note; the rest show as "...".
      if (unmatched++ < 3)
        unmatched_named += (unmatched_named.empty() ? "" : ", ") + ("row " + std::to_string(row.number)) + " (tmc " +
                           tmc + ")";
      return;
    }
    // Each covered link gets the segment's matched length, weighted by this row's speed.
    for (const Covered& segment : covered->second) add(segment.entry, segment.length);
  };
  // By tmc every row is taken whatever its time_period; the period column still sorts the sums.
  if (by_tmc)
    for (const CsvTable::Row& row : table.rows) take(row, std::nullopt);
  else
    match_rows(table, named, keys, "speed", build.join, false,
               [&](const CsvTable::Row& row, std::size_t entry) { take(row, entry); });
  if (without_speed != 0)
    NoteLine() << path << ": " << rows_text(without_speed) << " without a speed passed over\n";
  if (unmatched != 0)
    NoteLine() << path << ": " << rows_text(unmatched) << " of a tmc on no link passed over: "
              << unmatched_named << (unmatched > 3 ? ", ..." : "") << "\n";

  std::vector<ObservedSpeed> speeds;
  std::vector<bool> observed(entries.size(), false);
  // The map is ordered by (entry, period index), so speeds come out by entry, then by the order in
  // which the table first named each period.
  for (const auto& [at, sum] : sums) {
    const Entry& entry = entries[at.first];
    ObservedSpeed speed{at.first, "", 0, std::nullopt, std::nullopt};
    replaced += append_clean_utf8(speed.period, periods[at.second]);
    if (sum.whole_link_speed != 0) {
      speed.mph = sum.whole_link_speed * mph_per_speed;
      speed.matched_share = 1.0;
    } else {
      // Length-weighted harmonic mean: 1 mile at 30 and 1 mile at 60 give length 2, time 1/30 +
      // 1/60 = 0.05, speed 40.
      speed.mph = sum.length / sum.time * mph_per_speed;
      // The share of the link the segments cover: 0.5 miles matched on a 2-mile entry gives 0.25;
      // an entry of no length gets no share.
      if (entry.miles > 0) speed.matched_share = sum.length * miles_per_length / entry.miles;
    }
    if (!std::isfinite(speed.mph))
      throw Failure{sum.first_where + ": the speeds of the link of " + entry.key.where +
                    " give no finite mean speed"};
    // Epochs stay empty unless every row of the sum gave them.
    if (sum.epochs_known) speed.epochs = sum.epochs;
    speeds.push_back(std::move(speed));
    observed[at.first] = true;
  }
  long links = 0;
  // Counts entries with a speed in any period, so an entry with several periods counts once.
  for (bool seen : observed) links += seen;
  NoteLine() << path << ": observed speeds for " << links << " of " << entries.size() << " links\n";
  return speeds;
}

// Empty epochs and matched_share cells where a speed has none; the period was already made UTF-8
// when read.
std::string speeds_csv_text(const std::vector<ObservedSpeed>& speeds, const std::vector<Entry>& entries) {
  std::string text = "a,b,period,speed_mph,epochs,matched_share\r\n";
  for (const ObservedSpeed& speed : speeds) {
    const LinkSpec& link = entries[speed.entry].link;
    text += std::to_string(link.a_node) + "," + std::to_string(link.b_node) + ",";
    append_csv_field(text, speed.period);
    text += ",";
    append_csv_number(text, speed.mph);
    text += ",";
    if (speed.epochs) text += std::to_string(*speed.epochs);
    text += ",";
    if (speed.matched_share) append_csv_number(text, *speed.matched_share);
    text += "\r\n";
  }
  return text;
}

}  // namespace norax::tools
