// norax --check on small run folders: what it prints, that it writes nothing,
// and that the run itself then does what the check said.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network_writer.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;

struct CheckLink {
  std::uint32_t ft, at;
};

// A run folder of two links of the given types, a profile, the rates file and
// the node coordinates (when `nodes`).
void write_folder(const ScratchDir& dir, const std::string& profile, std::vector<CheckLink> links, bool nodes) {
  tools::NetworkFileBuilder file{tools::HeaderSpec{}};
  std::uint32_t a = 1;
  for (const CheckLink& link : links) {
    file.link({.a_node = a, .b_node = a + 1, .ff_time = 120, .capacity = 1800, .count = 900, .distance = 100,
               .type4 = 1, .type8 = link.ft, .check = 1, .area_type = link.at, .congested_times = {150},
               .volumes = {1000}});
    ++a;
  }
  dir.write_bytes("VAVUZI.XXX", file.bytes());
  dir.write("PROFILE.MAS", profile);
  dir.write("NXRATES.SYN", std::string(75, '\n'));
  if (nodes) dir.write("NXNODES.CSV", "node,x,y\n1,0,0\n2,1,0\n3,2,0\n");
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The check reads the folder and leaves every file as it was: no report, no
// lock file, no export, even where the profile asks for them.
testing::RunResult check(const ScratchDir& dir) {
  const auto before = dir.files();
  testing::RunResult result = dir.norax({"--check"});
  EXPECT_EQ(before, dir.files()) << "norax --check wrote into the folder";
  EXPECT_EQ("", result.err);
  return result;
}

TEST(Check, AFolderThatWouldRunListsInputsKeysAndOutputs) {
  ScratchDir dir;
  write_folder(dir, " VALIDATE\nY\n ASCII\nY\n STATCSV\nY\n HTMLREPORT\nY\n", {{1, 1}, {2, 3}}, true);
  const testing::RunResult result = check(dir);
  EXPECT_EQ(0, result.exit_status) << result.out;
  SCOPED_TRACE(result.out);
  testing::expect_in_order(result.out, {"Inputs:", "PROFILE.MAS", "present", "VAVUZI.XXX", "present",
                                        "NXLABELS.SYN", "absent: the default types", "NXNODEMAP.CSV", "absent",
                                        "Profile PROFILE.MAS", "line 1: VALIDATE \"Y\": yes", "line 3: ASCII \"Y\": yes",
                                        "line 5: STATCSV \"Y\": yes", "line 7: HTMLREPORT \"Y\": yes",
                                        "Link entries: 2 (connectors aside); none skipped", "Outputs of a validation run:",
                                        "NORAX.OUT", "VAVUZI.ASC", "SCRNLINE.ASC", "NXSTATS.CSV", "NORAX.HTML",
                                        "Problems the run would stop on:", "none", "The run would go ahead."});
  EXPECT_FALSE(has(result.out, "VAVUZI2.ASC")) << "TWOWAY is not asked for";
  EXPECT_FALSE(has(result.out, "NXSKIP.LNK")) << "no link is skipped";
  // The run goes ahead, and writes the outputs the check named.
  const testing::RunResult run = dir.norax();
  EXPECT_EQ(0, run.exit_status) << run.err;
  for (const char* output : {"NORAX.OUT", "VAVUZI.ASC", "SCRNLINE.ASC", "NXSTATS.CSV", "NORAX.HTML"})
    EXPECT_TRUE(dir.exists(output)) << output;
  // The page's Run section lists the same profile findings.
  EXPECT_TRUE(has(dir.read("NORAX.HTML"), "<th scope=\"row\">5</th><td>STATCSV &quot;Y&quot;: yes</td>"));
}

// A key the run does not take is named with the key meant; the run goes ahead
// without it, so the status is 0 and the output it asks for is not listed.
TEST(Check, MisspeltKeysAreNamedWithTheKeyMeant) {
  struct Case {
    const char* profile;
    const char* named;
  };
  const Case k_cases[] = {
      {" statcsv\nY\n", "line 1: \" statcsv\" is taken for no key (it is in lower case; keys are in upper case): "
                        "probably STATCSV"},
      {"STATCSV\nY\n", "line 1: \"STATCSV\" is taken for no key (it starts in column 1; a key starts in column 2): "
                       "probably STATCSV"},
      {" STATSCV\nY\n", "line 1: \" STATSCV\" is taken for no key (it is spelt otherwise): probably STATCSV"},
  };
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.profile);
    ScratchDir dir;
    write_folder(dir, c.profile, {{1, 1}}, false);
    const testing::RunResult result = check(dir);
    EXPECT_EQ(0, result.exit_status);
    EXPECT_TRUE(has(result.out, c.named)) << result.out;
    EXPECT_FALSE(has(result.out, "NXSTATS.CSV")) << result.out;
    // The page lists the finding too.
    dir.write("PROFILE.MAS", std::string(c.profile) + " HTMLREPORT\nY\n");
    ASSERT_EQ(0, dir.norax().exit_status);
    EXPECT_TRUE(has(dir.read("NORAX.HTML"), "probably STATCSV"));
    EXPECT_FALSE(dir.exists("NXSTATS.CSV"));
  }
}

