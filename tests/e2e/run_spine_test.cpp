// The run from start to end: console lines, exit statuses and the files a run
// leaves, through the built program and through the driver in process.
#include <gtest/gtest.h>

#include <sstream>

#include "network_writer.h"
#include "app/driver.h"
#include "app/program.h"
#include "base/run_exit.h"
#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;
using tools::HeaderSpec;
using tools::NetworkFileBuilder;

// The whole stdout of a successful run that has no NXLABELS.SYN: the memory requirement line, then
// the completion line. The tests compare stdout with this string as a whole, so any extra console
// line would make them fail.
const std::string k_normal_console =
    " DATA ARRAY MEMORY REQUIREMENT --  103200 BYTES\n"
    "NORAX -- Normal Completion\n";

// Builds a default header that differs only in its text, for the driver tests that check when the
// run title falls back to the header text.
HeaderSpec header_with_text(const std::string& text) {
  HeaderSpec header;
  header.text = text;
  return header;
}

// A network without links, and a blank rates file (all rates 0).
void write_network(const ScratchDir& dir, const std::string& name = "VAVUZI.XXX",
                   const HeaderSpec& header = HeaderSpec{}) {
  // A builder given no links yields a network that holds only its header. The rates file is
  // written beside it because a run without NXRATES.SYN stops with status 2, as the test below
  // shows.
  dir.write_bytes(name, NetworkFileBuilder(header).bytes());
  dir.write("NXRATES.SYN", testing::blank_rates());
}

// An empty PROFILE.MAS leaves every switch at its default, so no optional export is asked for. The
// run must still write NORAX.OUT, print exactly the two console lines and leave stderr empty.
TEST(RunSpine, EmptyProfileRunsToNormalCompletion) {
  ScratchDir dir;
  dir.write("PROFILE.MAS", "");
  write_network(dir);
  testing::RunResult result = dir.norax();
  EXPECT_EQ(0, result.exit_status);
  EXPECT_EQ(k_normal_console, result.out);
  EXPECT_EQ("", result.err);
  EXPECT_TRUE(dir.exists("NORAX.OUT"));
}

// The old text is searched for anywhere in the new report, not only at its start, so no trace of
// the leftover NORAX.OUT may remain.
TEST(RunSpine, OldReportIsReplacedFromTheFirstByte) {
  ScratchDir dir;
  dir.write("PROFILE.MAS", "");
  dir.write("NORAX.OUT", "OLD REPORT CONTENTS THAT MUST GO\r\n");
  write_network(dir);
  EXPECT_EQ(0, dir.norax().exit_status);
  EXPECT_EQ(std::string::npos, dir.read("NORAX.OUT").find("OLD REPORT"));
}

