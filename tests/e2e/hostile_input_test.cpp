// Hostile input through the built program: files cut short, lengths that lie,
// values out of range, noise and numbers with letters in them. Every run must
// end with a file-layer error (status 2) or the abnormal completion the input
// calls for (status 1), with a message that names the file and, where it can,
// the record or line; never a crash, a hang or a normal completion. After every
// run each input file is byte for byte what it was, and the report on disk
// holds what was written to it before the way out.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/record_file.h"
#include "dbf_writer.h"
#include "network_writer.h"
#include "support/json_reader.h"
#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;
using tools::DbfColumnSpec;
using tools::DbfTableBuilder;
using tools::HeaderSpec;
using tools::NetworkFileBuilder;

constexpr const char* k_normal_completion = "NORAX -- Normal Completion";
constexpr const char* k_report_name = "NORAX.OUT";
// The header record's data and its two lengths: the first link record starts here.
constexpr std::size_t k_first_link_record = network_format::k_header_bytes + k_frame_bytes;

// Two links in one LINK record, coded for the empty profile of the valid run.
NetworkFileBuilder small_network() {
  NetworkFileBuilder file{HeaderSpec{}};
  const testing::TestLink plain{.a = 1, .b = 2, .minutes = 1, .capacity = 1000, .volume = 500};
  testing::TestLink back = plain;
  std::swap(back.a, back.b);
  file.links({testing::link_spec(plain, false), testing::link_spec(back, false)});
  return file;
}

std::string bytes_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The files a run needs, all valid: an empty profile, a small network and a
// blank rates file.
void write_valid_run(const ScratchDir& dir) {
  testing::write_profile_and_rates(dir.path(), "");
  dir.write_bytes("VAVUZI.XXX", small_network().bytes());
}

// A 32-bit little-endian value stored over four bytes of `bytes` at `at`.
void store_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void write_network_with_leading_length(const ScratchDir& dir, std::size_t at, std::uint32_t length) {
  std::vector<std::uint8_t> bytes = small_network().bytes();
  store_u32(bytes, at, length);
  dir.write_bytes("VAVUZI.XXX", bytes);
}

void write_network_with_shape(const ScratchDir& dir, std::int16_t groups, std::int16_t values) {
  HeaderSpec header;
  header.groups = groups;
  header.values = values;
  // The entries are written as for one group and one column; the header is
  // rejected before they are read.
  NetworkFileBuilder file(header);
  file.raw_record(std::vector<std::uint8_t>(40, 0));
  dir.write_bytes("VAVUZI.XXX", file.bytes());
}

const char* const k_dbf_profile =
    " ZARNAUXDBF\r\nLINKS.DBF\r\n DBFANODE\r\nANODE\r\n DBFBNODE\r\nBNODE\r\n DBFSEQ\r\nSEQ\r\n DBFCC\r\nCODE\r\n";

std::vector<DbfColumnSpec> dbf_columns(int width = 5) {
  return {{"ANODE", 'N', width, 0}, {"BNODE", 'N', width, 0}, {"SEQ", 'N', width, 0}, {"CODE", 'N', width, 0}};
}

void write_dbf_run(const ScratchDir& dir, const DbfTableBuilder& table) {
  dir.write("PROFILE.MAS", k_dbf_profile);
  dir.write_bytes("LINKS.DBF", table.bytes());
}

// Bytes 0x80..0xFF only: no digit, blank, line end or end-of-file mark.
std::string binary_noise(std::size_t size) {
  std::string noise;
  std::uint32_t state = 12345;
  for (std::size_t k = 0; k < size; ++k) {
    state = state * 1103515245u + 12345u;
    noise += static_cast<char>(0x80u | ((state >> 16) & 0x7Fu));
  }
  return noise;
}

// A label record as the report echoes it: 10 blanks, then the record padded to
// 80 columns.
std::string label_echo(const std::string& record) {
  std::string padded = record;
  padded.resize(80, ' ');
  return std::string(10, ' ') + padded + "\r\n";
}

std::string rates_lines(int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) text += "   1.5     2.0\r\n";
  return text;
}

struct HostileCase {
  const char* name;
  std::function<void(const ScratchDir&)> write;  // over the valid run's files
  int status;
  std::string message;      // the start of the standard-error line (status 2), or the end of the console output (status 1)
  std::string report_holds; // a part the report on disk must hold; empty for none
};

