// Beyond the counts, in whole runs: NXFIT.CSV's speed strata against figures
// the test works out from its own table of links and speeds, the observed
// speed of NXLINKS.CSV; the VMT against a road inventory of the test's own;
// the implausible links of the data checks; and the faults of these files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "network_writer.h"
#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;

// True when what occurs anywhere in text, including when what is empty.
bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// A link of a network of two groups: group 1 the AM period, group 2 the
// rest of the day, whose congested time is the one the run takes.
struct TwoGroupLink {
  // am_volume and other_volume are each group's own volume. write_two_group_run turns them into
  // the running sums the file stores.
  std::uint32_t a, b, ft;
  double miles;
  double am_minutes, day_minutes;
  std::uint32_t count;
  std::int32_t am_volume, other_volume;
};

// Rounds to the nearest hundredth. For example, 2.4 minutes becomes 240, the unit in which the
// congested times are written.
std::uint32_t hundredths(double value) { return static_cast<std::uint32_t>(std::lround(value * 100)); }

// Every link starts from testing::link_spec for its other fields. Its congested times and volumes
// are then replaced by the two groups' values.
void write_two_group_run(const ScratchDir& dir, const std::vector<TwoGroupLink>& links, const std::string& profile) {
  tools::HeaderSpec header;
  header.groups = 2;
  tools::NetworkFileBuilder file(header);
  for (const TwoGroupLink& l : links) {
    testing::TestLink plain{.a = l.a, .b = l.b, .ft = l.ft, .miles = l.miles, .count = l.count};
    tools::LinkSpec spec = testing::link_spec(plain);
    spec.congested_times = {static_cast<std::int16_t>(hundredths(l.am_minutes)),
                            static_cast<std::int16_t>(hundredths(l.day_minutes))};
    // The file holds each group's volume summed with those before it.
    spec.volumes = {l.am_volume, l.am_volume + l.other_volume};
    file.link(spec);
  }
  const std::vector<std::uint8_t> bytes = file.bytes();
  dir.write_bytes("VAVUZI.XXX", bytes);
  // The switches given are appended to k_validation_profile, so each run keeps the validation
  // settings and adds its own exports.
  testing::write_profile_and_rates(dir.path(), testing::k_validation_profile + profile);
}

// Volume = the two groups' volumes (an even weighting of whole volumes).
// Count matches (within 20 %): 1-2 (1050 on 1000) and 4-5 (2000 on 2000); 2-3
// is 50 % over its count and 3-4 has none.
const std::vector<TwoGroupLink> k_links = {
    {1, 2, 1, 2.0, 2.4, 2.0, 1000, 500, 550},   // AM 50 mph, day 60 mph
    {2, 3, 1, 1.0, 1.5, 1.2, 1000, 700, 800},   // AM 40, day 50
    {3, 4, 2, 0.5, 1.0, 0.75, 0, 300, 300},     // AM 30, day 40
    {4, 5, 2, 1.5, 3.0, 2.25, 2000, 900, 1100},  // AM 30, day 40
};

// One row of NXSPEEDS.CSV. An empty period means the whole day, which expected_strata compares
// with day_minutes. "AM" is compared with am_minutes. "Daily" has no group in the period map and
// is also compared with day_minutes.
struct Speed {
  std::uint32_t a, b;
  std::string period;
  double observed;
};
// 9-10 matches no link, so it adds to no stratum. "Daily" covers only 1-2, so it yields strata for
// "all" and type 1 alone.
const std::vector<Speed> k_speeds = {
    {1, 2, "", 55}, {2, 3, "", 45}, {3, 4, "", 44}, {4, 5, "", 36},
    {1, 2, "AM", 48}, {2, 3, "AM", 52}, {4, 5, "AM", 20},
    {1, 2, "Daily", 58},
    {9, 10, "", 30},  // no such link
};

// std::to_string writes 55 as "55.000000". Every row gets 96 epochs and a matched share of 1, and
// neither column is checked.
std::string speeds_csv() {
  std::string text = "a,b,period,speed_mph,epochs,matched_share\r\n";
  for (const Speed& s : k_speeds)
    text += std::to_string(s.a) + "," + std::to_string(s.b) + "," + s.period + "," + std::to_string(s.observed) +
            ",96,1\r\n";
  return text;
}