// Each case leaves out or spoils one input. A file-layer fault exits with status 2 and puts one
// "norax: FILE: message" line on stderr, with no completion line on stdout. The label-file errors
// further down differ: they exit with 1 and print an Abnormal Completion line.
TEST(RunSpine, FileLayerErrorsExitWithStatusTwoAndNoCompletionMessage) {
  struct Case {
    const char* what;
    bool profile;
    const char* control;  // VELMAR.CTL contents, or null for none
    const char* network;  // name of the network file written, or null
    const char* title;    // TITLE contents, or null for none
    const char* expected_error;
  };
  // In the third case VAVUZI.XXX exists, but the FILEO record gives the suffix 95A, so the run
  // looks only for VAVUZI.95A. The last case shows that an empty TITLE is an error and not a
  // fallback to the header text.
  const Case k_cases[] = {
      {"no profile", false, nullptr, "VAVUZI.XXX", nullptr, "norax: PROFILE.MAS: file not found\n"},
      {"no network", true, nullptr, nullptr, nullptr, "norax: VAVUZI.XXX: file not found\n"},
      {"network named by the control file is missing", true, " FILEO\n95A\n", "VAVUZI.XXX", nullptr,
       "norax: VAVUZI.95A: file not found\n"},
      {"empty title file", true, nullptr, "VAVUZI.XXX", "",
       "norax: TITLE: line 1: end of file; expected the run title record\n"},
  };
  // Without a rates file: the network is there, the rates are not.
  {
    // This case stands apart because write_network always writes NXRATES.SYN, so here the network
    // is written by hand. The memory requirement line still appears, so it is printed before the
    // rates file is looked for.
    ScratchDir dir;
    dir.write("PROFILE.MAS", "");
    dir.write_bytes("VAVUZI.XXX", NetworkFileBuilder(HeaderSpec{}).bytes());
    testing::RunResult result = dir.norax();
    EXPECT_EQ(2, result.exit_status);
    EXPECT_EQ("norax: NXRATES.SYN: file not found\n", result.err);
    EXPECT_EQ(" DATA ARRAY MEMORY REQUIREMENT --  103200 BYTES\n", result.out);
  }
  for (const Case& c : k_cases) {
    ScratchDir dir;
    if (c.profile) dir.write("PROFILE.MAS", "");
    if (c.control != nullptr) dir.write("VELMAR.CTL", c.control);
    if (c.network != nullptr) write_network(dir, c.network);
    if (c.title != nullptr) dir.write("TITLE", c.title);
    testing::RunResult result = dir.norax();
    EXPECT_EQ(2, result.exit_status) << c.what;
    EXPECT_EQ(c.expected_error, result.err) << c.what;
    EXPECT_EQ(std::string::npos, result.out.find("Completion")) << c.what;
  }
}

// Record 1's trailing length is set to 999 while its leading length is 1000. The error must name
// the record, the byte where that record starts, and both lengths.
TEST(RunSpine, BrokenNetworkHeaderNamesRecordAndOffset) {
  ScratchDir dir;
  dir.write("PROFILE.MAS", "");
  NetworkFileBuilder file{HeaderSpec{}};
  file.set_trailing_length(1, 999);
  dir.write_bytes("VAVUZI.XXX", file.bytes());
  testing::RunResult result = dir.norax();
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ("norax: VAVUZI.XXX: record 1 at byte 0: trailing length 999, expected 1000 (leading length)\n",
            result.err);
}

// The OTHER record and its line come before FILEO and are passed over. The line that follows FILEO
// gives the suffix of the network file name.
TEST(RunSpine, NetworkNamedByControlFileIsRead) {
  ScratchDir dir;
  dir.write("PROFILE.MAS", "");
  dir.write("VELMAR.CTL", " OTHER\nABC\n FILEO\n95A\n");
  write_network(dir, "VAVUZI.95A");
  testing::RunResult result = dir.norax();
  EXPECT_EQ(0, result.exit_status) << result.err;
  EXPECT_EQ(k_normal_console, result.out);
}

// No input files are written, so help and version must be answered before any file is read. The
// help text has to name every input and output file and both bracketed switches. An unknown option
// exits with 2, prints nothing on stdout and names the option on stderr.
TEST(RunSpine, CommandLine) {
  ScratchDir dir;
  for (const char* option : {"--help", "-h"}) {
    testing::RunResult help = dir.norax({option});
    EXPECT_EQ(0, help.exit_status) << option;
    for (const char* file : {"PROFILE.MAS", "VELMAR.CTL", "NXLABELS.SYN", "NXSCREEN.SYN", "NXRATES.SYN", "NXTARGET.SYN",
                             "NORAX.OUT", "VAVUZI.ASC", "VAVUZI2.ASC", "SCRNLINE.ASC", "NXSKIP.LNK", "NXSTATS.CSV",
                             "NXLINKS.CSV", "NXFIT.CSV", "NORAX.HTML", "[FITCSV]", "[HTMLREPORT]"})
      EXPECT_NE(std::string::npos, help.out.find(file)) << option << " " << file;
  }
  testing::RunResult version = dir.norax({"--version"});
  EXPECT_EQ(0, version.exit_status);
  EXPECT_EQ(0u, version.out.rfind("norax ", 0));
  testing::RunResult bad = dir.norax({"--frobnicate"});
  EXPECT_EQ(2, bad.exit_status);
  EXPECT_EQ("", bad.out);
  EXPECT_NE(std::string::npos, bad.err.find("--frobnicate"));
  EXPECT_FALSE(dir.exists("NORAX.OUT")) << "a bad argument must not start a run";
}

