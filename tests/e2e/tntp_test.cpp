// Real networks of the Transportation Networks for Research collection
// (tests/data/tntp in the source tree): each is imported with
// `norax-net tntp`, evaluated in a validation and an analysis run, and the
// grand totals of the statistics page are checked against figures computed
// here from the same files, with the import's rules: lengths in hundredths
// of a mile, times in hundredths of a minute, volumes rounded to whole
// vehicles, and values too large for their field clamped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// The networks of tests/data/tntp, each a folder of its own.
const char* const k_tntp_networks[] = {"SiouxFalls", "Anaheim", "Chicago-Sketch"};

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;)
    if (word != ";") words.push_back(word);
  return words;
}

bool starts_with_digit(const std::vector<std::string>& words) {
  return !words.empty() && words[0][0] >= '0' && words[0][0] <= '9';
}

// The grand totals of the statistics page, computed from the TNTP files.
struct Expected {
  double links = 0, system_miles = 0, lane_miles = 0, volume = 0, vmt = 0, vht = 0;
  double ff_miles = 0, ff_minutes = 0, congested_minutes = 0;
  double ff_speed() const { return ff_minutes != 0 ? ff_miles / ff_minutes * 60 : 0; }
  double congested_speed() const { return congested_minutes != 0 ? ff_miles / congested_minutes * 60 : 0; }
};

Expected expected_totals(const fs::path& net, const fs::path& flow, double miles_per_unit) {
  std::ifstream flow_in(flow);
  std::map<std::pair<long, long>, std::vector<std::pair<double, double>>> flows;  // volume, cost
  for (std::string line; std::getline(flow_in, line);) {
    std::vector<std::string> w = words_of(line);
    if (w.size() >= 4 && starts_with_digit(w))
      flows[{std::stol(w[0]), std::stol(w[1])}].push_back({std::stod(w[2]), std::stod(w[3])});
  }
  Expected e;
  std::ifstream net_in(net);
  bool metadata = true;
  for (std::string line; std::getline(net_in, line);) {
    if (metadata) {
      metadata = line.find("<END OF METADATA>") == std::string::npos;
      continue;
    }
    std::vector<std::string> w = words_of(line);
    if (!starts_with_digit(w)) continue;
    auto& pending = flows[{std::stol(w[0]), std::stol(w[1])}];
    EXPECT_FALSE(pending.empty()) << line;
    if (pending.empty()) continue;
    auto [volume_raw, cost] = pending.front();
    pending.erase(pending.begin());
    double dist = static_cast<double>(std::min(4095LL, std::llround(std::stod(w[3]) * miles_per_unit * 100))) / 100;
    double ff = static_cast<double>(std::min(4095LL, std::llround(std::stod(w[4]) * 100))) / 100;
    double time = static_cast<double>(std::min(32767LL, std::llround(cost * 100))) / 100;
    double volume = static_cast<double>(std::llround(volume_raw));
    double lanes = static_cast<double>(std::min(15LL, std::max(1LL, std::llround(std::stod(w[2]) / 1800))));
    e.links += 1;
    e.system_miles += dist;
    e.lane_miles += lanes * dist;
    e.volume += volume;
    e.vmt += dist * volume;
    if (dist != 0 && time != 0) {
      e.vht += volume * time / 60;
      e.congested_minutes += time;
    }
    if (dist != 0 && ff != 0) {
      e.ff_miles += dist;
      e.ff_minutes += ff;
    }
  }
  return e;
}

// The value printed after a label of the statistics page (the label from
// column 5, the value from column `value_column`).
double summary_value(const std::string& report, const std::string& label, std::size_t value_column) {
  std::size_t page = report.rfind("\f  ****  *****   ***");
  EXPECT_NE(std::string::npos, page);
  if (page == std::string::npos) return NAN;
  std::string key = "\r\n    " + label + " ";
  std::size_t at = report.find(key, page);
  EXPECT_NE(std::string::npos, at) << label;
  if (at == std::string::npos) return NAN;
  std::size_t start = at + 2;
  std::string line = report.substr(start, report.find("\r\n", start) - start);
  return std::stod(line.substr(value_column - 1, 13));
}

