// The ways out of a run that the auxiliary data and the dBASE table bring,
// through the built program: console lines, report lines and exit statuses.
#include <gtest/gtest.h>

#include "dbf_writer.h"
#include "network_writer.h"
#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;

// Every expected console output below begins with this line.
const char* const k_memory_line = " DATA ARRAY MEMORY REQUIREMENT --  103200 BYTES\n";

// Links of a mile between the pairs of nodes, each with a volume of 500.
void write_run(const ScratchDir& dir, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& nodes,
               const std::string& profile) {
  // Only nodes and volume are set; the other fields keep the defaults of TestLink.
  std::vector<testing::TestLink> links;
  for (auto [a, b] : nodes) links.push_back({.a = a, .b = b, .volume = 500});
  testing::write_run_folder(dir, links, profile);
}

// The second auxiliary record is 3-2 while the second network link is 2-3, so the run stops with
// status 1 and the report ends with the error line and the line naming both links.
TEST(WaysOut, AuxiliaryFileMismatchStopsTheRun) {
  ScratchDir dir;
  write_run(dir, {{1, 2}, {2, 3}}, "");
  dir.write_bytes("ZARNAUX.XXX", tools::aux_file_bytes({tools::encode_aux_record(1, 2, 0, 0),
                                                         tools::encode_aux_record(3, 2, 0, 0)}));
  testing::RunResult result = dir.norax();
  EXPECT_EQ(1, result.exit_status);
  EXPECT_EQ(std::string(k_memory_line) + "NORAX -- Abnormal STOP\n", result.out);
  std::vector<std::string> lines = testing::crlf_lines(dir.read("NORAX.OUT"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(" *** ERROR *** MERA HIGHWAY NETWORK AUXILIARY FILE MISMATCH", lines[lines.size() - 2]);
  EXPECT_EQ("              LOOKING FOR LINK     2 -     3 AND FOUND LINK     3 -     2", lines.back());
}

// One auxiliary record for two links: reading past its end is a file error, with status 2, a
// message on the error stream that begins with the program and file names, and no completion line.
TEST(WaysOut, AuxiliaryFileEndingEarlyIsAFileError) {
  ScratchDir dir;
  write_run(dir, {{1, 2}, {2, 3}}, "");
  dir.write_bytes("ZARNAUX.XXX", tools::aux_file_bytes({tools::encode_aux_record(1, 2, 0, 0)}));
  testing::RunResult result = dir.norax();
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(0u, result.err.find("norax: ZARNAUX.XXX: ")) << result.err;
  EXPECT_EQ(std::string::npos, result.out.find("Completion"));
}

// The profile names LINKS.DBF as the table and maps the node, sequence and code fields; the
// constructor writes no table, so each test chooses whether one exists and under which name.
struct DbaseRun {
  ScratchDir dir;
  DbaseRun() {
    write_run(dir, {{1, 2}}, " ZARNAUXDBF\nLINKS.DBF\n DBFANODE\nANODE\n DBFBNODE\nBNODE\n DBFSEQ\nSEQ\n DBFCC\nCODE\n");
  }
  void write_table(const std::string& name) const {
    // One row for link 1-2, the only link of the network, with sequence 1 and code 3.
    tools::DbfTableBuilder table({{"ANODE", 'N', 5, 0}, {"BNODE", 'N', 5, 0}, {"SEQ", 'N', 2, 0}, {"CODE", 'N', 2, 0}});
    table.row({"1", "2", "1", "3"});
    dir.write_bytes(name, table.bytes());
  }
};

TEST(WaysOut, MissingDbaseTablePromptsForAnotherName) {
  const std::string k_respecify = " Input file does not exist -- Respecify? (Y/N)>";
  const std::string k_enter = " Enter the \"DBF\" file name>";
  {
    DbaseRun run;
    // Answering "n" declines to respecify, giving status 1.
    testing::RunResult result = run.dir.norax({}, "1173085445", "n\n");
    EXPECT_EQ(1, result.exit_status);
    EXPECT_EQ(k_memory_line + k_respecify + "VEVARO Abnormal Completion\n", result.out);
  }
  {
    DbaseRun run;
    run.write_table("OTHER.DBF");
    // "x" leads to the name prompt as "y" does; MISSING.DBF is absent too, so the question repeats
    // until OTHER.DBF is found and the run completes.
    testing::RunResult result = run.dir.norax({}, "1173085445", "x\nMISSING.DBF\ny\nOTHER.DBF\n");
    EXPECT_EQ(0, result.exit_status) << result.err;
    EXPECT_EQ(k_memory_line + k_respecify + k_enter + k_respecify + k_enter + "NORAX -- Normal Completion\n", result.out);
  }
  {
    DbaseRun run;
    // With no input at all the console stops at the question and the run ends with status 2.
    testing::RunResult result = run.dir.norax({}, "1173085445", "");
    EXPECT_EQ(2, result.exit_status);
    EXPECT_EQ(k_memory_line + k_respecify, result.out);
  }
}

TEST(WaysOut, MissingDbaseFieldEndsTheRun) {
  DbaseRun run;
  run.write_table("LINKS.DBF");
  // Replaces the profile so that the sequence field is SEQNO, which the table lacks.
  run.dir.write("PROFILE.MAS", " ZARNAUXDBF\nLINKS.DBF\n DBFANODE\nANODE\n DBFBNODE\nBNODE\n DBFSEQ\nSEQNO\n");
  testing::RunResult result = run.dir.norax();
  EXPECT_EQ(1, result.exit_status);
  EXPECT_EQ(std::string(k_memory_line) +
                " ***CRITICAL*** FIELD NAME > SEQNO       -- NOT FOUND ON THE DBF FILE\n"
                " NORAX Abnormal Completion\n",
            result.out);
}

}  // namespace
}  // namespace norax
