// The validation by period and class: a network of 3 periods (groups) x 2
// classes (value columns), NXCOUNTS.CSV and NXPERIODMAP.CSV written as the
// build writes them from a long count table, and every figure of each period
// and class in NXFIT.CSV against figures this test computes from its own
// tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/csv_reader.h"
#include "network_writer.h"
#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;
using testing::TestLink;

// Groups 1..3 are the periods AM, MD and PM, value columns 1..2 the classes
// auto and truck: volumes[(g - 1) * 2 + (v - 1)].
struct PeriodLink {
  std::uint32_t a, b;
  std::uint32_t daily_count;  // the link's own count field
  std::array<std::int32_t, 6> volumes;
};

const std::vector<PeriodLink> k_links = {
    {1, 2, 12000, {3000, 300, 4000, 500, 3500, 350}},
    {2, 3, 0, {2600, 220, 3900, 610, 3100, 290}},
    {3, 4, 800, {250, 20, 300, 60, 280, 25}},
    {4, 5, 6000, {1500, 140, 2100, 260, 1700, 120}},
    {5, 6, 0, {900, 80, 1200, 150, 1000, 90}},  // station S1 spans 5-6 and 6-7
    {6, 7, 0, {950, 85, 1250, 140, 1020, 95}},
    {7, 8, 20000, {5200, 2600, 6400, 3100, 5600, 2700}},
    {8, 9, 3000, {800, 60, 1000, 90, 900, 70}},
};

struct Period {
  const char* name;
  int group;  // 0: the total period
  std::optional<double> hours;
};
const std::vector<Period> k_periods = {{"AM", 1, 3.0}, {"MD", 2, 6.0}, {"PM", 3, 4.0}, {"Daily", 0, std::nullopt}};

struct CountRow {
  std::uint32_t a, b;
  std::string period, vehicle_class;
  double count;
  std::string station;
};

// The long table: AM, MD and PM counts of both classes on every link (the
// station's count on both its links), daily totals on four links, and one
// count on a link the network does not hold.
std::vector<CountRow> count_rows() {
  const std::map<std::pair<std::uint32_t, std::uint32_t>, std::array<double, 6>> counts = {
      {{1, 2}, {2800, 310, 4300, 450, 3300, 380}}, {{2, 3}, {2700, 250, 3500, 580, 3400, 260}},
      {{3, 4}, {240, 30, 330, 55, 260, 22}},       {{4, 5}, {1650, 120, 1900, 300, 1600, 150}},
      {{7, 8}, {4900, 2400, 6100, 3600, 6000, 2900}}, {{8, 9}, {850, 65, 1200, 80, 870, 90}},
  };
  const std::array<double, 6> station = {1800, 170, 2600, 260, 2300, 200};
  const char* classes[] = {"auto", "truck"};
  std::vector<CountRow> rows;
  for (const PeriodLink& link : k_links)
    for (int p = 0; p < 3; ++p)
      for (int v = 0; v < 2; ++v) {
        const bool in_station = link.a == 5 || link.a == 6;
        const double count = in_station ? station[static_cast<std::size_t>(p * 2 + v)]
                                        : counts.at({link.a, link.b})[static_cast<std::size_t>(p * 2 + v)];
        rows.push_back({link.a, link.b, k_periods[static_cast<std::size_t>(p)].name, classes[v], count,
                        in_station ? "S1" : ""});
      }
  rows.push_back({1, 2, "Daily", "all", 12400, ""});
  rows.push_back({2, 3, "Daily", "all", 10900, ""});
  rows.push_back({4, 5, "Daily", "all", 5500, ""});
  rows.push_back({7, 8, "Daily", "all", 26000, ""});
  rows.push_back({50, 51, "AM", "auto", 700, ""});
  return rows;
}

int group_of(const std::string& period) {
  for (const Period& p : k_periods)
    if (p.name == period) return p.group;
  return -1;
}

std::string counts_csv(const std::vector<CountRow>& rows) {
  std::string text = "a,b,period,class,group,value,count,station\r\n";
  for (const CountRow& row : rows) {
    const int group = group_of(row.period);
    const int value = row.vehicle_class == "auto" ? 1 : row.vehicle_class == "truck" ? 2 : 0;
    char count[32];
    std::snprintf(count, sizeof count, "%g", row.count);
    text += std::to_string(row.a) + "," + std::to_string(row.b) + "," + row.period + "," + row.vehicle_class + "," +
            (group > 0 ? std::to_string(group) : "") + "," + (value > 0 ? std::to_string(value) : "") + "," + count +
            "," + row.station + "\r\n";
  }
  return text;
}

