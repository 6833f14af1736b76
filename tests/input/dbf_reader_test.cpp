/*
 * Tests loading a dBASE link table into a sorted, merged list of links. Each test builds a table
 * with DbfTableBuilder in a scratch directory, names its columns through RunSettings, and calls
 * load_dbf_link_table. Records with a zero A-node are dropped. One-way codes give one or two
 * directed entries, and entries for the same link merge by taking the first non-zero value of each
 * field in |sequence| order. Missing columns end the run with an abnormal completion, and damaged
 * files end it with a file error. The last test reads the loaded table through AuxSource lookups.
 */
#include "app/driver.h"
#include "input/dbf_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "dbf_writer.h"
#include "input/auxiliary.h"
#include "base/run_exit.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::crlf_lines;
using testing::ScratchDir;
using tools::DbfColumnSpec;
using tools::DbfTableBuilder;

// A-node, B-node, construction code, screenline, group value, zone.
using Link = std::array<std::int32_t, 6>;

// Flattens each DbfLink into a Link array and checks that count() agrees with the number of links.
std::vector<Link> links_of(const DbfLinkTable& table) {
  std::vector<Link> links;
  for (const DbfLink& l : table.links)
    links.push_back({l.a_node, l.b_node, l.construction_code, l.screenline, l.group_value, l.zone});
  EXPECT_EQ(static_cast<std::int32_t>(links.size()), table.count());
  return links;
}

// Pads with blanks or truncates to exactly `width` characters.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// ANODE BNODE SEQ CC SL GL ZON ONEWAY: record length 1 + 35 = 36.
const std::vector<DbfColumnSpec> k_columns = {
    {"ANODE", 'N', 8, 0}, {"BNODE", 'N', 8, 0}, {"SEQ", 'N', 5, 0}, {"CC", 'N', 2, 0},
    {"SL", 'N', 3, 0},    {"GL", 'N', 4, 0},    {"ZON", 'N', 4, 0}, {"ONEWAY", 'C', 1, 0},
};

// The fixture creates the report, names LINKS.DBF padded to 80 characters, and puts the eight
// k_columns names into field slots 0 to 7 in that order. Tests then rename single fields.
class DbfReaderTest : public ::testing::Test {
 protected:
  DbfReaderTest() {
    report.create(dir.path());
    settings.dbf_table_name = padded("LINKS.DBF", 80);
    settings.dbf_table_named = true;
    const char* names[] = {"ANODE", "BNODE", "SEQ", "CC", "SL", "GL", "ZON", "ONEWAY"};
    for (int i = 0; i < 8; ++i) settings.dbf_field_names[i] = padded(names[i], 11);
  }

  void name_field(DbfField field, const std::string& name) {
    settings.dbf_field_names[static_cast<int>(field)] = padded(name, 11);
  }

  // Writes the table over LINKS.DBF and returns the loaded links, so one test can call it several
  // times.
  std::vector<Link> load(const DbfTableBuilder& table) {
    table.write(dir.path() / "LINKS.DBF");
    return links_of(load_dbf_link_table(dir.path(), settings, report, console));
  }

  // The way out a table leads to: its kind and message.
  std::pair<ExitKind, std::string> exit_of(const DbfTableBuilder& table) {
    table.write(dir.path() / "LINKS.DBF");
    try {
      load_dbf_link_table(dir.path(), settings, report, console);
    } catch (const RunExit& exit) {
      return {exit.kind(), exit.what()};
    }
    // A table that loads returns file_error with a marker message, so a test that expects a
    // particular failure shows the mismatch.
    return {ExitKind::file_error, "(the table loaded)"};
  }

  std::vector<std::string> report_lines() {
    report.close();
    return crlf_lines(dir.read("NORAX.OUT"));
  }

  ScratchDir dir;
  Report report;
  RunSettings settings;
  std::ostringstream out, err;
  std::istringstream in;
  Console console{out, in, err};
};