// Length unit of each network's length column, as its README gives it.
double miles_per_unit(const std::string& network) {
  if (network == "Anaheim") return 1.0 / 5280.0;
  return 1.0;
}

TEST(TntpNetworks, GrandTotalsMatchTheFiles) {
  const fs::path folder = NORAX_TNTP_DIR;
  for (const char* network : k_tntp_networks) {
    // A network that is not there fails the test; none is passed over.
    ASSERT_TRUE(fs::is_directory(folder / network)) << (folder / network) << " is missing from the checkout";
    fs::path net, flow, nodes;
    for (const auto& file : fs::directory_iterator(folder / network)) {
      std::string name = file.path().filename().string();
      auto ends = [&](const std::string& tail) {
        return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
      };
      if (ends("_net.tntp")) net = file.path();
      else if (ends("_flow.tntp")) flow = file.path();
      else if (ends("_node.tntp") || ends(".geojson")) nodes = file.path();
    }
    if (net.empty() || flow.empty()) {
      ADD_FAILURE() << network << ": no _net.tntp or _flow.tntp";
      continue;
    }
    SCOPED_TRACE(network);
    double unit = miles_per_unit(network);
    Expected e = expected_totals(net, flow, unit);

    ScratchDir dir;
    std::vector<std::string> args = {"tntp", net.string(), flow.string(), "VAVUZI.XXX", "--clamp",
                                     "--length-unit", unit == 1.0 ? "miles" : "feet"};
    if (!nodes.empty()) args.insert(args.end(), {"--nodes", nodes.string()});
    testing::RunResult imported = dir.run(NORAX_NET_EXE, args);
    ASSERT_EQ(0, imported.exit_status) << imported.err;
    dir.write("NXRATES.SYN", testing::blank_rates());

    struct Mode {
      const char* profile;
      std::size_t value_column;
    };
    for (const Mode& mode : {Mode{" VALIDATE\nY\n", 35}, Mode{" ANALYSIS\nY\n", 45}}) {
      SCOPED_TRACE(mode.profile);
      dir.write("PROFILE.MAS", mode.profile);
      testing::RunResult run = dir.norax();
      ASSERT_EQ(0, run.exit_status) << run.err;
      ASSERT_NE(std::string::npos, run.out.find("NORAX -- Normal Completion")) << run.out;
      std::string report = dir.read("NORAX.OUT");
      struct Check {
        const char* label;
        double expected;
        double tolerance;  // the printed rounding plus single-precision sums
      };
      const Check k_checks[] = {
          {"TOTAL NUMBER OF LINKS", e.links, 0.5},
          {"TOTAL SYSTEM MILES", e.system_miles, 0.005 + 1e-5 * e.system_miles},
          {"TOTAL DIRECTIONAL MILES", e.system_miles, 0.005 + 1e-5 * e.system_miles},
          {"TOTAL LANE MILES", e.lane_miles, 0.005 + 1e-5 * e.lane_miles},
          {"TOTAL VOLUMES ALL LINKS", e.volume, 1 + 1e-5 * e.volume},
          {"TOTAL VMT ALL LINKS", e.vmt, 1 + 1e-5 * e.vmt},
          {"TOTAL VHT ALL LINKS", e.vht, 1 + 1e-5 * e.vht},
          {"TOTAL ORIGINAL SPEED (MPH)", e.ff_speed(), 0.005 + 1e-5 * e.ff_speed()},
          {"TOTAL CONGESTED SPEED (MPH)", e.congested_speed(), 0.005 + 1e-5 * e.congested_speed()},
      };
      for (const Check& check : k_checks)
        EXPECT_NEAR(check.expected, summary_value(report, check.label, mode.value_column), check.tolerance)
            << check.label;
    }
  }
}

}  // namespace
}  // namespace norax