constexpr const char* k_period_map = "period,group,hours\r\nAM,1,3\r\nMD,2,6\r\nPM,3,4\r\nDaily,,\r\n";

// Volume groups of the test's own (0-999, 1000-4999, 5000+), trucks named,
// and a GEH target of the PM period's own.
constexpr const char* k_targets =
    "RNG          0       100\n"
    "RNG       1000        50\n"
    "RNG       5000        30\n"
    "TRK truck\n"
    "PER PM\n"
    "GEH                   70\n";

// The links in the order of `order` (indices into k_links), or as listed.
void write_network(const ScratchDir& dir, const std::vector<std::size_t>& order = {}) {
  tools::NetworkFileBuilder file(testing::period_header(3, 2));
  for (std::size_t i = 0; i < k_links.size(); ++i) {
    const PeriodLink& link = k_links[order.empty() ? i : order[i]];
    tools::LinkSpec spec = testing::link_spec(TestLink{.a = link.a, .b = link.b, .count = link.daily_count});
    spec.congested_times = {120, 120, 120};
    spec.volumes.assign(link.volumes.begin(), link.volumes.end());
    file.link(spec);
  }
  dir.write_bytes("VAVUZI.XXX", file.bytes());
}

void write_run(const ScratchDir& dir, bool with_counts, const std::vector<std::size_t>& order = {},
               const std::vector<CountRow>& rows = count_rows()) {
  write_network(dir, order);
  testing::write_profile_and_rates(dir.path(), testing::profile({"VALIDATE", "FITCSV", "PERIODCSV"}));
  dir.write("NXTARGET.SYN", k_targets);
  if (with_counts) {
    dir.write("NXCOUNTS.CSV", counts_csv(rows));
    dir.write("NXPERIODMAP.CSV", k_period_map);
  }
}

using CsvRow = std::map<std::string, std::string>;

std::vector<CsvRow> read_csv(const std::string& text) {
  CsvRecordReader records(text);
  std::vector<std::string> names;
  std::vector<CsvRow> rows;
  while (records.next()) {
    if (names.empty()) {
      for (std::string_view name : records.fields()) names.emplace_back(name);
      continue;
    }
    CsvRow row;
    for (std::size_t i = 0; i < names.size(); ++i) row[names[i]] = std::string(records.field(i));
    rows.push_back(row);
  }
  return rows;
}

// One comparison of the test's own: volume against count, the link's daily count.
struct Comparison {
  double volume, count, daily;
};

struct Expected {
  std::map<std::string, std::optional<double>> measures;
  std::map<std::string, std::optional<double>> group_rmse;  // by label
  std::map<std::string, double> group_counts;
  std::map<std::string, std::optional<double>> truck_rmse;
  std::map<std::string, double> truck_counts;
};

std::optional<double> percent_rmse(const std::vector<Comparison>& set) {
  if (set.size() < 2) return std::nullopt;
  double squares = 0, count = 0;
  for (const Comparison& c : set) {
    squares += (c.volume - c.count) * (c.volume - c.count);
    count += c.count;
  }
  const double n = static_cast<double>(set.size());
  return std::sqrt(squares / (n - 1)) / (count / n) * 100;
}