// AM maps to group 1 with 3 hours. Daily leaves group and hours empty.
const char* const k_period_map = "period,group,hours\r\nAM,1,3\r\nDaily,,\r\n";

// The figures a stratum should have, worked out from the tables above.
struct Expected {
  int links = 0;
  double miles = 0.0, modelled_hours = 0.0, observed_hours = 0.0;
  // Count of links in each gap band: within 10 %, 10-20, 20-30, 30-40 and above 40 %.
  std::array<int, 5> bands{};
};

// For every speed row that matches a link, the modelled speed is miles per hour of the group's
// time. For example, 1-2 over the whole day is 2.0 / (2.0/60) = 60 mph against 55 observed, a gap
// of 9.09 %, so band 0. The row adds to its period's "all" stratum and to its facility type's
// stratum, and to the speed_count_match set as well when the volume is within 20 % of a nonzero
// count.
std::map<std::string, Expected> expected_strata() {
  std::map<std::string, Expected> strata;  // "kind/stratum/period"
  for (const Speed& s : k_speeds)
    for (const TwoGroupLink& l : k_links) {
      if (l.a != s.a || l.b != s.b) continue;
      const double modelled = l.miles / ((s.period == "AM" ? l.am_minutes : l.day_minutes) / 60.0);
      const double gap = std::abs(modelled - s.observed) / s.observed * 100.0;
      // Each band includes its upper bound, so a gap of exactly 10 % falls in band 0.
      const int band = gap <= 10 ? 0 : gap <= 20 ? 1 : gap <= 30 ? 2 : gap <= 40 ? 3 : 4;
      const double volume = l.am_volume + l.other_volume;
      // A count of 0 means the link has no count, as for 3-4, so it can never match.
      const bool match = l.count != 0 && std::abs(volume - l.count) <= 0.2 * l.count;
      for (const char* kind : {"speed", "speed_count_match"}) {
        if (std::string(kind) == "speed_count_match" && !match) continue;
        for (const std::string& stratum : {std::string("all"), std::to_string(l.ft)}) {
          Expected& e = strata[std::string(kind) + "/" + stratum + "/" + s.period];
          ++e.links;
          e.miles += l.miles;
          // Hours are summed as miles / speed, so that total miles / total hours later gives the
          // mean speed weighted by distance.
          e.modelled_hours += l.miles / modelled;
          e.observed_hours += l.miles / s.observed;
          ++e.bands[static_cast<std::size_t>(band)];
        }
      }
    }
  return strata;
}