// "F" and "R" give only the forward entry. Lowercase "f", "B" and a blank give both directions.
// With the column named NONE the code is never read, so even "F" gives both.
TEST_F(DbfReaderTest, OneWayCodeGivesOneOrTwoEntries) {
  struct Case {
    const char* code;
    bool column_named;
    std::vector<Link> expected;
  };
  const Link forward{10, 20, 4, 5, 6, 7};
  const Link backward{20, 10, 4, 5, 6, 7};
  const Case k_cases[] = {
      {"F", true, {forward}},
      {"R", true, {forward}},
      {"f", true, {forward, backward}},
      {"B", true, {forward, backward}},
      {"", true, {forward, backward}},
      {"F", false, {forward, backward}},
  };
  for (const Case& c : k_cases) {
    name_field(DbfField::oneway, c.column_named ? "ONEWAY" : "NONE");
    DbfTableBuilder table(k_columns);
    table.row({"10", "20", "1", "4", "5", "6", "7", c.code});
    EXPECT_EQ(c.expected, load(table)) << "code \"" << c.code << "\" named " << c.column_named;
  }
}

// An A-node of "0", blank or "  -0" counts as zero and the record is dropped. The empty table that
// follows also loads as no links.
TEST_F(DbfReaderTest, RecordsWithANodeZeroAreSkippedWhole) {
  DbfTableBuilder table(k_columns);
  // The B-node of a skipped record is never converted.
  table.row({"0", "xx", "1", "1", "1", "1", "1", ""}).row({"", "5", "1", "1", "1", "1", "1", ""});
  table.row({"  -0", "7", "1", "1", "1", "1", "1", ""});
  EXPECT_EQ(std::vector<Link>{}, load(table));
  EXPECT_EQ(std::vector<Link>{}, load(DbfTableBuilder(k_columns)));
}

// For (5, 7), sequence 1 gives code 3 and sequence 2 supplies screenline 5 and zone 8, giving {3,
// 5, 0, 8}. For (6, 9), sequence 1 gives code 3 and group 4, then sequence -2 (|2|) adds
// screenline 1, giving {3, 1, 4, 0}.
TEST_F(DbfReaderTest, MergedLinkTakesFirstNonZeroValueInSequenceOrder) {
  DbfTableBuilder table(k_columns);
  table.row({"5", "7", "2", "0", "5", "0", "8", "F"});
  table.row({"5", "7", "1", "3", "0", "0", "0", "F"});
  table.row({"6", "9", "-2", "6", "1", "0", "0", "F"});  // |sequence| orders: -2 comes after 1
  table.row({"6", "9", "1", "3", "0", "4", "0", "F"});
  EXPECT_EQ((std::vector<Link>{{5, 7, 3, 5, 0, 8}, {6, 9, 3, 1, 4, 0}}), load(table));
}

TEST_F(DbfReaderTest, EqualKeysMergeInTheOrderShellsSortLeavesThem) {
  // Keys in file order: (5), (1,2,1), (1,2,1), (9). The gap-2 pass exchanges the
  // first and third entries, so the later of the two equal records comes first
  // and its construction code wins.
  DbfTableBuilder table(k_columns);
  table.row({"5", "6", "1", "1", "0", "0", "0", "F"});
  table.row({"1", "2", "1", "7", "0", "0", "0", "F"});
  // Sequence -1 has |sequence| 1, the same as the row above, so these two records tie on every
  // sort key.
  table.row({"1", "2", "-1", "8", "0", "0", "0", "F"});
  table.row({"9", "6", "1", "1", "0", "0", "0", "F"});
  EXPECT_EQ((std::vector<Link>{{1, 2, 8, 0, 0, 0}, {5, 6, 1, 0, 0, 0}, {9, 6, 1, 0, 0, 0}}), load(table));
}

// The two-way row gives 2-1 with sequence 1 (screenline 7, group 3, code 0). The later F row for
// 2-1 then only fills the still-zero code with 4.
TEST_F(DbfReaderTest, TwoWayRecordMergesWithRecordOfTheOppositeDirection) {
  DbfTableBuilder table(k_columns);
  table.row({"1", "2", "1", "0", "7", "3", "0", ""});    // gives 1-2 and 2-1
  table.row({"2", "1", "2", "4", "9", "8", "0", "F"});   // 2-1 again, later in sequence
  EXPECT_EQ((std::vector<Link>{{1, 2, 0, 7, 3, 0}, {2, 1, 4, 7, 3, 0}}), load(table));
}

TEST_F(DbfReaderTest, DeletedRecordsAndTheHeaderRecordCountAreNotConsulted) {
  DbfTableBuilder table(k_columns);
  table.deleted_row({"3", "4", "1", "2", "0", "0", "0", "F"});
  table.row({"8", "9", "1", "0", "0", "0", "0", "F"});
  table.row({"10", "11", "1", "0", "0", "0", "0", "F"});
  // The header claims one record and lacks the end byte, but loading depends on neither.
  table.set_record_count(1).without_end_byte();
  // A last record cut short by the end of the file ends the table.
  const std::size_t header = table.header_length();
  // The cut keeps two whole records plus 5 bytes of the third, so only links (3, 4) and (8, 9)
  // load, and the deleted first record loads like any other.
  table.cut_to(header + 2 * table.record_length() + 5);
  EXPECT_EQ((std::vector<Link>{{3, 4, 2, 0, 0, 0}, {8, 9, 0, 0, 0, 0}}), load(table));
}