Expected expected_figures(const std::vector<Comparison>& set, std::optional<double> hours, bool trucks) {
  Expected e;
  const double n = static_cast<double>(set.size());
  double v = 0, c = 0;
  for (const Comparison& x : set) v += x.volume, c += x.count;
  double svv = 0, scc = 0, svc = 0, squares = 0;
  int geh_below = 0;
  std::array<int, 3> within{};
  for (const Comparison& x : set) {
    svv += (x.volume - v / n) * (x.volume - v / n);
    scc += (x.count - c / n) * (x.count - c / n);
    svc += (x.volume - v / n) * (x.count - c / n);
    squares += (x.volume - x.count) * (x.volume - x.count);
    const double h = hours.value_or(1.0);
    const double hv = x.volume / h, hc = x.count / h;
    if (std::sqrt(2 * (hv - hc) * (hv - hc) / (hv + hc)) < 5) ++geh_below;
    const double percent = std::fabs((x.volume - x.count) / x.count * 100);
    for (int b = 0; b < 3; ++b) within[static_cast<std::size_t>(b)] += percent <= 10.0 * (b + 1);
  }
  e.measures["count_links"] = n;
  e.measures["total_volume"] = v;
  e.measures["total_count"] = c;
  e.measures["volume_count_ratio"] = v / c;
  e.measures["percent_difference"] = (v - c) / c * 100;
  e.measures["rmse"] = std::sqrt(squares / (n - 1));
  e.measures["percent_rmse"] = percent_rmse(set);
  e.measures["r_squared"] = svc * svc / (svv * scc);
  e.measures["slope"] = svc / scc;
  e.measures["intercept"] = v / n - svc / scc * (c / n);
  e.measures["geh_below_5_share"] = 100.0 * geh_below / n;
  e.measures["within_10_share"] = 100.0 * within[0] / n;
  e.measures["within_20_share"] = 100.0 * within[1] / n;
  e.measures["within_30_share"] = 100.0 * within[2] / n;
  // Volume groups by the link's daily count where it has one, else the count.
  const std::vector<std::pair<double, std::string>> groups = {{0, "0-999"}, {1000, "1000-4999"}, {5000, "5000+"}};
  const std::vector<std::pair<double, std::string>> truck_groups = {
      {0, "0-2499"}, {2500, "2500-4999"}, {5000, "5000-9999"}, {10000, "10000+"}};
  auto label = [](const std::vector<std::pair<double, std::string>>& bounds, double by) {
    std::string found;
    for (const auto& [low, name] : bounds)
      if (by >= low) found = name;
    return found;
  };
  std::map<std::string, std::vector<Comparison>> by_group, by_truck;
  for (const Comparison& x : set) {
    by_group[label(groups, x.daily > 0 ? x.daily : x.count)].push_back(x);
    if (trucks) by_truck[label(truck_groups, x.count)].push_back(x);
  }
  for (const auto& [low, name] : groups) {
    e.group_rmse[name] = percent_rmse(by_group[name]);
    e.group_counts[name] = static_cast<double>(by_group[name].size());
  }
  if (trucks)
    for (const auto& [low, name] : truck_groups) {
      e.truck_rmse[name] = percent_rmse(by_truck[name]);
      e.truck_counts[name] = static_cast<double>(by_truck[name].size());
    }
  return e;
}

const PeriodLink* find_link(std::uint32_t a, std::uint32_t b) {
  for (const PeriodLink& link : k_links)
    if (link.a == a && link.b == b) return &link;
  return nullptr;
}

// The volume of a row: its group and class, or the sums for the totals.
double row_volume(const PeriodLink& link, const CountRow& row) {
  const int group = group_of(row.period);
  double volume = 0;
  for (int g = 1; g <= 3; ++g)
    for (int v = 1; v <= 2; ++v) {
      const bool class_matches = row.vehicle_class == "all" || (row.vehicle_class == "auto") == (v == 1);
      if ((group == 0 || group == g) && class_matches) volume += link.volumes[static_cast<std::size_t>((g - 1) * 2 + v - 1)];
    }
  return volume;
}

// The comparisons of each period and class: each row, the station's rows one.
std::map<std::pair<std::string, std::string>, std::vector<Comparison>> comparisons(const std::vector<CountRow>& rows) {
  std::map<std::pair<std::string, std::string>, std::vector<Comparison>> sets;
  std::map<std::tuple<std::string, std::string, std::string>, std::size_t> stations;
  for (const CountRow& row : rows) {
    const PeriodLink* link = find_link(row.a, row.b);
    if (link == nullptr) continue;
    auto& set = sets[{row.period, row.vehicle_class}];
    if (!row.station.empty()) {
      const auto key = std::make_tuple(row.station, row.period, row.vehicle_class);
      const auto found = stations.find(key);
      if (found != stations.end()) {
        set[found->second].volume += row_volume(*link, row);
        continue;
      }
      stations[key] = set.size();
    }
    set.push_back({row_volume(*link, row), row.count, static_cast<double>(link->daily_count)});
  }
  return sets;
}

void expect_value(const CsvRow& row, std::optional<double> expected, const std::string& what) {
  if (!expected || !std::isfinite(*expected)) {
    EXPECT_EQ("", row.at("value")) << what;
    return;
  }
  ASSERT_FALSE(row.at("value").empty()) << what;
  const double value = std::stod(row.at("value"));
  EXPECT_NEAR(*expected, value, 1e-9 * std::max(1.0, std::fabs(*expected))) << what;
}

