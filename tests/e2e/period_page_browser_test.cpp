// The page of a validation by period and class, rendered in headless
// Chromium: the table of verdicts by period and class at the top, then the
// period sections with their small multiples.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "network_writer.h"
#include "support/browser.h"
#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::occurrences;
using testing::ScratchDir;

// Twelve links of 3 periods x 2 classes; the counts stray from the volumes by
// a pattern of the test's own, more in the PM peak.
void write_period_run(const ScratchDir& dir) {
  tools::NetworkFileBuilder file(testing::period_header(3, 2));
  std::string counts = "a,b,period,class,group,value,count,station\r\n";
  const char* periods[] = {"AM", "MD", "PM"};
  const char* classes[] = {"auto", "truck"};
  for (std::uint32_t i = 1; i <= 12; ++i) {
    tools::LinkSpec spec =
        testing::link_spec(testing::TestLink{.a = i, .b = i + 1, .count = i % 3 == 0 ? 0 : 1500 * i});
    spec.congested_times = {120, 120, 120};
    spec.volumes.clear();
    for (int g = 0; g < 3; ++g)
      for (int v = 0; v < 2; ++v) {
        const std::int32_t volume = static_cast<std::int32_t>((v == 0 ? 400 : 60) * i * (g == 1 ? 2 : 1));
        spec.volumes.push_back(volume);
        const int stray = static_cast<int>((i * 7 + g * 5 + v * 3) % 11) - 5;  // -5..5
        const double count = volume * (1.0 + stray * (g == 2 ? 0.08 : 0.02));
        counts += std::to_string(i) + "," + std::to_string(i + 1) + "," + periods[g] + "," + classes[v] + "," +
                  std::to_string(g + 1) + "," + std::to_string(v + 1) + "," + std::to_string(static_cast<int>(count)) +
                  ",\r\n";
      }
    file.link(spec);
  }
  dir.write_bytes("VAVUZI.XXX", file.bytes());
  testing::write_profile_and_rates(dir.path(), testing::profile({"VALIDATE", "HTMLREPORT"}));
  dir.write("NXCOUNTS.CSV", counts);
  dir.write("NXPERIODMAP.CSV", "period,group,hours\r\nAM,1,3\r\nMD,2,6\r\nPM,3,4\r\n");
  dir.write("NXTARGET.SYN", "TRK truck\n");
}

TEST(PeriodPageBrowser, VerdictsByPeriodAndClassAtTheTopAndAPeriodSectionEach) {
  if (!testing::chromium_available()) return;
  ScratchDir dir;
  write_period_run(dir);
  const testing::RunResult run = dir.norax();
  ASSERT_EQ(0, run.exit_status) << run.out << run.err;
  const testing::RunResult dom = testing::render(dir, "NORAX.HTML", "dom.png", true);
  ASSERT_EQ(0, dom.exit_status) << dom.err;
  const std::string& page = dom.out;
  // The matrix is the first section: a row per period, a column per class.
  const std::size_t matrix = page.find("<h2>Validation by period and class</h2>");
  ASSERT_NE(std::string::npos, matrix);
  EXPECT_LT(matrix, page.find("<h2>Verdicts</h2>"));
  EXPECT_LT(matrix, page.find("<h2>Run</h2>"));
  for (const char* heading : {"Class auto", "Class truck", ">AM<", ">MD<", ">PM<"})
    EXPECT_NE(std::string::npos, page.find(heading, matrix)) << heading;
  const std::size_t cells = occurrences(page, "<span class=\"verdict\">meets</span>") +
                            occurrences(page, "<span class=\"verdict\">does not meet</span>") +
                            occurrences(page, "<span class=\"verdict\">not assessed</span>");
  EXPECT_EQ(6u, cells) << "one verdict per period and class";
  EXPECT_NE(std::string::npos, page.find("hourly GEH &lt; 5"));
  // One section per period, each with a scatter plot and a GEH chart per
  // class and the truck groups for the truck class.
  for (const char* period : {"AM", "MD", "PM"})
    EXPECT_NE(std::string::npos, page.find(std::string("<h2>Period ") + period + "</h2>")) << period;
  EXPECT_EQ(6u, occurrences(page, "aria-label=\"Volume against count, class"));
  EXPECT_EQ(6u, occurrences(page, "aria-label=\"GEH, class"));
  EXPECT_EQ(3u, occurrences(page, "aria-label=\"%RMSE by truck volume group, class truck\""));
  const testing::RunResult shot = testing::render(dir, "NORAX.HTML", "period.png", false, "1200,2400");
  ASSERT_EQ(0, shot.exit_status) << shot.err;
  const std::string png = dir.read("period.png");
  ASSERT_EQ(0u, png.compare(0, 8, "\x89PNG\r\n\x1a\n")) << "not a PNG";
  EXPECT_GT(png.size(), 60000u);
  // Keep the rendering for a look when asked.
  if (const char* keep = std::getenv("NORAX_KEEP_SCREENSHOTS")) {
    for (const char* file : {"period.png", "NORAX.HTML"})
      std::filesystem::copy_file(dir.path() / file, std::filesystem::path(keep) / (std::string("period-") + file),
                                 std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace norax