TEST_F(DbfReaderTest, UnusedColumnsGiveZero) {
  struct Case {
    DbfField field;
    const char* name;
    Link expected;
  };
  // The table holds the column "GL", so a screenline name of NONE must also
  // stop the group column from being read.
  const Case k_cases[] = {
      {DbfField::sl, "NONE", {1, 2, 4, 0, 0, 7}},
      {DbfField::sl, "none", {1, 2, 4, 0, 0, 7}},
      {DbfField::cc, "none", {1, 2, 0, 5, 6, 7}},
      {DbfField::cc, "NONEXYZ", {1, 2, 0, 5, 6, 7}},
      {DbfField::zon, "NONE", {1, 2, 4, 5, 6, 0}},
  };
  // Each case starts from the full set of names, so only the one field under test is renamed.
  const RunSettings all_named = settings;
  for (const Case& c : k_cases) {
    settings = all_named;
    name_field(c.field, c.name);
    DbfTableBuilder table(k_columns);
    table.row({"1", "2", "1", "4", "5", "6", "7", "F"});
    EXPECT_EQ(std::vector<Link>{c.expected}, load(table)) << c.name;
  }
}

// A profile name that matches no column stops the load. The name is shown padded to 11 on the
// console. Matching is case-sensitive ("anode", "None"), and descriptor bytes after a NUL still
// count ("ANODE\0X" is not ANODE).
TEST_F(DbfReaderTest, MissingColumnEndsTheRunWithItsProfileName) {
  struct Case {
    DbfField field;
    const char* name;
    std::string raw_anode;  // the ANODE descriptor's name bytes, when not plain
    const char* shown;
  };
  const Case k_cases[] = {
      {DbfField::a_node, "A_NODE", "", "A_NODE     "},
      {DbfField::a_node, "anode", "", "anode      "},
      {DbfField::a_node, "ANODE", std::string("ANODE\0X", 7), "ANODE      "},
      {DbfField::seq, "SEQUENCE", "", "SEQUENCE   "},
      {DbfField::cc, "None", "", "None       "},
      {DbfField::gl, "NONE", "", "NONE       "},  // the group column goes with the screenline column
      {DbfField::oneway, "DIR", "", "DIR        "},
  };
  for (const Case& c : k_cases) {
    DbfTableBuilder table(k_columns);
    if (!c.raw_anode.empty()) table.raw_name(0, c.raw_anode);
    table.row({"1", "2", "1", "4", "5", "6", "7", "F"});
    const std::string saved = settings.dbf_field_names[static_cast<int>(c.field)];
    name_field(c.field, c.name);
    // The console buffer is cleared per case, so each check sees only that case's critical line.
    out.str("");
    const auto [kind, message] = exit_of(table);
    EXPECT_EQ(ExitKind::abnormal_completion, kind) << c.name;
    EXPECT_EQ(" NORAX Abnormal Completion", message) << c.name;
    EXPECT_EQ(std::string(" ***CRITICAL*** FIELD NAME > ") + c.shown + " -- NOT FOUND ON THE DBF FILE\n", out.str())
        << c.name;
    settings.dbf_field_names[static_cast<int>(c.field)] = saved;
  }
  // The report holds the header listings and nothing else.
  const std::vector<std::string> lines = report_lines();
  // Each failed load has already written 5 header lines and 8 field lines, so 7 cases leave 91
  // lines.
  EXPECT_EQ(std::size(k_cases) * (5 + k_columns.size()), lines.size());
}