// Every figure of each period and class in NXFIT.CSV against the tables.
void expect_period_figures(const std::string& fit_text, const std::vector<CountRow>& rows) {
  const std::vector<CsvRow> fit = read_csv(fit_text);
  const auto sets = comparisons(rows);
  ASSERT_EQ(7u, sets.size());  // 3 periods x 2 classes, and the daily total
  for (const auto& [stratum, set] : sets) {
    const auto& [period, vehicle_class] = stratum;
    const std::string where = period + "/" + vehicle_class;
    std::optional<double> hours;
    for (const Period& p : k_periods)
      if (p.name == period) hours = p.hours;
    const bool trucks = vehicle_class == "truck";
    const Expected e = expected_figures(set, hours, trucks);
    std::set<std::string> seen;
    for (const CsvRow& row : fit) {
      if (row.at("period") != period || row.at("class") != vehicle_class) continue;
      const std::string& kind = row.at("stratum_kind");
      const std::string& measure = row.at("measure");
      const std::string what = where + " " + kind + " " + row.at("stratum") + " " + measure;
      seen.insert(kind + " " + row.at("stratum") + " " + measure);
      if (kind == "system") {
        if (measure == "unmatched_counts") {
          expect_value(row, period == "AM" && vehicle_class == "auto" ? 1.0 : 0.0, what);
          continue;
        }
        ASSERT_TRUE(e.measures.count(measure)) << what;
        expect_value(row, e.measures.at(measure), what);
        if (measure == "geh_below_5_share") {
          EXPECT_EQ(period == "PM" ? "70" : "85", row.at("target_low")) << what;
          const double share = *e.measures.at(measure);
          EXPECT_EQ(share >= (period == "PM" ? 70 : 85) ? "meets" : "does not meet", row.at("verdict")) << what;
        }
        if (measure == "volume_count_ratio") {
          EXPECT_EQ("0.9", row.at("target_low")) << what;
          EXPECT_EQ("1.1", row.at("target_high")) << what;
        }
      } else if (kind == "volume_group" || kind == "truck_volume_group") {
        const bool truck_kind = kind == "truck_volume_group";
        ASSERT_TRUE(!truck_kind || trucks) << what;
        const auto& rmse = truck_kind ? e.truck_rmse : e.group_rmse;
        const auto& counts = truck_kind ? e.truck_counts : e.group_counts;
        ASSERT_TRUE(rmse.count(row.at("stratum"))) << what;
        if (measure == "percent_rmse") {
          expect_value(row, rmse.at(row.at("stratum")), what);
          // The groups' own targets; the truck groups have none by default.
          if (truck_kind) EXPECT_EQ("", row.at("target_high")) << what;
          else
            EXPECT_EQ(row.at("stratum") == "0-999" ? "100" : row.at("stratum") == "1000-4999" ? "50" : "30",
                      row.at("target_high"))
                << what;
        }
        if (measure == "count_links") expect_value(row, counts.at(row.at("stratum")), what);
      } else if (kind == "parameter") {
        EXPECT_EQ("period_hours", measure);
        expect_value(row, hours, what);
      } else {
        ADD_FAILURE() << "unexpected row " << what;
      }
    }
    // Every measure of the stratum, every group, the truck groups for trucks.
    for (const auto& [measure, value] : e.measures) EXPECT_TRUE(seen.count("system all " + measure)) << where << measure;
    for (const auto& [group, value] : e.group_rmse)
      EXPECT_TRUE(seen.count("volume_group " + group + " percent_rmse")) << where << group;
    for (const auto& [group, value] : e.truck_rmse)
      EXPECT_TRUE(seen.count("truck_volume_group " + group + " percent_rmse")) << where << group;
  }
}

TEST(PeriodFit, EveryFigureOfEachPeriodAndClassMatchesTheTables) {
  ScratchDir dir;
  write_run(dir, true);
  const testing::RunResult result = dir.norax();
  ASSERT_EQ(0, result.exit_status) << result.out << result.err;
  expect_period_figures(dir.read("NXFIT.CSV"), count_rows());
}