std::vector<HostileCase> hostile_cases() {
  const std::string noise = binary_noise(100);
  return {
      {"negative record length",
       [](const ScratchDir& dir) { write_network_with_leading_length(dir, 0, 0xFFFFFFFFu); }, 2,
       "norax: VAVUZI.XXX: record 1 at byte 0: record length 4294967295 but only", ""},
      {"huge record length",
       [](const ScratchDir& dir) { write_network_with_leading_length(dir, k_first_link_record, 0x7FFFFFFFu); }, 2,
       "norax: VAVUZI.XXX: record 2 at byte 1008: record length 2147483647 but only", ""},
      {"trailing length differs from the leading one",
       [](const ScratchDir& dir) {
         NetworkFileBuilder file = small_network();
         file.set_trailing_length(2, 5);
         dir.write_bytes("VAVUZI.XXX", file.bytes());
       },
       2, "norax: VAVUZI.XXX: record 2 at byte 1008: trailing length 5", ""},
      {"G of 0", [](const ScratchDir& dir) { write_network_with_shape(dir, 0, 1); }, 2,
       "norax: VAVUZI.XXX: record 1 at byte 0: header gives 0 groups (G)", ""},
      {"G of 49", [](const ScratchDir& dir) { write_network_with_shape(dir, 49, 1); }, 2,
       "norax: VAVUZI.XXX: record 1 at byte 0: header gives 49 groups (G)", ""},
      {"V of 0", [](const ScratchDir& dir) { write_network_with_shape(dir, 1, 0); }, 2,
       "norax: VAVUZI.XXX: record 1 at byte 0: header gives 1 groups (G) and 0 value columns", ""},
      {"V of 51", [](const ScratchDir& dir) { write_network_with_shape(dir, 1, 51); }, 2,
       "norax: VAVUZI.XXX: record 1 at byte 0: header gives 1 groups (G) and 51 value columns", ""},
      {"negative G", [](const ScratchDir& dir) { write_network_with_shape(dir, -3, 1); }, 2,
       "norax: VAVUZI.XXX: record 1 at byte 0: header gives -3 groups (G)", ""},
      {"dBASE header length below 32",
       [](const ScratchDir& dir) {
         DbfTableBuilder table(dbf_columns());
         table.row({"1", "2", "1", "3"}).set_header_length(31);
         write_dbf_run(dir, table);
       },
       2, "norax: LINKS.DBF: header length 31 is below the 32-byte file header", ""},
      {"dBASE record length of 0",
       [](const ScratchDir& dir) {
         DbfTableBuilder table(dbf_columns());
         table.row({"1", "2", "1", "3"}).set_record_length(0);
         write_dbf_run(dir, table);
       },
       2, "norax: LINKS.DBF: record length 0 ends before column ANODE",
       " Number of Bytes in Data Record =    0"},
      {"dBASE field widths of 0",
       [](const ScratchDir& dir) {
         DbfTableBuilder table(dbf_columns(0));
         table.raw_row("");
         write_dbf_run(dir, table);
       },
       2, "norax: LINKS.DBF: column ANODE has width 0", " Number of Bytes in Data Record =    1"},
      {"dBASE number with letters",
       [](const ScratchDir& dir) {
         DbfTableBuilder table(dbf_columns());
         table.row({"1", "2", "1", "3"}).row({"2", "1O", "1", "3"});
         write_dbf_run(dir, table);
       },
       2, "norax: LINKS.DBF: record 2: column BNODE: invalid whole number", " Version > "},
      {"label file of binary noise",
       [noise](const ScratchDir& dir) { dir.write("NXLABELS.SYN", noise + "\r\n" + noise + "\r\n"); }, 2,
       "norax: NXLABELS.SYN: line 1: columns 9-11: invalid whole number",
       label_echo(noise.substr(0, 80))},
      {"label record neither FT nor AT",
       [](const ScratchDir& dir) {
         dir.write("NXLABELS.SYN", "      FT  1  1    FREEWAY  Freeways\r\n      XX  2  2    OTHER    Other\r\n");
       },
       1, " ***CRITICAL*** NO \"FT\" OR \"AT\" ON NXLABELS.SYN FILE\nNORAX Abnormal Completion\n",
       label_echo("      FT  1  1    FREEWAY  Freeways") + label_echo("      XX  2  2    OTHER    Other")},
      {"label number with letters",
       [](const ScratchDir& dir) {
         dir.write("NXLABELS.SYN", "      FT  1  1    FREEWAY  Freeways\r\n      AT  l  1    URBAN    Urban\r\n");
       },
       2, "norax: NXLABELS.SYN: line 2: columns 9-11: invalid whole number",
       label_echo("      FT  1  1    FREEWAY  Freeways") + label_echo("      AT  l  1    URBAN    Urban")},
      {"screenline name file with letters in the number",
       [](const ScratchDir& dir) { dir.write("NXSCREEN.SYN", " 1 River\r\nO2 Railway\r\n"); }, 2,
       "norax: NXSCREEN.SYN: line 2: columns 1-2: invalid whole number", ""},
      {"rates file of 74 lines", [](const ScratchDir& dir) { dir.write("NXRATES.SYN", rates_lines(74)); }, 2,
       "norax: NXRATES.SYN: line 75: end of file", ""},
      {"rates number with letters",
       [](const ScratchDir& dir) { dir.write("NXRATES.SYN", "   1.5     2.0\r\n   1.5    2,0O\r\n" + rates_lines(73)); },
       2, "norax: NXRATES.SYN: line 2: columns 8-13: invalid number", ""},
      {"empty TITLE", [](const ScratchDir& dir) { dir.write("TITLE", ""); }, 2, "norax: TITLE: line 1: end of file",
       ""},
      {"profile number with letters", [](const ScratchDir& dir) { dir.write("PROFILE.MAS", " NORAXL\r\n 12A\r\n"); },
       2, "norax: PROFILE.MAS: line 2: ", ""},
      {"profile key without its value record", [](const ScratchDir& dir) { dir.write("PROFILE.MAS", " GLT\r\n"); }, 2,
       "norax: PROFILE.MAS: line 2: end of file", ""},
      {"control file FILEO without its value record",
       [](const ScratchDir& dir) { dir.write("VELMAR.CTL", " FILEO\r\n"); }, 2, "norax: VELMAR.CTL: line 2: end of file",
       ""},
      {"node coordinates whose span is not a finite number",
       [](const ScratchDir& dir) { dir.write("NXNODES.CSV", "node,x,y\n1,1e308,0\n2,-1e308,0\n"); }, 2,
       "norax: NXNODES.CSV: line 3: x \"-1e308\" lies too far from the other nodes: the span of x would not be a "
       "finite number\n",
       ""},
      {"auxiliary record too short",
       [](const ScratchDir& dir) {
         std::vector<std::uint8_t> file;
         tools::append_framed(file, {1, 0, 2, 0}, 4);
         dir.write_bytes("ZARNAUX.XXX", file);
       },
       2, "norax: ZARNAUX.XXX: record 1 at byte 0: record of 4 bytes, 10 expected", ""},
      {"auxiliary file of another network",
       [](const ScratchDir& dir) {
         dir.write_bytes("ZARNAUX.XXX", tools::aux_file_bytes({tools::encode_aux_record(1, 2, 0, 0),
                                                                tools::encode_aux_record(7, 9, 0, 0)}));
       },
       1, "NORAX -- Abnormal STOP\n",
       " *** ERROR *** MERA HIGHWAY NETWORK AUXILIARY FILE MISMATCH\r\n"
       "              LOOKING FOR LINK     2 -     1 AND FOUND LINK     7 -     9\r\n"},
      {"node coordinates past the nodes of a network",
       [](const ScratchDir& dir) { dir.write("NXNODES.CSV", "node,x,y\n1,0,0\n70000,1,1\n"); }, 2,
       "norax: NXNODES.CSV: line 3: node 70000 is past 65535, the largest node number of a network\n", ""},
      {"node map past the nodes of a network",
       [](const ScratchDir& dir) {
         dir.write("PROFILE.MAS", " LINKCSV\nY\n");
         dir.write("NXNODEMAP.CSV", "node,id\n1,a\n2147483647,b\n");
       },
       2, "norax: NXNODEMAP.CSV: line 3: node \"2147483647\" is not a node number\n", ""},
      {"node map past the nodes of a network, in nine digits",
       [](const ScratchDir& dir) {
         dir.write("PROFILE.MAS", " LINKCSV\nY\n");
         dir.write("NXNODEMAP.CSV", "node,id\n1,a\n100000000,b\n");
       },
       2, "norax: NXNODEMAP.CSV: line 3: node 100000000 is past 65535, the largest node number of a network\n", ""},
  };
}