// The extra byte after the terminator makes the header 32 + 8 x 32 + 2 = 290 bytes. The reader
// lists a ninth descriptor from the bytes that follow, which names no profile field, so the load
// is unaffected.
TEST_F(DbfReaderTest, ByteAfterTerminatorGivesAnExtraDescriptorThatMatchesNothing) {
  DbfTableBuilder table(k_columns);
  table.after_terminator(std::string(1, '\0'));
  table.row({"1", "2", "1", "4", "5", "6", "7", "F"});
  EXPECT_EQ(32 + 32 * 8 + 2, table.header_length());
  EXPECT_EQ(std::vector<Link>{(Link{1, 2, 4, 5, 6, 7})}, load(table));

  const std::vector<std::string> lines = report_lines();
  // The listing has 5 header lines and then one line per descriptor, so lines[12] is field 8 and
  // lines[13] is field 9.
  ASSERT_EQ(5u + 9u, lines.size());
  EXPECT_EQ("\f Version > dBASEIV ", lines[0]);
  EXPECT_EQ(" File Creation Date >   90/ 1/ 1", lines[1]);
  EXPECT_EQ(" Number of Data Records =       1", lines[2]);
  EXPECT_EQ(" Number of Bytes in Header Record =  290", lines[3]);
  EXPECT_EQ(" Number of Bytes in Data Record =   36", lines[4]);
  EXPECT_EQ(std::string(" FIELD NO. =  8 -- NAME >ONEWAY") + std::string(5, '\0') +
                " -- TYPE >C -- LENGTH =  1 -- DECIMALS =  0",
            lines[12]);
  EXPECT_EQ(std::string(" FIELD NO. =  9 -- NAME >\r") + std::string(10, '\0') + " -- TYPE >" + '\0' +
                " -- LENGTH =  0 -- DECIMALS =  0",
            lines[13]);
}

TEST_F(DbfReaderTest, WideColumnsBoundaryKeysAndSigns) {
  // Widths of 100 and more are read like any other; the columns lie after a
  // 120-byte text column.
  const std::vector<DbfColumnSpec> columns = {
      {"REMARK", 'C', 120, 0}, {"ANODE", 'N', 100, 0}, {"BNODE", 'N', 8, 0}, {"SEQ", 'N', 5, 0},
      {"CC", 'N', 3, 2},       {"ONEWAY", 'C', 2, 0},
  };
  name_field(DbfField::sl, "NONE");
  name_field(DbfField::zon, "NONE");
  DbfTableBuilder table(columns);
  // "+1" reads as 1, and a blank CC reads as 0.
  table.row({"text 1", "+1", "2097151", "1023", "", "F"});
  // "- 3" reads as -3, and the two-character "FX" counts as one-way, so only 1 to -5 appears.
  table.row({"text 2", "1", "-5", "-7", "- 3", "FX"});
  table.row({"text 3", "-2097152", "1", "0", "9", ""});
  // "1 2" reads as 12, and CC's two declared decimals do not scale the value. The blank one-way
  // code gives both 2-1 and 1-2.
  table.row({"", "2", "1", "-1023", "1 2", ""});
  // The entries sort by A-node and then B-node in plain numeric order, negatives first.
  EXPECT_EQ((std::vector<Link>{{-2097152, 1, 9, 0, 0, 0},
                               {1, -2097152, 9, 0, 0, 0},
                               {1, -5, -3, 0, 0, 0},
                               {1, 2, 12, 0, 0, 0},
                               {1, 2097151, 0, 0, 0, 0},
                               {2, 1, 12, 0, 0, 0}}),
            load(table));
}

TEST_F(DbfReaderTest, LargeNodesAndSequencesKeepTheirOrder) {
  // Beyond the range of a combined key B-node x 1024 + |sequence| the entries
  // still sort by A-node, B-node and |sequence|: the two links to 3000000 and
  // 3000001 stay apart, and sequences 2000 (code 0), 3000 (code 5) and -5000
  // (code 4) merge in that order, so code 5 wins.
  const std::vector<DbfColumnSpec> columns = {
      {"ANODE", 'N', 8, 0}, {"BNODE", 'N', 8, 0}, {"SEQ", 'N', 6, 0}, {"CC", 'N', 3, 0}, {"ONEWAY", 'C', 1, 0},
  };
  name_field(DbfField::sl, "NONE");
  name_field(DbfField::zon, "NONE");
  DbfTableBuilder table(columns);
  table.row({"1", "3000001", "1", "7", "F"});
  table.row({"1", "3000000", "-5000", "4", "F"});
  table.row({"1", "3000000", "2000", "0", "F"});
  table.row({"1", "3000000", "3000", "5", "F"});
  // The merge takes code 0 from sequence 2000, then 5 from 3000, so the 4 from |-5000| is never
  // used.
  EXPECT_EQ((std::vector<Link>{{1, 3000000, 5, 0, 0, 0}, {1, 3000001, 7, 0, 0, 0}}), load(table));
}