// NXFIT.CSV's value of kind/stratum/measure/period, or NaN without the row.
double fit_value(const std::string& fit, const std::string& kind, const std::string& stratum,
                 const std::string& measure, const std::string& period, std::string* verdict = nullptr) {
  // Splits each line at every comma, with no quoting, and accepts only rows of exactly 9 cells.
  // The first row whose kind, stratum, measure and period cells all match wins. A missing row or
  // an empty value gives NaN, which fails any EXPECT_EQ or EXPECT_NEAR against a number.
  for (const std::string& line : testing::crlf_lines(fit)) {
    std::vector<std::string> cells;
    std::size_t from = 0;
    for (std::size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
      cells.push_back(line.substr(from, comma - from));
    cells.push_back(line.substr(from));
    // Cell 6 holds the verdict and cell 7 the period. An empty period cell matches the whole day.
    if (cells.size() == 9 && cells[0] == kind && cells[1] == stratum && cells[2] == measure && cells[7] == period) {
      if (verdict != nullptr) *verdict = cells[6];
      return cells[3].empty() ? std::nan("") : std::stod(cells[3]);
    }
  }
  return std::nan("");
}

TEST(SpeedsRun, FitFileComparesObservedAndModelledSpeeds) {
  ScratchDir dir;
  write_two_group_run(dir, k_links, " FITCSV\nY\n LINKCSV\nY\n HTMLREPORT\nY\n");
  dir.write("NXSPEEDS.CSV", speeds_csv());
  dir.write("NXPERIODMAP.CSV", k_period_map);
  dir.write("NXTARGET.SYN", "SPB          0      0.95      1.05\nSPB          2      1.00      1.02\n");
  const testing::RunResult result = dir.norax();
  ASSERT_EQ(0, result.exit_status) << result.err;
  const std::string fit = dir.read("NXFIT.CSV");

  const std::map<std::string, Expected> strata = expected_strata();
  ASSERT_EQ(2u * 3u + 2u * 3u + 2u * 2u, strata.size())
      << "whole day and AM: both sets, all and two types; Daily: both sets of one link, all and its type";
  // Each stratum has exactly one count_links row, so counting those rows counts the strata. The
  // prefix "speed" also takes in the speed_count_match rows.
  std::size_t speed_strata = 0;
  for (const std::string& line : testing::crlf_lines(fit))
    if (line.rfind("speed", 0) == 0 && line.find(",count_links,") != std::string::npos) ++speed_strata;
  EXPECT_EQ(strata.size(), speed_strata) << "no stratum beyond those";
  for (const auto& [key, e] : strata) {
    // Keys have the form kind/stratum/period. The period after the second slash is empty for the
    // whole day, as in "speed/all/".
    const std::size_t slash = key.find('/'), second = key.find('/', slash + 1);
    const std::string kind = key.substr(0, slash), stratum = key.substr(slash + 1, second - slash - 1),
                      period = key.substr(second + 1);
    SCOPED_TRACE(key);
    EXPECT_EQ(e.links, fit_value(fit, kind, stratum, "count_links", period));
    EXPECT_NEAR(e.miles, fit_value(fit, kind, stratum, "total_miles", period), 1e-12);
    // Total miles over total hours. For the whole day's "all" stratum: 2/60 + 1/50 + 0.5/40 +
    // 1.5/40 = 0.10333 hours, and 5 / 0.10333 gives 48.39 mph modelled.
    const double modelled = e.miles / e.modelled_hours, observed = e.miles / e.observed_hours;
    EXPECT_NEAR(modelled, fit_value(fit, kind, stratum, "modelled_mean_speed", period), 1e-9);
    EXPECT_NEAR(observed, fit_value(fit, kind, stratum, "observed_mean_speed", period), 1e-9);
    std::string verdict;
    EXPECT_NEAR(modelled / observed, fit_value(fit, kind, stratum, "speed_ratio", period, &verdict), 1e-12);
    // The bands of SPB: 0.95 to 1.05 for every type but 2 (1.00 to 1.02).
    const double low = stratum == "2" ? 1.00 : 0.95, high = stratum == "2" ? 1.02 : 1.05;
    const double ratio = modelled / observed;
    // The verdict includes both ends of the band, so a ratio exactly equal to low or high meets
    // it.
    EXPECT_EQ(ratio >= low && ratio <= high ? "meets" : "does not meet", verdict);
    const char* bands[] = {"gap_within_10_share", "gap_10_to_20_share", "gap_20_to_30_share", "gap_30_to_40_share",
                           "gap_above_40_share"};
    for (std::size_t b = 0; b < 5; ++b)
      EXPECT_NEAR(100.0 * e.bands[b] / e.links, fit_value(fit, kind, stratum, bands[b], period), 1e-12) << bands[b];
  }
  // The whole day by hand, as a reviewer would check it: modelled 60, 50, 40
  // and 40 mph, observed 55, 45, 44 and 36 over 2, 1, 0.5 and 1.5 miles.
  EXPECT_NEAR(5.0 / (2.0 / 60 + 1.0 / 50 + 0.5 / 40 + 1.5 / 40), fit_value(fit, "speed", "all", "modelled_mean_speed", ""),
              1e-9);
  EXPECT_NEAR(5.0 / (2.0 / 55 + 1.0 / 45 + 0.5 / 44 + 1.5 / 36), fit_value(fit, "speed", "all", "observed_mean_speed", ""),
              1e-9);
  EXPECT_EQ(50.0, fit_value(fit, "speed", "all", "gap_within_10_share", "")) << "+9.1 % and -9.1 %";
  EXPECT_EQ(50.0, fit_value(fit, "speed", "all", "gap_10_to_20_share", "")) << "+11.1 % twice";
  EXPECT_EQ(2.0, fit_value(fit, "speed_count_match", "all", "count_links", "")) << "1-2 and 4-5";
  EXPECT_EQ(100.0, fit_value(fit, "speed", "2", "gap_above_40_share", "AM"))
      << "4-5 alone in the AM: 30 against 20 mph, +50 %";
  // Speeds come after every figure of the counts.
  const std::vector<std::string> lines = testing::crlf_lines(fit);
  // first_speed starts at lines.size() to mark that no speed row has been seen yet, so only the
  // first one is recorded.
  std::size_t last_parameter = 0, first_speed = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("parameter,", 0) == 0) last_parameter = i;
    if (lines[i].rfind("speed", 0) == 0 && first_speed == lines.size()) first_speed = i;
  }
  EXPECT_LT(last_parameter, first_speed);

  // NXLINKS.CSV: the whole day's observed speed at the end of each row.
  const std::vector<std::string> links = testing::crlf_lines(dir.read("NXLINKS.CSV"));
  ASSERT_EQ(5u, links.size());
  EXPECT_TRUE(links[0].ends_with(",geh,link_id,name,station,observed_speed")) << links[0];
  EXPECT_TRUE(links[1].ends_with(",55")) << links[1];
  EXPECT_TRUE(links[3].ends_with(",44")) << links[3];
  EXPECT_TRUE(has(dir.read("NORAX.HTML"), "Modelled/observed speed, all links with a speed"));
}