// Runs norax in `dir` (as a process of its own, or in this one) and checks the
// way out and that nothing is lost; `what` names the case in failures.
void expect_hostile_end(const ScratchDir& dir, const std::string& what, int status, const std::string& message,
                        const std::string& report_holds, bool in_process = false) {
  const std::map<std::string, std::string> inputs = dir.files();
  testing::RunResult result = in_process ? dir.norax_in_process() : dir.norax();
  EXPECT_EQ(status, result.exit_status) << what << "\nout: " << result.out << "\nerr: " << result.err;
  EXPECT_EQ(std::string::npos, result.out.find(k_normal_completion)) << what;
  if (status == 2) {
    EXPECT_EQ(0u, result.err.find(message)) << what << "\nerr: " << result.err;
  } else {
    // The console lines of the way out, the completion line last.
    const bool ends_with_message =
        result.out.size() >= message.size() && result.out.compare(result.out.size() - message.size(), message.size(), message) == 0;
    EXPECT_TRUE(ends_with_message) << what << "\nout: " << result.out;
  }

  const std::map<std::string, std::string> after = dir.files();
  for (const auto& [name, bytes] : inputs) {
    auto found = after.find(name);
    ASSERT_NE(after.end(), found) << what << ": input " << name << " is gone";
    EXPECT_TRUE(found->second == bytes) << what << ": input " << name << " changed";
  }
  ASSERT_TRUE(dir.exists(k_report_name)) << what;
  const std::string report = dir.read(k_report_name);
  testing::crlf_lines(report);  // every line whole, CR LF included
  if (!report_holds.empty()) {
    EXPECT_NE(std::string::npos, report.find(report_holds)) << what << "\nreport:\n" << report;
  }
}