// ASCII alone controls VAVUZI.ASC. TWOWAY takes effect only together with ASCII: on its own it
// writes neither file.
TEST(RunSpine, AsciiAndTwowaySwitchesChooseTheExports) {
  struct Case {
    const char* profile;
    bool export_exists, two_way_exists;
  };
  const Case k_cases[] = {
      {" ASCII\nY\n", true, false},
      {" ASCII\nY\n TWOWAY\nY\n", true, true},
      {" TWOWAY\nY\n", false, false},
      {"", false, false},
  };
  for (const Case& c : k_cases) {
    ScratchDir dir;
    dir.write("PROFILE.MAS", c.profile);
    write_network(dir);
    EXPECT_EQ(0, dir.norax().exit_status) << c.profile;
    EXPECT_EQ(c.export_exists, dir.exists("VAVUZI.ASC")) << c.profile;
    EXPECT_EQ(c.two_way_exists, dir.exists("VAVUZI2.ASC")) << c.profile;
  }
}

// The driver in process: the run-wide values it settles.
struct DriverRun {
  // Members are initialised in the order they are declared, so the three streams already exist
  // when run is built from them.
  std::ostringstream out, err;
  std::istringstream in;
  Run run;
  // The epoch string sets the clock that the driver takes its date and time from, which makes the
  // date and time fields predictable.
  explicit DriverRun(const ScratchDir& dir, const char* epoch = "1173085445")
      : run(RunEnvironment{dir.path(), Console{out, in, err}, epoch}) {}
};

// Without a TITLE file, the title is the header text padded with blanks to 80 characters: 12
// characters plus 68 blanks. In the second block only the first line of TITLE is used: 3
// characters plus 77 blanks.
TEST(RunDriver, TitleComesFromTitleFileElseFromTheNetworkHeader) {
  {
    ScratchDir dir;
    dir.write("PROFILE.MAS", "");
    write_network(dir, "VAVUZI.XXX", header_with_text("NETWORK TEXT"));
    DriverRun d(dir);
    run_driver(d.run);
    EXPECT_EQ("NETWORK TEXT" + std::string(68, ' '), d.run.title);
    EXPECT_EQ(std::string(80, ' '), d.run.header.text) << "the header text is blanked once the title is settled";
  }
  {
    ScratchDir dir;
    dir.write("PROFILE.MAS", "");
    dir.write("TITLE", "ABC\nSECOND LINE IS NOT READ\n");
    write_network(dir, "VAVUZI.XXX", header_with_text("NETWORK TEXT"));
    DriverRun d(dir);
    run_driver(d.run);
    EXPECT_EQ("ABC" + std::string(77, ' '), d.run.title);
  }
}

// The GLT record gives the subtitle, padded to 80 characters. The network's old date "31DEC99 " is
// replaced by the run's date in both the header and the report heading. year_alt is the suffix
// given by VELMAR.CTL. With no NORAXL in the profile, the header's 7 value columns are used.
TEST(RunDriver, SettlesDateTimeSubtitleYearAltAndNoraxl) {
  ScratchDir dir;
  dir.write("PROFILE.MAS", " GLT\nSCENARIO B\n");
  dir.write("VELMAR.CTL", " FILEO\n95A\n");
  HeaderSpec header;
  header.values = 7;
  header.date = "31DEC99 ";
  write_network(dir, "VAVUZI.95A", header);
  DriverRun d(dir);  // 5 March 2007, 09:04:05 UTC
  run_driver(d.run);
  EXPECT_EQ("05MAR07 ", d.run.header.date_field);
  EXPECT_EQ("09:04:05", d.run.header.time_field);
  EXPECT_EQ("05MAR07 ", d.run.report.heading().date);
  EXPECT_EQ("SCENARIO B" + std::string(70, ' '), d.run.settings.subtitle);
  EXPECT_EQ("95A", d.run.network_name.year_alt);
  EXPECT_EQ(7, d.run.settings.noraxl) << "NORAXL defaults to the network's value columns";
}

