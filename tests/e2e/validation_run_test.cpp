// A whole validation run through the built program: the report's grand totals
// against figures this test computes from the links it wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "network_writer.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;
using tools::HeaderSpec;
using tools::LinkSpec;
using tools::NetworkFileBuilder;

struct TestLink {
  std::uint32_t a, b, ft, at, lanes;
  double miles, ff_minutes, minutes;
  std::uint32_t capacity, count;
  bool two_way;
  std::int32_t volume;
};

const std::vector<TestLink> k_links = {
    {1, 2, 1, 1, 2, 1.50, 1.20, 1.50, 4000, 3600, true, 3800},
    {2, 1, 1, 1, 2, 1.50, 1.20, 1.50, 4000, 3400, true, 3500},
    {2, 3, 2, 3, 2, 0.75, 1.10, 1.50, 1800, 1500, false, 1650},
    {3, 4, 3, 3, 1, 0.40, 0.80, 1.00, 900, 0, false, 720},
    {4, 5, 4, 5, 1, 2.00, 2.90, 3.00, 700, 450, false, 380},
    {6, 7, 2, 4, 2, 1.25, 1.40, 2.00, 1800, 0, false, 1},
};

void write_run(const ScratchDir& dir) {
  NetworkFileBuilder file{HeaderSpec{}};
  for (const TestLink& t : k_links) {
    LinkSpec link;
    link.a_node = t.a;
    link.b_node = t.b;
    link.type8 = t.ft;  // a profile with records: FT in the 8-bit field
    link.type4 = t.lanes;
    link.area_type = t.at;
    link.distance = static_cast<std::uint32_t>(std::lround(t.miles * 100));
    link.ff_time = static_cast<std::uint32_t>(std::lround(t.ff_minutes * 100));
    link.congested_times = {static_cast<std::int16_t>(std::lround(t.minutes * 100))};
    link.capacity = t.capacity;
    link.count = t.count;
    link.two_way = t.two_way;
    link.check = 1;
    link.volumes = {t.volume};
    file.link(link);
  }
  dir.write_bytes("VAVUZI.XXX", file.bytes());
  dir.write("PROFILE.MAS", " VALIDATE\nY\n");
  dir.write("NXRATES.SYN", std::string(75, '\n'));
}

// The value printed after `label` on the statistics page (from column 35).
std::string summary_value(const std::vector<std::string>& lines, const std::string& label) {
  for (const std::string& line : lines)
    if (line.size() > 35 && line.compare(4, label.size(), label) == 0 && line[4 + label.size()] == ' ')
      return line.substr(34, line.size() >= 47 ? 13 : 10);
  return "(no line " + label + ")";
}

std::string trimmed(const std::string& text) {
  std::size_t b = text.find_first_not_of(' ');
  std::size_t e = text.find_last_not_of(' ');
  return b == std::string::npos ? "" : text.substr(b, e - b + 1);
}

TEST(ValidationRun, GrandTotalsMatchTheLinks) {
  ScratchDir dir;
  write_run(dir);
  testing::RunResult result = dir.norax();
  ASSERT_EQ(0, result.exit_status) << result.out << result.err;

  double links = 0, vmt_all = 0, vht_all = 0, vmt_counted = 0, vmt_counts = 0, volume = 0, system_miles = 0;
  for (const TestLink& t : k_links) {
    double w = t.two_way ? 0.5 : 1.0;
    links += w;
    volume += t.volume;
    vmt_all += t.miles * t.volume;
    vht_all += t.volume * t.minutes / 60;
    system_miles += t.miles * w;
    if (t.count != 0) {
      vmt_counted += t.miles * t.volume;
      vmt_counts += t.miles * t.count;
    }
  }
  std::vector<std::string> lines = testing::crlf_lines(dir.read("NORAX.OUT"));
  auto whole = [](double v) { return std::to_string(static_cast<long>(std::floor(v + 0.5))); };
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", system_miles);
  EXPECT_EQ(whole(links), trimmed(summary_value(lines, "TOTAL NUMBER OF LINKS")));
  EXPECT_EQ(buffer, trimmed(summary_value(lines, "TOTAL SYSTEM MILES")));
  EXPECT_EQ(whole(volume), trimmed(summary_value(lines, "TOTAL VOLUMES ALL LINKS")));
  EXPECT_EQ(whole(vmt_all), trimmed(summary_value(lines, "TOTAL VMT ALL LINKS")));
  EXPECT_EQ(whole(vht_all), trimmed(summary_value(lines, "TOTAL VHT ALL LINKS")));
  EXPECT_EQ(whole(vmt_counted), trimmed(summary_value(lines, "TOTAL VMT USING VOLUMES")));
  EXPECT_EQ(whole(vmt_counts), trimmed(summary_value(lines, "TOTAL VMT USING COUNTS")));
  std::snprintf(buffer, sizeof buffer, "%.2f", vmt_counted / vmt_counts);
  EXPECT_EQ(buffer, trimmed(summary_value(lines, "TOTAL VMT V/C")));
}

TEST(ValidationRun, ReportPagesComeInOrder) {
  ScratchDir dir;
  write_run(dir);
  ASSERT_EQ(0, dir.norax().exit_status);
  std::string report = dir.read("NORAX.OUT");
  // The link 6-7 carries volume 1: it is listed without assigned volume.
  std::vector<std::string> order = {" LINKS WITH NO ASSIGNED VOLUME",
                                    "REPORT: TOTAL NUMBER OF LINKS",
                                    "REPORT: PERCENT CHANGE IN SPEEDS",
                                    "SCREENLINE SUMMARIES",
                                    "TOTAL NUMBER OF LINKS"};
  testing::expect_in_order(report, order);
  EXPECT_NE(std::string::npos, report.find(" +     6      7 +"));
}

}  // namespace
}  // namespace norax