TEST(HostileInput, EveryCaseEndsWithItsWayOutAndLosesNothing) {
  for (const HostileCase& c : hostile_cases()) {
    ScratchDir dir;
    write_valid_run(dir);
    c.write(dir);
    expect_hostile_end(dir, c.name, c.status, c.message, c.report_holds);
  }
}

// A target far beyond what a chart can show (F2: the tick loop of the
// volume/count chart never ended at 1e16): the run completes and the page
// says which chart it could not draw.
TEST(HostileInput, ATargetBeyondWhatAChartShowsIsStatedOnThePage) {
  ScratchDir dir;
  testing::write_run_folder(dir,
                            {{.a = 1, .b = 2, .minutes = 1, .capacity = 1000, .count = 450, .volume = 500},
                             {.a = 2, .b = 1, .minutes = 1, .capacity = 1000, .volume = 500}},
                            " HTMLREPORT\r\nY\r\n");
  dir.write("NXTARGET.SYN", "VCB          0       0.5      1E16\r\n");
  const testing::RunResult result = dir.norax();
  EXPECT_EQ(0, result.exit_status) << result.err;
  EXPECT_NE(std::string::npos, result.out.find(k_normal_completion));
  const std::string page = dir.read("NORAX.HTML");
  EXPECT_NE(std::string::npos, page.find("chart not drawn; a figure is out of range")) << page;
}