TEST(PeriodFit, WholeDayRowsAreThoseOfARunWithoutCounts) {
  ScratchDir with, without;
  write_run(with, true);
  write_run(without, false);
  ASSERT_EQ(0, with.norax().exit_status);
  ASSERT_EQ(0, without.norax().exit_status);
  const std::vector<std::string> plain = testing::crlf_lines(without.read("NXFIT.CSV"));
  std::vector<std::string> whole_day;
  for (const CsvRow& row : read_csv(with.read("NXFIT.CSV")))
    if (row.at("period").empty() && row.at("class").empty()) whole_day.push_back(row.at("measure"));
  const std::vector<std::string> lines = testing::crlf_lines(with.read("NXFIT.CSV"));
  ASSERT_GT(lines.size(), plain.size());
  // The whole-day rows come first, as they were.
  EXPECT_TRUE(std::equal(plain.begin(), plain.end() - (plain.back().empty() ? 1 : 0), lines.begin()));
  EXPECT_EQ(plain.size() - 1 - (plain.back().empty() ? 1 : 0), whole_day.size());
  for (const char* file : {"NORAX.OUT", "VAVUZI.ASC", "NXSKIP.LNK"})
    EXPECT_EQ(without.exists(file), with.exists(file)) << file;
  EXPECT_EQ(without.read("NORAX.OUT"), with.read("NORAX.OUT"));
  EXPECT_FALSE(without.exists("NXPERIODS.CSV"));
}

// NXPERIODS.CSV: a row per count in the order of `rows`, with its comparison.
void expect_period_rows(const std::string& periods_text, const std::vector<CountRow>& rows) {
  const std::vector<CsvRow> out = read_csv(periods_text);
  ASSERT_EQ(rows.size(), out.size());
  // The station's summed volume, for its rows.
  std::map<std::pair<std::string, std::string>, double> station_volume;
  for (const CountRow& row : rows)
    if (!row.station.empty()) station_volume[{row.period, row.vehicle_class}] += row_volume(*find_link(row.a, row.b), row);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CountRow& row = rows[i];
    const CsvRow& written = out[i];
    const std::string what = "row " + std::to_string(i + 1);
    EXPECT_EQ(std::to_string(row.a), written.at("a")) << what;
    EXPECT_EQ(row.period, written.at("period")) << what;
    EXPECT_EQ(row.vehicle_class, written.at("class")) << what;
    EXPECT_EQ(row.station, written.at("station")) << what;
    EXPECT_DOUBLE_EQ(row.count, std::stod(written.at("count"))) << what;
    const PeriodLink* link = find_link(row.a, row.b);
    if (link == nullptr) {
      for (const char* column : {"volume", "difference", "ratio", "hourly_geh"})
        EXPECT_EQ("", written.at(column)) << what << " " << column;
      continue;
    }
    EXPECT_DOUBLE_EQ(row_volume(*link, row), std::stod(written.at("volume"))) << what;
    const double volume = row.station.empty() ? row_volume(*link, row) : station_volume[{row.period, row.vehicle_class}];
    EXPECT_NEAR(volume - row.count, std::stod(written.at("difference")), 1e-9) << what;
    EXPECT_NEAR(volume / row.count, std::stod(written.at("ratio")), 1e-12) << what;
    std::optional<double> hours;
    for (const Period& p : k_periods)
      if (p.name == row.period) hours = p.hours;
    const double h = hours.value_or(1.0);
    const double hv = volume / h, hc = row.count / h;
    EXPECT_NEAR(std::sqrt(2 * (hv - hc) * (hv - hc) / (hv + hc)), std::stod(written.at("hourly_geh")), 1e-12) << what;
  }
}

// NXSPEEDS.CSV beside the counts: a, b, period (empty: the whole day) and
// speed. Link 2-3 has a whole-day speed and one of the total period by name;
// 5-6 of a period only; 9-8 is not counted.
struct SpeedRow {
  std::uint32_t a, b;
  std::string period;
  double speed_mph;
};
const std::vector<SpeedRow> k_speed_rows = {
    {1, 2, "AM", 41.5}, {1, 2, "MD", 38.25}, {1, 2, "", 44},  {2, 3, "PM", 30.5}, {2, 3, "", 33},
    {2, 3, "Daily", 35}, {4, 5, "Daily", 50},  {5, 6, "MD", 27}, {9, 8, "AM", 60},
};

// A count row's observed speed: the link's speed of the row's period by name,
// for the total period else its speed without a period.
std::optional<double> expected_speed(const CountRow& row) {
  std::optional<double> whole_day;
  for (const SpeedRow& speed : k_speed_rows) {
    if (speed.a != row.a || speed.b != row.b) continue;
    if (speed.period == row.period) return speed.speed_mph;
    if (speed.period.empty()) whole_day = speed.speed_mph;
  }
  return group_of(row.period) == 0 ? whole_day : std::nullopt;
}

