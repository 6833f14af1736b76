/*
 * Parses the options that map count periods to network groups and vehicle classes to value
 * columns, checks the mapping against the network, and writes counts and the period map as CSV.
 * apply_period_option fills a PeriodMap, and check_period_map needs the network's group and value
 * counts. group_of and value_of then give the mapped number, 0 for a --total name, or nothing for
 * a name that is not mapped. Both text writers end rows in CRLF and leave a zero group or value as
 * an empty cell.
 */
#include "net_periods.h"

#include <algorithm>

#include "base/csv_text.h"
#include "net_csv.h"

namespace norax::tools {

namespace {

// "NAME:NUMBER,..." of --periods, --classes and --period-hours; the number
// after the last colon, so a name may hold colons ("06:00-09:00:1").
std::vector<std::pair<std::string, std::string>> name_pairs(const std::string& option, const std::string& value,
                                                            const char* what) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& item : split_csv(value)) {
    // An item is refused when it has no colon, a colon first (empty name) or a colon last (empty
    // number).
    std::size_t colon = item.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == item.size())
      throw Failure{option + ": \"" + item + "\" is not NAME:" + what};
    std::string name = item.substr(0, colon);
    // Names are compared exactly, so "AM" and "am" are two different names.
    for (const auto& [earlier, number] : pairs)
      if (earlier == name) throw Failure{option + ": " + name + " is given twice"};
    pairs.emplace_back(name, item.substr(colon + 1));
  }
  return pairs;
}

std::vector<std::pair<std::string, int>> numbered(const std::string& option, const std::string& value,
                                                  const char* what, const std::string& noun) {
  std::vector<std::pair<std::string, int>> mapped;
  for (const auto& [name, text] : name_pairs(option, value, what)) {
    // Numbers run 1..9999, and each may be taken by one name only: "AM:1,PM:1" fails because both
    // would map to group 1.
    long number = option_number(text, option + ": " + name);
    if (number < 1) throw Failure{option + ": " + name + ":" + text + ": " + noun + "s are numbered from 1"};
    if (number > 9999) throw Failure{option + ": " + name + ":" + text + ": no network has so many"};
    for (const auto& [other, taken] : mapped)
      if (taken == number)
        throw Failure{option + ": " + other + " and " + name + " both map to " + noun + " " + text +
                      " (a --total NAME is the sum)"};
    mapped.emplace_back(name, static_cast<int>(number));
  }
  return mapped;
}

std::optional<int> mapped_to(const std::vector<std::pair<std::string, int>>& mapped, const std::string& name,
                             const PeriodMap& map) {
  // An explicit mapping is looked up before the totals; check_period_map refuses a name that is
  // both.
  for (const auto& [mapped_name, number] : mapped)
    if (mapped_name == name) return number;
  if (map.is_total(name)) return 0;
  return std::nullopt;
}

}  // namespace

bool PeriodMap::is_total(const std::string& name) const {
  return std::find(totals.begin(), totals.end(), name) != totals.end();
}

std::optional<int> PeriodMap::group_of(const std::string& period) const { return mapped_to(periods, period, *this); }

std::optional<int> PeriodMap::value_of(const std::string& vehicle_class) const {
  return mapped_to(classes, vehicle_class, *this);
}

bool apply_period_option(const std::string& option, const std::string& value, PeriodMap& map) {
  if (option == "--periods") {
    map.periods = numbered(option, value, "GROUP", "group");
  } else if (option == "--classes") {
    map.classes = numbered(option, value, "VALUE", "value column");
  } else if (option == "--total") {
    // Each --total replaces the earlier list; empty names and repeats are dropped, so "ALL,,ALL"
    // gives one total.
    map.totals.clear();
    for (const std::string& name : split_csv(value))
      if (!name.empty() && !map.is_total(name)) map.totals.push_back(name);
    if (map.totals.empty()) throw Failure{"--total: a name is missing"};
  } else if (option == "--period-hours") {
    map.hours.clear();
    for (const auto& [name, text] : name_pairs(option, value, "HOURS")) {
      double hours = option_real(text, option + ": " + name);
      // Written as !(hours > 0) so that NaN, which fails every comparison, is refused along with
      // zero and negatives.
      if (!(hours > 0)) throw Failure{option + ": " + name + ":" + text + ": hours above 0 expected"};
      map.hours.emplace_back(name, hours);
    }
  } else {
    return false;
  }
  return true;
}

void check_period_map(const PeriodMap& map, int groups, int values) {
  // A name in totals may not also have its own group or value column.
  for (const std::string& total : map.totals)
    for (const auto* mapped : {&map.periods, &map.classes})
      for (const auto& [name, number] : *mapped)
        if (name == total)
          throw Failure{"--total " + total + ": " + total + " is mapped to " +
                        (mapped == &map.periods ? "group " : "value column ") + std::to_string(number) +
                        " too; the total is the sum"};
  // Only upper bounds are checked here; numbered has already refused numbers below 1.
  for (const auto& [name, group] : map.periods)
    if (group > groups)
      throw Failure{"--periods " + name + ":" + std::to_string(group) + ": the network has " + std::to_string(groups) +
                    (groups == 1 ? " group" : " groups") + " (--groups)"};
  for (const auto& [name, value] : map.classes)
    if (value > values)
      throw Failure{"--classes " + name + ":" + std::to_string(value) + ": the network has " +
                    std::to_string(values) + (values == 1 ? " value column" : " value columns") + " (--values)"};
  // For a total, group_of returns 0, which is still a present value, so hours may be given for a
  // total name as well as for a mapped period.
  for (const auto& [name, hours] : map.hours)
    if (!map.group_of(name))
      throw Failure{"--period-hours " + name + ": not a period of --periods or --total"};
}

std::string counts_csv_text(const std::vector<PeriodCount>& counts,
                            const std::vector<std::pair<std::uint32_t, std::uint32_t>>& nodes) {
  std::string text = "a,b,period,class,group,value,count,station\r\n";
  for (const PeriodCount& count : counts) {
    // at() throws std::out_of_range for an entry past the end of nodes instead of reading past it.
    const auto& [a, b] = nodes.at(count.entry);
    text += std::to_string(a) + "," + std::to_string(b) + ",";
    append_csv_field(text, count.period);
    text += ",";
    append_csv_field(text, count.vehicle_class);
    // A zero group or value, which mapped_to gives for totals, is written as an empty cell.
    text += "," + (count.group != 0 ? std::to_string(count.group) : std::string()) + "," +
            (count.value != 0 ? std::to_string(count.value) : std::string()) + ",";
    append_csv_number(text, count.count);
    text += ",";
    append_csv_field(text, count.station);
    text += "\r\n";
  }
  return text;
}

std::string period_map_csv_text(const PeriodMap& map, const std::vector<std::string>& total_periods) {
  std::string text = "period,group,hours\r\n";
  // Each row looks up its hours by name; a period with no --period-hours entry gets an empty hours
  // cell.
  auto row = [&](const std::string& period, int group) {
    append_csv_field(text, period);
    text += "," + (group != 0 ? std::to_string(group) : std::string()) + ",";
    for (const auto& [name, hours] : map.hours)
      if (name == period) append_csv_number(text, hours);
    text += "\r\n";
  };
  for (const auto& [period, group] : map.periods) row(period, group);
  // The total periods follow the mapped periods, each with an empty group cell.
  for (const std::string& period : total_periods) row(period, 0);
  return text;
}

}  // namespace norax::tools
