// A whole analysis run through the built program: fuel, emissions and
// construction cost on the statistics page against figures this test computes
// from the links, auxiliary records and rates it wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;
using testing::TestLink;

// A link and what the analysis adds to it: its construction code, and the
// speed and fuel classes of miles / (minutes / 60).
struct AnalysisLink {
  TestLink link;
  std::uint32_t construction_code;
  int speed_class, fuel_class;
};

// Speeds kept clear of the class bounds: 36, 80, 15 and 62 mph.
const std::vector<AnalysisLink> k_links = {
    {{.a = 1, .b = 2, .ft = 1, .at = 1, .lanes = 2, .miles = 3, .ff_minutes = 5, .minutes = 5, .capacity = 4000,
      .two_way = true, .volume = 3000}, 1, 5, 5},
    {{.a = 2, .b = 1, .ft = 1, .at = 1, .lanes = 2, .miles = 3, .ff_minutes = 5, .minutes = 5, .capacity = 4000,
      .two_way = true, .volume = 2600}, 1, 5, 5},
    {{.a = 2, .b = 3, .ft = 2, .at = 3, .lanes = 3, .miles = 2, .ff_minutes = 1.5, .minutes = 1.5, .capacity = 1800,
      .volume = 1700}, 0, 10, 11},
    {{.a = 3, .b = 4, .ft = 3, .at = 2, .lanes = 1, .miles = 1, .ff_minutes = 4, .minutes = 4, .capacity = 900,
      .volume = 950}, 3, 1, 1},
    {{.a = 4, .b = 5, .ft = 4, .at = 5, .lanes = 2, .miles = 3.1, .ff_minutes = 3, .minutes = 3, .capacity = 700,
      .volume = 400}, 9, 10, 10},
};

// Rates chosen so that every table value says where it came from: CO of speed
// class c is 10c, fuel of fuel class c is 0.01c, construction cost of row r and
// facility type f is 100r + f.
std::string rates_file() {
  std::string text;
  auto line = [&text](const std::vector<std::string>& fields) {
    for (const std::string& f : fields) {
      char cell[16];
      std::snprintf(cell, sizeof cell, "%6s ", f.c_str());
      text += cell;
    }
    text += "\n";
  };
  auto repeat = [](const std::string& value) { return std::vector<std::string>(9, value); };
  for (int i = 0; i < 4; ++i) line({});  // accidents, injuries, fatalities, accident costs
  for (int c = 1; c <= 10; ++c) line(repeat(std::to_string(10 * c)));  // CO
  for (int c = 1; c <= 20; ++c) line({});                              // HC, NOx
  for (int c = 1; c <= 11; ++c) {
    char value[16];
    std::snprintf(value, sizeof value, "%.2f", 0.01 * c);
    line(repeat(value));  // fuel
  }
  for (int r = 1; r <= 10; ++r) {
    std::vector<std::string> row;
    for (int f = 1; f <= 9; ++f) row.push_back(std::to_string(100 * r + f));
    line(row);  // construction cost; row 10 is code 0
  }
  for (int c = 1; c <= 20; ++c) line({});  // users cost, maintenance
  return text;
}

void write_run(const ScratchDir& dir) {
  std::vector<TestLink> links;
  std::vector<std::vector<std::uint8_t>> aux;
  for (const AnalysisLink& t : k_links) {
    links.push_back(t.link);
    aux.push_back(tools::encode_aux_record(t.link.a, t.link.b, t.construction_code, 0));
  }
  testing::write_run_folder(dir, links, testing::profile({"ANALYSIS"}));
  dir.write_bytes("ZARNAUX.XXX", tools::aux_file_bytes(aux));
  dir.write("NXRATES.SYN", rates_file());
}

std::string summary_value(const std::vector<std::string>& lines, const std::string& label) {
  for (const std::string& line : lines)
    if (line.size() > 45 && line.compare(4, label.size(), label) == 0) {
      std::string value = line.substr(44);
      return value.substr(value.find_first_not_of(' '));
    }
  return "(no line " + label + ")";
}

TEST(AnalysisRun, FuelEmissionsAndConstructionCostMatchTheInputs) {
  ScratchDir dir;
  write_run(dir);
  testing::RunResult result = dir.norax();
  ASSERT_EQ(0, result.exit_status) << result.out << result.err;

  double co_kilograms = 0, fuel = 0, construction = 0, new_lane_miles = 0;
  const double k_new_lanes[10] = {0, 1, 2, 3, 1, 1, 2, 1, 2, 3};
  for (const AnalysisLink& a : k_links) {
    const TestLink& t = a.link;
    double w = t.two_way ? 0.5 : 1.0;
    double vmt = t.miles * t.volume;
    co_kilograms += vmt * 10 * a.speed_class / 1000;
    fuel += vmt * 0.01 * a.fuel_class;
    int row = a.construction_code == 0 ? 10 : static_cast<int>(a.construction_code);
    construction += w * t.miles * (100 * row + static_cast<int>(t.ft));
    new_lane_miles += k_new_lanes[a.construction_code] * 2 * t.miles * w;
  }
  auto whole = [](double v) { return std::to_string(static_cast<long>(std::floor(v + 0.5))); };
  std::vector<std::string> lines = testing::crlf_lines(dir.read("NORAX.OUT"));
  EXPECT_EQ(whole(co_kilograms), summary_value(lines, "TOTAL CO EMISSIONS (KILOGRAMS)"));
  EXPECT_EQ(whole(fuel), summary_value(lines, "TOTAL FUEL USE"));
  EXPECT_EQ(whole(construction), summary_value(lines, "TOTAL CONSTRUCTION COST (X $1000)"));
  EXPECT_EQ(whole(new_lane_miles), summary_value(lines, "TOTAL NEW LANE MILEAGE"));
  EXPECT_EQ("0", summary_value(lines, "TOTAL ACCIDENT COST (DOLLARS)"));
}

TEST(AnalysisRun, ReportCarriesRatePagesTablesAndLevelOfService) {
  ScratchDir dir;
  write_run(dir);
  ASSERT_EQ(0, dir.norax().exit_status);
  std::string report = dir.read("NORAX.OUT");
  std::vector<std::string> order = {"TYPE OF RUN:",
                                    "ANALYSIS",
                                    "THE FOLLOWING RATES ARE USED IN THE VARIOUS CALCULATIONS:",
                                    "CONSTRUCTION COST : THOUSAND DOLLARS PER MILE",
                                    "REPORT: TOTAL SYSTEM MILES",
                                    "REPORT: TOTAL DELAY DUE TO CONGESTION (VEH-HRS)",
                                    ": MILES OF ROADWAY AT EACH LEVEL OF SERVICE",
                                    ": PERCENT OF MILEAGE AT EACH LEVEL OF SERVICE",
                                    "SCREENLINE SUMMARIES",
                                    "TOTAL DELAY DUE TO CONGESTION (VEH-HRS)"};
  testing::expect_in_order(report, order);
  EXPECT_EQ(std::string::npos, report.find("LINKS WITH NO ASSIGNED VOLUME"));
  EXPECT_EQ(std::string::npos, report.find("NO AUXILIARY FILE AVAILABLE"));
}

}  // namespace
}  // namespace norax