TEST(PeriodFit, PeriodsCsvEndsWithEachPeriodsObservedSpeed) {
  ScratchDir dir;
  write_run(dir, true);
  std::string speeds = "a,b,period,speed_mph,epochs,matched_share\r\n";
  for (const SpeedRow& row : k_speed_rows) {
    char speed[32];
    std::snprintf(speed, sizeof speed, "%g", row.speed_mph);
    speeds += std::to_string(row.a) + "," + std::to_string(row.b) + "," + row.period + "," + speed + ",,\r\n";
  }
  dir.write("NXSPEEDS.CSV", speeds);
  const testing::RunResult result = dir.norax();
  ASSERT_EQ(0, result.exit_status) << result.out << result.err;
  const std::string text = dir.read("NXPERIODS.CSV");
  EXPECT_EQ("a,b,period,class,volume,count,difference,ratio,hourly_geh,station,observed_speed\r\n",
            text.substr(0, text.find('\n') + 1));
  const std::vector<CsvRow> out = read_csv(text);
  const std::vector<CountRow> rows = count_rows();
  ASSERT_EQ(rows.size(), out.size());
  int with_speed = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::optional<double> expected = expected_speed(rows[i]);
    const std::string what = "row " + std::to_string(i + 1) + " " + rows[i].period;
    if (!expected) {
      EXPECT_EQ("", out[i].at("observed_speed")) << what;
      continue;
    }
    ++with_speed;
    ASSERT_FALSE(out[i].at("observed_speed").empty()) << what;
    EXPECT_DOUBLE_EQ(*expected, std::stod(out[i].at("observed_speed"))) << what;
  }
  // Both classes of the four period speeds of counted links, and three daily rows.
  EXPECT_EQ(2 * 4 + 3, with_speed);

  // Without NXSPEEDS.CSV the column is there and empty.
  ScratchDir plain;
  write_run(plain, true);
  ASSERT_EQ(0, plain.norax().exit_status);
  for (const CsvRow& row : read_csv(plain.read("NXPERIODS.CSV"))) EXPECT_EQ("", row.at("observed_speed"));
}

TEST(PeriodFit, PeriodsCsvHasOneRowPerCountWithItsComparison) {
  ScratchDir dir;
  write_run(dir, true);
  ASSERT_EQ(0, dir.norax().exit_status);
  expect_period_rows(dir.read("NXPERIODS.CSV"), count_rows());
}

// The link pass finds each count's link whatever the order of the network's
// links and of the count rows: the counts in an order of their own (the
// station's two rows of a period and class apart, each link's periods and
// classes apart), the network in A-B order, reversed and shuffled. The figures
// and rows are those of the tables, and the network's order changes no byte
// of NXPERIODS.CSV nor of the period rows of NXFIT.CSV (the whole day's sums
// follow the network's order).
TEST(PeriodFit, NeitherTheOrderOfTheLinksNorThatOfTheCountsChangesAFigure) {
  std::vector<CountRow> rows = count_rows();
  std::mt19937 engine(17);
  std::shuffle(rows.begin(), rows.end(), engine);
  std::vector<std::size_t> reversed(k_links.size());
  for (std::size_t i = 0; i < reversed.size(); ++i) reversed[i] = reversed.size() - 1 - i;
  std::vector<std::size_t> shuffled = reversed;
  std::shuffle(shuffled.begin(), shuffled.end(), engine);
  auto period_rows = [](const std::string& fit) {
    std::vector<CsvRow> of_periods;
    for (const CsvRow& row : read_csv(fit))
      if (!row.at("period").empty()) of_periods.push_back(row);
    return of_periods;
  };
  std::vector<CsvRow> fit_in_order;
  std::string periods_in_order;
  for (const std::vector<std::size_t>& order : {std::vector<std::size_t>{}, reversed, shuffled}) {
    ScratchDir dir;
    write_run(dir, true, order, rows);
    const testing::RunResult result = dir.norax();
    ASSERT_EQ(0, result.exit_status) << result.out << result.err;
    const std::string fit = dir.read("NXFIT.CSV"), periods = dir.read("NXPERIODS.CSV");
    expect_period_figures(fit, rows);
    expect_period_rows(periods, rows);
    if (order.empty()) {
      fit_in_order = period_rows(fit);
      periods_in_order = periods;
      continue;
    }
    EXPECT_EQ(fit_in_order, period_rows(fit));
    EXPECT_EQ(periods_in_order, periods);
  }
}

}  // namespace
}  // namespace norax