// Without NXSPEEDS.CSV the column is there and empty, and no speed stratum.
TEST(SpeedsRun, WithoutSpeedsTheColumnIsEmpty) {
  ScratchDir dir;
  write_two_group_run(dir, k_links, " FITCSV\nY\n LINKCSV\nY\n");
  const testing::RunResult result = dir.norax();
  ASSERT_EQ(0, result.exit_status) << result.err;
  const std::vector<std::string> links = testing::crlf_lines(dir.read("NXLINKS.CSV"));
  ASSERT_EQ(5u, links.size());
  EXPECT_TRUE(links[1].ends_with(",")) << links[1];
  // The file uses CRLF, so each line after the first follows a "\n". This checks that no line
  // other than the first starts with "speed".
  EXPECT_FALSE(has(dir.read("NXFIT.CSV"), "\nspeed"));
}

TEST(SpeedsRun, FaultySpeedFilesStopTheRunNamingTheLine) {
  struct Case {
    const char* speeds;
    const char* period_map;  // nullptr: no file
    const char* message;
  };
  const Case cases[] = {
      {"a,b,period,speed_mph\n1,2,PM,40\n", "period,group,hours\nAM,1,\n",
       "NXSPEEDS.CSV: line 2: period \"PM\" is not a period of NXPERIODMAP.CSV"},
      {"a,b,period,speed_mph\n1,2,AM,40\n", nullptr,
       "NXSPEEDS.CSV: line 2: period \"AM\" needs NXPERIODMAP.CSV beside the network, which gives its group; the file "
       "is not there"},
      {"a,b,period,speed_mph\n1,2,,0\n", nullptr,
       "NXSPEEDS.CSV: line 2: speed_mph \"0\" of link 1-2 must be a speed above 0"},
      {"a,b,period,speed_mph\n1,2,,40\n1,2,,41\n", nullptr,
       "NXSPEEDS.CSV: line 3: link 1-2 has a second speed for the whole day"},
      {"a,b,speed\n1,2,40\n", nullptr, "NXSPEEDS.CSV: line 1: no column named \"speed_mph\""},
      {"a,b,period,speed_mph\n1,x,,40\n", nullptr,
       "NXSPEEDS.CSV: line 2: b \"x\" is not a node number of a network (1 to 65535)"},
      {"a,b,period,speed_mph\n1,2,AM,40\n", "period,group,hours\nAM,3,\n",
       "NXPERIODMAP.CSV: line 2: group 3 of period \"AM\" is not a group of the network (1 to 2)"},
      {"a,b,period,speed_mph\n1,2,AM,40,7\n", "period,group,hours\nAM,1,\n",
       "NXSPEEDS.CSV: line 2: 5 cells, 4 expected as in the header row"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_two_group_run(dir, k_links, " FITCSV\nY\n");
    dir.write("NXSPEEDS.CSV", c.speeds);
    if (c.period_map != nullptr) dir.write("NXPERIODMAP.CSV", c.period_map);
    const testing::RunResult result = dir.norax();
    EXPECT_EQ(2, result.exit_status) << c.speeds;
    EXPECT_TRUE(has(result.err, c.message)) << result.err;
  }
}

// The VMT test's links: facility types 1-3 in functional systems 1, 3 and 5,
// type 9 in none; area type 1 urban, 2 rural; geographies from NXLINKMAP.CSV.
struct VmtLink {
  // f_system serves only the test's own strata predicates. The run derives each link's functional
  // system from NXFSYS.SYN instead.
  std::uint32_t a, b, ft, at, lanes;
  double miles;
  std::int32_t volume;
  int f_system;  // 0: none
  std::string geography, urban_rural;
};
const std::vector<VmtLink> k_vmt_links = {
    {1, 2, 1, 1, 2, 2.0, 10000, 1, "North", "urban"},
    {2, 3, 1, 2, 2, 3.0, 5000, 1, "South", "rural"},
    {3, 4, 2, 1, 1, 1.5, 4000, 3, "North", "urban"},
    {4, 5, 3, 2, 1, 0.5, 2000, 5, "South", "rural"},
    {5, 6, 9, 1, 1, 1.0, 100, 0, "North", "urban"},
};
// One row of the road inventory written to NXHPMS.CSV.
struct InventoryRowSpec {
  int f_system;
  std::string geography, urban_rural;
  double vmt;
  double lane_miles;  // negative: not given
};
// The system 7 row has no matching link and a blank geography and urban_rural. So it counts
// towards "vmt/7" and "vmt/all" but towards no geography or urban/rural stratum.
const std::vector<InventoryRowSpec> k_inventory = {
    {1, "North", "urban", 19000, 4},
    {1, "South", "rural", 16500, 6.5},
    {3, "North", "urban", 6200, -1},
    {5, "South", "rural", 1300, 0.5},
    {7, "", "", 5000, -1},
};

TEST(VmtRun, FitFileComparesTheModelWithTheInventory) {
  ScratchDir dir;
  std::vector<testing::TestLink> links;
  std::string link_map = "a,b,link_id,name,station,geography\r\n";
  for (const VmtLink& l : k_vmt_links) {
    // The link keeps its facility and area types. The run maps facility type to functional system
    // and area type to urban or rural through NXFSYS.SYN.
    links.push_back({.a = l.a, .b = l.b, .ft = l.ft, .at = l.at, .lanes = l.lanes, .miles = l.miles, .volume = l.volume});
    // link_id, name and station are left empty, and geography is the last column.
    link_map += std::to_string(l.a) + "," + std::to_string(l.b) + ",,,," + l.geography + "\r\n";
  }
  testing::write_run_folder(dir, links, std::string(testing::k_validation_profile) + " FITCSV\nY\n HTMLREPORT\nY\n");
  dir.write("NXLINKMAP.CSV", link_map);
  // The leading "*" line is a comment. The extra blanks in "FT  2  3" show that fields may be
  // separated by more than one blank.
  dir.write("NXFSYS.SYN", "* Midvale's facility types\nFT 1 1\nFT  2  3\nFT 3 5\nURBAN 1\nRURAL 2\n");
  std::string inventory = "f_system,geography,urban_rural,daily_vmt,lane_miles\r\n";
  for (const InventoryRowSpec& r : k_inventory)
    inventory += std::to_string(r.f_system) + "," + r.geography + "," + r.urban_rural + "," + std::to_string(r.vmt) +
                 "," + (r.lane_miles < 0 ? std::string() : std::to_string(r.lane_miles)) + "\r\n";
  dir.write("NXHPMS.CSV", inventory);
  // Sets a 3.5 % target for functional system 5. The other targets in the strata table are the
  // run's defaults.
  dir.write("NXTARGET.SYN", "VMT          5       3.5\n");
  const testing::RunResult result = dir.norax();
  ASSERT_EQ(0, result.exit_status) << result.err;
  const std::string fit = dir.read("NXFIT.CSV");

  struct Stratum {
    std::string kind, name;
    double target;  // percent either way; negative: none
    std::function<bool(int, const std::string&, const std::string&)> takes;
  };
  // system(f) builds a predicate that takes only the links of functional system f.
  auto system = [](int f) { return [f](int s, const std::string&, const std::string&) { return s == f; }; };
  // Worked figures. System 1: model 2×10000 + 3×5000 = 35000 against 35500, −1.41 %, meets. System
  // 5: 1000 against 1300, −23.1 %, does not meet 3.5. System 7: 0 against 5000, no verdict. All:
  // 42000 against 48000, −12.5 %, does not meet 10.
  const std::vector<Stratum> strata = {
      {"vmt", "1", 7, system(1)},
      {"vmt", "3", 10, system(3)},
      {"vmt", "5", 3.5, system(5)},  // NXTARGET.SYN's
      {"vmt", "7", -1, system(7)},   // no default for local roads
      {"vmt", "all", 10, [](int s, const std::string&, const std::string&) { return s != 0; }},
      {"vmt_geography", "North", 10, [](int s, const std::string& g, const std::string&) { return s != 0 && g == "North"; }},
      {"vmt_geography", "South", 10, [](int s, const std::string& g, const std::string&) { return s != 0 && g == "South"; }},
      {"vmt_urban_rural", "urban", 10, [](int s, const std::string&, const std::string& u) { return s != 0 && u == "urban"; }},
      {"vmt_urban_rural", "rural", 10, [](int s, const std::string&, const std::string& u) { return s != 0 && u == "rural"; }},
  };
  for (const Stratum& st : strata) {
    SCOPED_TRACE(st.kind + " " + st.name);
    double model = 0, model_lane_miles = 0, inventory_vmt = 0, inventory_lane_miles = 0;
    int count = 0;
    bool lane_miles_given = false;
    for (const VmtLink& l : k_vmt_links)
      if (st.takes(l.f_system, l.geography, l.urban_rural)) {
        ++count;
        model += l.miles * l.volume;
        model_lane_miles += l.lanes * l.miles;
      }
    // "all" takes every inventory row, including system 7. A geography or urban/rural stratum
    // takes only rows with that exact name.
    for (const InventoryRowSpec& r : k_inventory)
      if ((st.kind == "vmt" && (st.name == "all" || std::to_string(r.f_system) == st.name)) ||
          (st.kind == "vmt_geography" && r.geography == st.name) ||
          (st.kind == "vmt_urban_rural" && r.urban_rural == st.name)) {
        inventory_vmt += r.vmt;
        // Lane miles are summed only from rows that give them. If no row in the stratum gives
        // them, the inventory lane miles must be empty, as for system 3.
        if (r.lane_miles >= 0) {
          inventory_lane_miles += r.lane_miles;
          lane_miles_given = true;
        }
      }
    EXPECT_EQ(count, fit_value(fit, st.kind, st.name, "count_links", ""));
    EXPECT_NEAR(model, fit_value(fit, st.kind, st.name, "model_daily_vmt", ""), 1e-9);
    EXPECT_NEAR(inventory_vmt, fit_value(fit, st.kind, st.name, "inventory_daily_vmt", ""), 1e-9);
    std::string verdict;
    const double difference = (model - inventory_vmt) / inventory_vmt * 100.0;
    EXPECT_NEAR(difference, fit_value(fit, st.kind, st.name, "percent_difference", "", &verdict), 1e-9);
    // A negative target means the verdict cell stays empty.
    EXPECT_EQ(st.target < 0 ? "" : std::abs(difference) <= st.target ? "meets" : "does not meet", verdict)
        << difference;
    EXPECT_NEAR(model_lane_miles, fit_value(fit, st.kind, st.name, "model_lane_miles", ""), 1e-12);
    // System 1 works out as model 2×2 + 2×3 = 10 lane miles against 4 + 6.5 = 10.5, a difference
    // of −4.76 %.
    if (lane_miles_given)
      EXPECT_NEAR((model_lane_miles - inventory_lane_miles) / inventory_lane_miles * 100.0,
                  fit_value(fit, st.kind, st.name, "lane_miles_percent_difference", ""), 1e-9);
    else
      EXPECT_TRUE(std::isnan(fit_value(fit, st.kind, st.name, "inventory_lane_miles", "")));
  }
  // The type 9 link has no functional system. Its 1 mile × 100 is reported as unmapped VMT rather
  // than added to any stratum.
  EXPECT_EQ(1.0, fit_value(fit, "vmt", "all", "unmapped_links", "")) << "facility type 9";
  EXPECT_EQ(100.0, fit_value(fit, "vmt", "all", "unmapped_daily_vmt", ""));
  // The page: the VMT section, and its criteria in the verdicts though the
  // network has no counts.
  const std::string page = dir.read("NORAX.HTML");
  EXPECT_TRUE(has(page, "<h2>VMT against the road inventory</h2>"));
  EXPECT_TRUE(has(page, "Daily VMT against the inventory, functional system 5"));
}

// Each case spoils one file and must exit with 2. The duplicate case shows that "urban" and
// "Urban" are taken as the same value. NXFSYS.SYN accepts system 0, while the inventory takes only
// 1 to 7.
TEST(VmtRun, FaultyInventoryFilesStopTheRunNamingTheLine) {
  struct Case {
    const char* inventory;
    const char* systems;  // nullptr: no file
    const char* message;
  };
  const char* const header = "f_system,geography,urban_rural,daily_vmt,lane_miles\n";
  const Case cases[] = {
      {"1,,,100,\n", nullptr,
       "NXFSYS.SYN: file not found; NXHPMS.CSV needs it to put the network's facility types in functional systems"},
      {"8,,,100,\n", "FT 1 1\n", "NXHPMS.CSV: line 2: f_system \"8\" is not a functional system 1 to 7"},
      {"1,,town,100,\n", "FT 1 1\n", "NXHPMS.CSV: line 2: urban_rural \"town\" is neither urban nor rural"},
      {"1,,,-5,\n", "FT 1 1\n", "NXHPMS.CSV: line 2: daily_vmt \"-5\" must be a number from 0 up"},
      {"1,A,urban,100,\n1,A,Urban,200,\n", "FT 1 1\n",
       "NXHPMS.CSV: line 3: a second row of functional system 1, geography \"A\", urban"},
      {"1,,,100,\n", "FT 1 1\nFT 1 2\n", "NXFSYS.SYN: line 2: facility type 1 is given a functional system twice"},
      {"1,,,100,\n", "FT 1 9\n", "NXFSYS.SYN: line 1: functional system \"9\" must be a whole number from 0 to 7"},
      {"1,,,100,\n", "URBAN 1 2\nRURAL 2\n", "NXFSYS.SYN: line 2: area type 2 is given twice"},
      {"1,,,100,\n", "COUNTY 1\n", "NXFSYS.SYN: line 1: unknown record kind \"COUNTY\" (FT, URBAN or RURAL)"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // A single link is enough, and FITCSV makes the run read the inventory.
    testing::write_run_folder(dir, {{.a = 1, .b = 2, .volume = 100}},
                              std::string(testing::k_validation_profile) + " FITCSV\nY\n");
    dir.write("NXHPMS.CSV", std::string(header) + c.inventory);
    if (c.systems != nullptr) dir.write("NXFSYS.SYN", c.systems);
    const testing::RunResult result = dir.norax();
    EXPECT_EQ(2, result.exit_status) << c.inventory;
    EXPECT_TRUE(has(result.err, c.message)) << result.err;
  }
}

// The implausible links of a whole run: NXFIT.CSV's counts against the
// test's own table, the page's sortable lists and the map's hover text.
TEST(ImplausibleLinks, CountedInTheFitFileAndListedOnThePage) {
  // A link together with the names of the data checks it should trip. Rows with no checks must
  // trip none.
  struct Row {
    testing::TestLink link;
    std::vector<std::string> checks;
  };
  // Miles and minutes: 1 mile in 0.6 minutes is 100 mph.
  const std::vector<Row> rows = {
      {{.a = 1, .b = 2, .miles = 1.0, .ff_minutes = 1.0, .minutes = 1.2, .volume = 900}, {}},
      {{.a = 2, .b = 3, .miles = 10.0, .ff_minutes = 0.35, .minutes = 0.35, .volume = 900},
       {"congested_speed_above_limit", "free_flow_speed_above_limit"}},
      {{.a = 3, .b = 4, .miles = 0.5, .ff_minutes = 1.0, .minutes = 20.0, .volume = 900}, {"congested_speed_below_2"}},
      {{.a = 4, .b = 5, .miles = 1.0, .ff_minutes = 1.0, .minutes = 0.9, .volume = 900},
       {"congested_time_below_free_flow"}},
      {{.a = 5, .b = 6, .capacity = 0, .volume = 50}, {"capacity_0_with_volume"}},
      {{.a = 6, .b = 7, .capacity = 1000, .volume = 3500}, {"volume_capacity_above_3"}},
      {{.a = 7, .b = 8, .miles = 1.0, .ff_minutes = 0.75, .minutes = 1.2, .volume = 900}, {}},  // 80 mph free flow
  };
  // Runs twice: once with the 85 mph limit that the parameter row reports by default, and once
  // with SPL lowering it to 75.
  for (const bool lower_limit : {false, true}) {
    ScratchDir dir;
    std::vector<testing::TestLink> links;
    for (const Row& r : rows) links.push_back(r.link);
    testing::write_run_folder(dir, links, std::string(testing::k_validation_profile) + " FITCSV\nY\n HTMLREPORT\nY\n");
    // Node coordinates for the map, whose hover text is checked below.
    dir.write("NXNODES.CSV", "node,x,y\n1,0,0\n2,1,0\n3,2,0\n4,3,0\n5,4,0\n6,5,0\n7,6,0\n8,7,0\n");
    if (lower_limit) dir.write("NXTARGET.SYN", "SPL                  75\n");
    ASSERT_EQ(0, dir.norax().exit_status);
    const std::string fit = dir.read("NXFIT.CSV");
    std::map<std::string, int> expected;
    for (const Row& r : rows)
      for (const std::string& check : r.checks) ++expected[check];
    // 7-8 runs at 80 mph free flow, so only the 75 mph limit flags it. Its congested 50 mph stays
    // under both limits, so the congested caption still says 1 record.
    if (lower_limit) ++expected["free_flow_speed_above_limit"];  // 80 mph above 75
    for (const char* check : {"congested_speed_above_limit", "congested_speed_below_2", "free_flow_speed_above_limit",
                              "capacity_0_with_volume", "volume_capacity_above_3", "congested_time_below_free_flow"})
      EXPECT_EQ(expected[check], fit_value(fit, "data_check", "all", check, "")) << check << " " << lower_limit;
    // The speed_limit_mph parameter row reports the limit the checks used.
    EXPECT_EQ(lower_limit ? 75.0 : 85.0, fit_value(fit, "parameter", "", "speed_limit_mph", ""));
    const std::string page = dir.read("NORAX.HTML");
    const std::string limit = lower_limit ? "75" : "85";
    EXPECT_TRUE(has(page, "<div class=\"sortable\"><table><caption>Congested speed above " + limit +
                              " mph: 1 record</caption>"));
    EXPECT_TRUE(has(page, "<caption>Volume/capacity above 3: 1 record</caption>"));
    EXPECT_TRUE(has(page, "Implausible: Congested speed below 2 mph")) << "the map's hover";
    // The sortable lists come with the script that makes their tables sortable.
    EXPECT_TRUE(has(page, "<script>(function(){document.querySelectorAll('div.sortable')"));
  }
}

}  // namespace
}  // namespace norax