// The expected list is built independently. by_link is ordered by (A, B), as the loader sorts.
// Each link's pieces are sorted by unsigned sequence, and each field takes its first non-zero
// value. The fixed seed 7 makes the table the same on every run.
TEST_F(DbfReaderTest, ManyRecordsComeOutSortedAndMerged) {
  // Links among 30 nodes, several records per link with distinct sequence
  // values, so the expected merge order is the sequence order.
  std::mt19937 random(7);
  auto pick = [&random](int n) { return static_cast<std::int32_t>(random() % static_cast<unsigned>(n)); };
  struct Piece {
    std::int32_t sequence;
    Link values;
  };
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<Piece>> by_link;
  std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> next_sequence;  // per pair of nodes
  DbfTableBuilder table(k_columns);
  for (int r = 0; r < 600; ++r) {
    const std::int32_t a = 1 + pick(30);
    const std::int32_t b = 1 + pick(30);
    // The counter is shared by both directions of a node pair, so a two-way record and a record of
    // the reverse link never share a sequence, and the merge order is unambiguous.
    const std::int32_t sequence = ++next_sequence[{std::min(a, b), std::max(a, b)}];
    // A random sign checks that ordering uses |sequence|.
    const std::int32_t signed_sequence = pick(2) == 0 ? sequence : -sequence;
    auto value = [&pick]() { return pick(3) == 0 ? 1 + pick(9) : 0; };
    const Link values{a, b, value(), value(), value(), value()};
    // "R" gives one entry. "N" is neither F nor R, so it gives both directions.
    const bool one_way = pick(3) == 0;
    table.row({std::to_string(a), std::to_string(b), std::to_string(signed_sequence), std::to_string(values[2]),
               std::to_string(values[3]), std::to_string(values[4]), std::to_string(values[5]), one_way ? "R" : "N"});
    by_link[{a, b}].push_back({sequence, values});
    // When a equals b, both pushes land in the same link with equal sequence and values, so their
    // relative order does not change the result.
    if (!one_way) by_link[{b, a}].push_back({sequence, values});
  }
  std::vector<Link> expected;
  for (auto& [key, pieces] : by_link) {
    std::sort(pieces.begin(), pieces.end(), [](const Piece& l, const Piece& r) { return l.sequence < r.sequence; });
    Link link{key.first, key.second, 0, 0, 0, 0};
    for (const Piece& piece : pieces)
      for (int i = 2; i < 6; ++i)
        if (link[i] == 0) link[i] = piece.values[i];
    expected.push_back(link);
  }
  EXPECT_EQ(expected, load(table));
}

// Only OTHER.DBF exists. The console answers "y" to the respecify prompt and then supplies that
// name, and the two prompts are written without line ends.
TEST_F(DbfReaderTest, MissingTableIsPromptedFor) {
  DbfTableBuilder table(k_columns);
  table.row({"1", "2", "1", "0", "0", "0", "0", "F"});
  table.write(dir.path() / "OTHER.DBF");
  std::istringstream answers("y\nOTHER.DBF\n");
  const Console prompting{out, answers, err};
  EXPECT_EQ(1, load_dbf_link_table(dir.path(), settings, report, prompting).count());
  EXPECT_EQ(" Input file does not exist -- Respecify? (Y/N)> Enter the \"DBF\" file name>", out.str());
}

TEST_F(DbfReaderTest, DamagedTablesAreFileErrors) {
  struct Case {
    const char* what;
    std::function<void(DbfTableBuilder&)> damage;
    const char* message;
  };
  const std::vector<std::string> good = {"1", "2", "1", "0", "0", "0", "0", "F"};
  // The "0", "x" row is dropped for its zero A-node, so the bad ANODE is in record 3, quoted as
  // its full 8-byte field.
  const Case k_cases[] = {
      {"decimal point", [](DbfTableBuilder& t) { t.row({"0", "x"}).row({"12.5", "2", "1"}); },
       "LINKS.DBF: record 3: column ANODE: invalid whole number: \"    12.5\""},
      {"letters", [](DbfTableBuilder& t) { t.row({"1", "2", "1", "AB"}); },
       "LINKS.DBF: record 2: column CC: invalid whole number: \"AB\""},
      {"short file", [](DbfTableBuilder& t) { t.cut_to(20); },
       "LINKS.DBF: file holds 20 bytes, fewer than the 32-byte file header"},
      {"short header", [](DbfTableBuilder& t) { t.cut_to(100); },
       "LINKS.DBF: header length 289 but the file holds only 100 bytes"},
      {"header length", [](DbfTableBuilder& t) { t.set_header_length(20); },
       "LINKS.DBF: header length 20 is below the 32-byte file header"},
      {"record length", [](DbfTableBuilder& t) { t.set_record_length(35); },
       "LINKS.DBF: record length 35 ends before column ONEWAY (bytes 36-36)"},
  };
  for (const Case& c : k_cases) {
    DbfTableBuilder table(k_columns);
    table.row(good);
    c.damage(table);
    const auto [kind, message] = exit_of(table);
    EXPECT_EQ(ExitKind::file_error, kind) << c.what;
    EXPECT_EQ(c.message, message) << c.what;
  }
}