// A NORAXL record in the profile, whose value here has leading blanks, wins over the header's 7
// value columns.
TEST(RunDriver, ProfileNoraxlIsKept) {
  ScratchDir dir;
  dir.write("PROFILE.MAS", " NORAXL\n  3\n");
  HeaderSpec header;
  header.values = 7;
  write_network(dir, "VAVUZI.XXX", header);
  DriverRun d(dir);
  run_driver(d.run);
  EXPECT_EQ(3, d.run.settings.noraxl);
}

}  // namespace
}  // namespace norax

namespace norax {
namespace {

// A label file whose grid is `rows` x `columns` before the totals are added.
std::string grid_labels(int rows, int columns) {
  // %3d right-aligns the count in three columns, so 30 is written as " 30". The FT record sets the
  // number of rows and the AT record the number of columns. 96 characters leave room for either
  // formatted record.
  char line[96];
  std::string text;
  std::snprintf(line, sizeof line, "LABEL FT  1%3d  1 ROAD     LAST ROW\n", rows);
  text += line;
  std::snprintf(line, sizeof line, "LABEL AT  1%3d  1 AREA     LAST COLUMN\n", columns);
  text += line;
  return text;
}

// With the total row and column added, the two cases need 2325 and 2328 cells. The two figures
// differ by 5160 bytes for 3 cells, which is 1720 bytes per cell in both. That puts 3999000 just
// under the 4000000 maximum and 4004160 over it.
TEST(RunSpine, StatisticsAreaCheck) {
  struct Case {
    int rows, columns;  // before the total row and column
    const char* requirement;
    bool fits;
  };
  const Case k_cases[] = {
      {30, 74, " DATA ARRAY MEMORY REQUIREMENT -- 3999000 BYTES", true},  // 31 x 75 = 2325 cells
      {23, 96, " DATA ARRAY MEMORY REQUIREMENT -- 4004160 BYTES", false},  // 24 x 97 = 2328 cells
  };
  for (const Case& c : k_cases) {
    ScratchDir dir;
    dir.write("PROFILE.MAS", "");
    dir.write("NXLABELS.SYN", grid_labels(c.rows, c.columns));
    write_network(dir);
    testing::RunResult result = dir.norax();
    // Position 0 means the requirement line must be the first line of stdout, whether or not the
    // grid fits.
    ASSERT_EQ(0u, result.out.find(std::string(c.requirement) + "\n")) << result.out << result.err;
    if (c.fits) {
      EXPECT_EQ(0, result.exit_status) << result.err;
      EXPECT_NE(std::string::npos, result.out.find("NORAX -- Normal Completion\n"));
    } else {
      EXPECT_EQ(1, result.exit_status);
      EXPECT_EQ(std::string(c.requirement) + "\n Requirement exceeds maximum of 4000000 bytes\n"
                "NORAX -- Abnormal Completion\n", result.out);
    }
  }
}

// "XX" is neither FT nor AT. stdout must equal these two lines exactly, so the memory requirement
// line is not printed at all: the label file is read before that line is written. This completion
// line also lacks the " -- " found in the others.
TEST(RunSpine, LabelFileErrorsEndWithTheirCompletionMessage) {
  ScratchDir dir;
  dir.write("PROFILE.MAS", "");
  dir.write("NXLABELS.SYN", "LABEL XX  1  1  1\n");
  write_network(dir);
  testing::RunResult result = dir.norax();
  EXPECT_EQ(1, result.exit_status);
  EXPECT_EQ(" ***CRITICAL*** NO \"FT\" OR \"AT\" ON NXLABELS.SYN FILE\nNORAX Abnormal Completion\n", result.out);
}

}  // namespace
}  // namespace norax
