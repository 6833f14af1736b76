// A whole validation run through the built program: the report's grand totals
// against figures this test computes from the links it wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;
using testing::TestLink;

// Six links: 1-2 and 2-1 are the two directions of one two-way road, 3-4 and 6-7 have no count,
// and 6-7 carries a volume of 1.
const std::vector<TestLink> k_links = {
    {.a = 1, .b = 2, .ft = 1, .at = 1, .lanes = 2, .miles = 1.5, .ff_minutes = 1.2, .minutes = 1.5,
     .capacity = 4000, .count = 3600, .two_way = true, .volume = 3800},
    {.a = 2, .b = 1, .ft = 1, .at = 1, .lanes = 2, .miles = 1.5, .ff_minutes = 1.2, .minutes = 1.5,
     .capacity = 4000, .count = 3400, .two_way = true, .volume = 3500},
    {.a = 2, .b = 3, .ft = 2, .at = 3, .lanes = 2, .miles = 0.75, .ff_minutes = 1.1, .minutes = 1.5,
     .capacity = 1800, .count = 1500, .volume = 1650},
    {.a = 3, .b = 4, .ft = 3, .at = 3, .lanes = 1, .miles = 0.4, .ff_minutes = 0.8, .minutes = 1, .capacity = 900,
     .volume = 720},
    {.a = 4, .b = 5, .ft = 4, .at = 5, .lanes = 1, .miles = 2, .ff_minutes = 2.9, .minutes = 3, .capacity = 700,
     .count = 450, .volume = 380},
    {.a = 6, .b = 7, .ft = 2, .at = 4, .lanes = 2, .miles = 1.25, .ff_minutes = 1.4, .minutes = 2,
     .capacity = 1800, .volume = 1},
};

// A validation run of the links.
void write_run(const ScratchDir& dir) { testing::write_run_folder(dir, k_links); }

// The value printed after `label` on the statistics page (from column 35).
std::string summary_value(const std::vector<std::string>& lines, const std::string& label) {
  // Scans the whole report and takes the first line whose text from column 5 is the label followed
  // by a space, so a longer label that starts the same way does not match; it returns 13
  // characters from column 35 when the line reaches 47 characters, otherwise 10.
  for (const std::string& line : lines)
    if (line.size() > 35 && line.compare(4, label.size(), label) == 0 && line[4 + label.size()] == ' ')
      return line.substr(34, line.size() >= 47 ? 13 : 10);
  // This text never equals a number, so the comparison fails and shows which label was not found.
  return "(no line " + label + ")";
}

// Strips spaces only; an empty or all-space text gives an empty string.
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

  // Worked figures for these links: links 5, volume 10051, system miles 5.90, VMT all 13236.75
  // (printed 13237), VHT all 254.78 (255), VMT using volumes 12947.5 (12948), VMT using counts
  // 12525.
  double links = 0, vmt_all = 0, vht_all = 0, vmt_counted = 0, vmt_counts = 0, volume = 0, system_miles = 0;
  for (const TestLink& t : k_links) {
    // The two directions of a two-way road count as one link and one length of road, while volume,
    // VMT and VHT take each direction in full.
    double w = t.two_way ? 0.5 : 1.0;
    links += w;
    volume += t.volume;
    vmt_all += t.miles * t.volume;
    vht_all += t.volume * t.minutes / 60;
    system_miles += t.miles * w;
    // Only links with a count enter the counted VMT pair, so 3-4 and 6-7 are left out of both
    // sums.
    if (t.count != 0) {
      vmt_counted += t.miles * t.volume;
      vmt_counts += t.miles * t.count;
    }
  }
  std::vector<std::string> lines = testing::crlf_lines(dir.read("NORAX.OUT"));
  // Rounds half up, so 13236.75 gives "13237".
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
  // The ratio 12947.5 / 12525 is about 1.0337, printed as "1.03".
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
  // The last heading is the statistics page, which must follow the screenline summaries.
  testing::expect_in_order(report, order);
  // The row of link 6-7 in the list of links without assigned volume.
  EXPECT_NE(std::string::npos, report.find(" +     6      7 +"));
}

}  // namespace
}  // namespace norax