// Problems the run stops on, or that leave links out of every table, give
// status 2 with the reason on standard output.
TEST(Check, ProblemsThatStopTheRunGiveStatusTwo) {
  struct Case {
    const char* what;
    const char* profile;
    std::vector<CheckLink> links;
    bool nodes;
    const char* control;  // VELMAR.CTL, or null
    const char* reason;
    int run_status;         // what the run itself then ends with
    bool run_skips_links;   // the run writes NXSKIP.LNK
  };
  const Case k_cases[] = {
      {"LINKGEO without NXNODES.CSV", " LINKGEO\nY\n", {{1, 1}}, false, nullptr,
       "NXNODES.CSV: file not found; NXLINKS.GEOJSON (LINKGEO) needs the node coordinates", 2, false},
      {"area type 0 without labels", "", {{1, 0}, {1, 0}, {2, 1}}, false, nullptr,
       "area type 0: 2 links skipped: without NXLABELS.SYN a run reports facility types 1 to 9 and area types 1 "
       "to 5 only",
       0, true},
      {"a network named like an output", "", {{1, 1}}, false, " FILEO\nASC\n",
       "VAVUZI.ASC: the network file has the name of the link export VAVUZI.ASC", 2, false},
  };
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_folder(dir, c.profile, c.links, c.nodes);
    if (c.control != nullptr) {
      dir.write("VELMAR.CTL", c.control);
      std::filesystem::rename(dir.path() / "VAVUZI.XXX", dir.path() / "VAVUZI.ASC");
    }
    const testing::RunResult result = check(dir);
    EXPECT_EQ(2, result.exit_status) << result.out;
    testing::expect_in_order(result.out, {"Problems the run would stop on:", c.reason, "The run would stop."});
    const testing::RunResult run = dir.norax();
    EXPECT_EQ(c.run_status, run.exit_status) << run.out << run.err;
    EXPECT_EQ(c.run_skips_links, dir.exists("NXSKIP.LNK"));
  }
}

// A type the label file leaves out on purpose (a record with row 0) is
// reported, and is no problem.
TEST(Check, ATypeTheLabelsLeaveOutOnPurposeIsNoProblem) {
  ScratchDir dir;
  // A profile with a record: FT is the 8-bit type field.
  write_folder(dir, " VALIDATE\nY\n", {{1, 1}, {2, 1}}, false);
  dir.write("NXLABELS.SYN",
            "LABEL FT  1  1  1 FREEWAY  Freeway\n"
            "LABEL FT  2  0  2 ART      Arterial\n"
            "LABEL AT  1  1  1      CBD Central Business District\n");
  const testing::RunResult result = check(dir);
  EXPECT_EQ(0, result.exit_status) << result.out;
  EXPECT_TRUE(has(result.out, "facility type 2: 1 link skipped, as NXLABELS.SYN reports it in no row or column"))
      << result.out;
}

}  // namespace
}  // namespace norax