// Every output that says it is UTF-8 is: an id of NXNODEMAP.CSV that is not
// (Latin-1 "caf\xe9") is written with U+FFFD for its bad byte, in the link
// table, the GeoJSON file and the page, and the bytes so replaced are counted
// in one line on standard error. The run completes normally.
TEST(HostileInput, IdsThatAreNotUtf8AreWrittenAsUtf8AndCounted) {
  ScratchDir dir;
  // Both links far over capacity: the page lists them by their ids.
  testing::write_run_folder(dir,
                            {{.a = 1, .b = 2, .minutes = 1, .capacity = 100, .volume = 500},
                             {.a = 2, .b = 1, .minutes = 1, .capacity = 100, .volume = 500}},
                            " LINKCSV\nY\n LINKGEO\nY\n HTMLREPORT\nY\n");
  dir.write("NXNODES.CSV", "node,x,y\n1,-93.1,44.9\n2,-93.2,45.0\n");
  dir.write("NXNODEMAP.CSV", "node,id\n1,caf\xe9\n2,\xff\xfe\n");
  // A street name of NXLINKMAP.CSV in Latin-1 too.
  dir.write("NXLINKMAP.CSV", "a,b,name\n1,2,Stra\xdf" "e\n");
  testing::RunResult result = dir.norax();
  EXPECT_EQ(0, result.exit_status) << result.err;
  EXPECT_EQ(
      "norax: NXNODEMAP.CSV: replaced by U+FFFD in node ids: 3 (bytes that are not UTF-8 text, and control "
      "characters)\n"
      "norax: NXLINKMAP.CSV: replaced by U+FFFD in link texts: 1 (bytes that are not UTF-8 text, and control "
      "characters)\n",
      result.err);
  for (const char* name : {"NXLINKS.CSV", "NXLINKS.GEOJSON", "NORAX.HTML"})
    EXPECT_NE(std::string::npos, dir.read(name).find("Stra\xef\xbf\xbd" "e")) << name;
  EXPECT_NE(std::string::npos, result.out.find(k_normal_completion));
  const std::string replaced = "caf\xef\xbf\xbd";
  for (const char* name : {"NXLINKS.CSV", "NXLINKS.GEOJSON", "NORAX.HTML"}) {
    const std::string contents = dir.read(name);
    EXPECT_NE(std::string::npos, contents.find(replaced)) << name;
    EXPECT_NE(std::string::npos, contents.find("\xef\xbf\xbd\xef\xbf\xbd")) << name;
    EXPECT_EQ(std::string::npos, contents.find("caf\xe9")) << name;
    EXPECT_EQ(std::string::npos, contents.find("\xff\xfe")) << name;
  }
  const testing::JsonValue geojson = testing::parse_json(dir.read("NXLINKS.GEOJSON"));
  EXPECT_EQ("FeatureCollection", geojson["type"].text);
}

// Exhausted memory is one line naming the stage and the file being read, and
// status 2; never the bare text of the exception. A node map of the largest
// network with long ids needs more than the limit given.
TEST(HostileInput, ExhaustedMemoryNamesTheStageAndTheFile) {
  if (testing::k_sanitized) GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
  ScratchDir dir;
  write_valid_run(dir);
  dir.write("PROFILE.MAS", " LINKCSV\nY\n");
  const std::string id(1500, 'i');
  std::string map = "node,id\n";
  for (int node = 1; node <= 65535; ++node) map += std::to_string(node) + "," + id + "\n";
  dir.write("NXNODEMAP.CSV", map);
  testing::RunningProgram run(dir.path(), NORAX_EXE, [] {
    rlimit limit{64u << 20, 64u << 20};
    ::setrlimit(RLIMIT_AS, &limit);
  });
  testing::RunResult result = run.finish();
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ("norax: NXNODEMAP.CSV: out of memory while reading the node map\n", result.err);
  EXPECT_FALSE(dir.exists("NXLINKS.CSV.partial"));
}

// Every cut runs in this process, but for one cut in each record, which runs
// the built program to show that the process ends the same way.
TEST(HostileInput, NetworkCutAtEveryByteIsAFileError) {
  const std::vector<std::uint8_t> whole = small_network().bytes();
  const std::size_t k_whole_program_cuts[] = {k_first_link_record / 2, k_first_link_record + 12};
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    // Cut right after the header record, the file is a network without links,
    // which is a network all the same.
    if (cut == k_first_link_record) continue;
    ScratchDir dir;
    write_valid_run(dir);
    dir.write("VAVUZI.XXX", bytes_text(whole).substr(0, cut));
    const std::string record = cut < k_first_link_record ? "record 1 at byte 0: " : "record 2 at byte 1008: ";
    const bool in_process = std::find(std::begin(k_whole_program_cuts), std::end(k_whole_program_cuts), cut) ==
                            std::end(k_whole_program_cuts);
    expect_hostile_end(dir, "cut at byte " + std::to_string(cut), 2, "norax: VAVUZI.XXX: " + record, "", in_process);
    if (::testing::Test::HasFailure()) break;  // one cut shows the fault; the rest would repeat it
  }
}

}  // namespace
}  // namespace norax