// The record length 35 excludes ONEWAY, but no field names it, so nothing reads past the record
// and the link loads two-way.
TEST_F(DbfReaderTest, ColumnsPastTheRecordLengthAreHarmlessWhenNotRead) {
  // R = 35 leaves out the last column, ONEWAY, which is not named: the record
  // reads as a two-way link.
  name_field(DbfField::oneway, "NONE");
  DbfTableBuilder table(k_columns);
  table.row({"1", "2", "1", "4", "5", "6", "7", "F"}).set_record_length(35);
  EXPECT_EQ((std::vector<Link>{{1, 2, 4, 5, 6, 7}, {2, 1, 4, 5, 6, 7}}), load(table));
}

// Cutting at every length from 0 to the full size shows that cuts inside the header are file
// errors. Any cut at or past it loads only whole records. One record gives 1 link (F); two give 3,
// because the blank code of the second adds both directions.
TEST_F(DbfReaderTest, EveryCutOfATableLoadsWholeRecordsOrFailsWithAMessage) {
  DbfTableBuilder whole(k_columns);
  whole.row({"1", "2", "1", "3", "4", "5", "6", "F"}).row({"7", "8", "2", "0", "0", "0", "0", ""});
  const std::size_t size = whole.bytes().size();
  const std::size_t records_start = whole.header_length();
  for (std::size_t cut = 0; cut <= size; ++cut) {
    DbfTableBuilder table = whole;
    table.cut_to(cut);
    table.write(dir.path() / "LINKS.DBF");
    try {
      const DbfLinkTable loaded = load_dbf_link_table(dir.path(), settings, report, console);
      EXPECT_GE(cut, records_start) << cut;
      const std::size_t whole_records = (cut - records_start) / whole.record_length();
      // A partial trailing record is ignored, so the count depends only on how many whole records
      // survive the cut.
      EXPECT_EQ(whole_records == 0 ? 0 : whole_records == 1 ? 1 : 3, loaded.count()) << cut;
    } catch (const RunExit& exit) {
      EXPECT_EQ(ExitKind::file_error, exit.kind()) << cut;
      EXPECT_LT(cut, records_start) << cut << ": " << exit.what();
    }
  }
}

TEST_F(DbfReaderTest, LookupTakesTheScreenlineUnlessTheNameIsExactlyNone) {
  // The reader reads no screenline (nor group) column for a name that begins
  // with NONE; the lookup hands the table's screenline over for every name but
  // NONE or none blank-padded, so "NONEX" replaces the network screenline by 0.
  struct Case {
    const char* name;
    bool has_screenline;
    std::int32_t screenline, group_value;
  };
  // With "NONEX" the reader leaves screenline and group at 0, yet the lookup still hands over that
  // 0 as a screenline. Only "NONE" gives has_screenline false.
  const Case k_cases[] = {{"SL", true, 5, 6}, {"NONEX", true, 0, 0}, {"NONE", false, 0, 0}};
  for (const Case& c : k_cases) {
    name_field(DbfField::sl, c.name);
    DbfTableBuilder table(k_columns);
    table.row({"1", "2", "1", "4", "5", "6", "7", "F"});
    table.write(dir.path() / "LINKS.DBF");
    AuxSource aux;
    prepare_auxiliary(aux, dir.path(), settings, report, console);
    aux.start_aux();
    const AuxValues values = aux.lookup_aux(1, 2, report);
    EXPECT_EQ(4, values.construction_code) << c.name;
    EXPECT_EQ(c.has_screenline, values.has_screenline) << c.name;
    EXPECT_EQ(c.screenline, values.screenline) << c.name;
    EXPECT_EQ(c.group_value, values.group_value) << c.name;
  }
}

}  // namespace
}  // namespace norax
