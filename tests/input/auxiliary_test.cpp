// Auxiliary link data: the binary auxiliary file read in step with the network,
// and the merge with a sorted dBASE table.
#include "app/driver.h"
#include "input/auxiliary.h"

#include <gtest/gtest.h>

#include <sstream>

#include "dbf_writer.h"
#include "network_writer.h"
#include "base/console.h"
#include "input/profile.h"
#include "base/report.h"
#include "base/run_exit.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;

// One framed auxiliary record: A-node at byte 0, B-node at byte 2, reserved
// at byte 4, auxiliary word at byte 6, then `extra` bytes.
void add_record(std::vector<std::uint8_t>& file, std::int16_t a, std::int16_t b, std::uint32_t word,
                std::size_t size = 10) {
  // The buffer gets at least 10 bytes so every fixed field can be written. The later resize then
  // trims it to `size`. For size 9 this drops byte 9, the top byte of the word, which makes a
  // short record. For size 14 it appends four zero bytes.
  std::vector<std::uint8_t> data(size > 10 ? size : 10, 0);
  // Going through uint16_t keeps the two's-complement bits of a negative node. For example, -25536
  // is stored as 40000 (0x9C40), low byte first.
  const auto ua = static_cast<std::uint16_t>(a), ub = static_cast<std::uint16_t>(b);
  data[0] = static_cast<std::uint8_t>(ua & 0xFFu);
  data[1] = static_cast<std::uint8_t>(ua >> 8);
  data[2] = static_cast<std::uint8_t>(ub & 0xFFu);
  data[3] = static_cast<std::uint8_t>(ub >> 8);
  // The reserved bytes hold a fixed non-zero filler, and no expected value in these tests depends
  // on them.
  data[4] = 0x12;
  data[5] = 0x34;
  // The word is stored little-endian from byte 6. For 0x05AA0355 the bytes are 55 03 AA 05, so
  // byte 7 (3) is the group and byte 9 (5) is the construction code.
  for (std::size_t i = 0; i < 4; ++i) data[6 + i] = static_cast<std::uint8_t>(word >> (8 * i));
  data.resize(size);
  // The record is framed with its own length, so a 9-byte record keeps 9 as its frame size.
  tools::append_framed(file, data, static_cast<std::uint32_t>(data.size()));
}

// Each test gets a fresh scratch directory, string-backed console streams, settings, a report and
// an auxiliary source. The report file NORAX.OUT is created in that directory at construction.
struct AuxFixture {
  ScratchDir dir;
  std::ostringstream out, err;
  std::istringstream in;
  Console console{out, in, err};
  RunSettings settings;
  Report report;
  AuxSource aux;

  AuxFixture() {
    settings.profile_present = true;
    report.create(dir.path());
  }
  // Prepares and opens the binary source (without a dBASE table).
  void open_file(std::int32_t node_range) {
    // These three calls must run in order. prepare_auxiliary sets the source up from the settings
    // and the directory, open_aux attaches the binary file with the node range, and start_aux
    // positions it for the lookups that follow.
    prepare_auxiliary(aux, dir.path(), settings, report, console);
    aux.open_aux(dir.path(), node_range, report);
    aux.start_aux();
  }
  // This closes the report before reading NORAX.OUT, so call it only once, after the last lookup
  // of the test.
  std::vector<std::string> report_lines() {
    report.close();
    return testing::crlf_lines(dir.read("NORAX.OUT"));
  }
};

// The word 0xFF000000 gives code 255 and group 0. The word 0x0C010200 (bytes 00 02 01 0C) gives
// group 2 and code 12. Byte 8, 0xAA in the first record, affects neither value.
TEST(AuxiliaryFile, CodeAndGroupComeFromTheirBytesOnly) {
  AuxFixture f;
  std::vector<std::uint8_t> file;
  add_record(file, 1, 2, 0x05AA0355u);   // top byte 5, second-lowest byte 3
  add_record(file, 3, 4, 0x0000FF00u);   // group 255, code 0
  add_record(file, 5, 6, 0xFF000000u);   // code 255
  // Bytes 10 to 13 of this record are zero padding, and the lookup still reads code 12 and group 2
  // from the first 10 bytes.
  add_record(file, 7, 8, 0x0C010200u, 14);  // a longer record: its first 10 bytes count
  f.dir.write_bytes("ZARNAUX.XXX", file);
  f.open_file(0);
  struct Want {
    std::int32_t a, b, code, group;
  };
  const Want k_want[] = {{1, 2, 5, 3}, {3, 4, 0, 255}, {5, 6, 255, 0}, {7, 8, 12, 2}};
  for (const Want& w : k_want) {
    AuxValues values = f.aux.lookup_aux(w.a, w.b, f.report);
    EXPECT_EQ(w.code, values.construction_code) << w.a;
    EXPECT_EQ(w.group, values.group_value) << w.a;
    EXPECT_FALSE(values.has_screenline) << "the file never supplies the screenline";
  }
}

TEST(AuxiliaryFile, ExtensionComesFromTheControlFile) {
  AuxFixture f;
  // The FILEO entry in VELMAR.CTL turns the default extension XXX into 95A. Only ZARNAUX.95A is
  // written, so finding code 7 shows that file was opened.
  f.dir.write("VELMAR.CTL", " FILEO\n95A\n");
  std::vector<std::uint8_t> file;
  add_record(file, 1, 2, 0x07000000u);
  f.dir.write_bytes("ZARNAUX.95A", file);
  f.open_file(0);
  EXPECT_EQ(7, f.aux.lookup_aux(1, 2, f.report).construction_code);
}

TEST(AuxiliaryFile, NodeRange) {
  struct Case {
    std::int32_t node_range;
    bool matches;
  };
  // The stored node is -25536. With ranges 0 and 32767 it stays -25536 and the lookup of 40000 is
  // a mismatch. With 32768 and 65535 it reads as 40000 (65536 - 25536) and matches.
  const Case k_cases[] = {{0, false}, {32767, false}, {32768, true}, {65535, true}};
  for (const Case& c : k_cases) {
    AuxFixture f;
    std::vector<std::uint8_t> file;
    add_record(file, -25536, 2, 0x03000000u);
    f.dir.write_bytes("ZARNAUX.XXX", file);
    f.open_file(c.node_range);
    if (c.matches) {
      EXPECT_EQ(3, f.aux.lookup_aux(40000, 2, f.report).construction_code) << c.node_range;
      continue;
    }
    // A mismatch ends the run with an abnormal-completion RunExit and leaves exactly two report
    // lines.
    try {
      f.aux.lookup_aux(40000, 2, f.report);
      ADD_FAILURE() << "no stop with node range " << c.node_range;
    } catch (const RunExit& exit) {
      EXPECT_EQ(ExitKind::abnormal_completion, exit.kind());
      EXPECT_EQ(std::string("NORAX -- Abnormal STOP"), exit.what());
    }
    std::vector<std::string> lines = f.report_lines();
    ASSERT_EQ(2u, lines.size()) << c.node_range;
    EXPECT_EQ(" *** ERROR *** MERA HIGHWAY NETWORK AUXILIARY FILE MISMATCH", lines[0]);
    // The nodes are printed six wide, so 40000 gets one leading blank while -25536 fills the field
    // and runs into the word LINK.
    EXPECT_EQ(std::string(14, ' ') + "LOOKING FOR LINK 40000 -     2 AND FOUND LINK-25536 -     2", lines[1]);
  }
}

TEST(AuxiliaryFile, FileLayerErrors) {
  struct Case {
    const char* what;
    std::size_t second_record_size;  // 0: no second record
  };
  // In both cases the first lookup succeeds. The second then meets either the end of the file or a
  // 9-byte record, which the code rejects because it is shorter than 10 bytes.
  const Case k_cases[] = {{"ends before the links do", 0}, {"record shorter than 10 bytes", 9}};
  for (const Case& c : k_cases) {
    AuxFixture f;
    std::vector<std::uint8_t> file;
    add_record(file, 1, 2, 0);
    if (c.second_record_size != 0) add_record(file, 3, 4, 0, c.second_record_size);
    f.dir.write_bytes("ZARNAUX.XXX", file);
    f.open_file(0);
    // This consumes record (1, 2), so that the failing read is the one for the second record.
    f.aux.lookup_aux(1, 2, f.report);
    try {
      f.aux.lookup_aux(3, 4, f.report);
      ADD_FAILURE() << c.what;
    } catch (const RunExit& exit) {
      EXPECT_EQ(ExitKind::file_error, exit.kind()) << c.what;
      // The file-layer message starts with the file name and a colon.
      EXPECT_EQ(0u, std::string(exit.what()).find("ZARNAUX.XXX: ")) << exit.what();
    }
  }
}

// No auxiliary file is written here, so the lookup yields zero code and group, and the report
// holds only the form-feed notice.
TEST(AuxiliaryFile, MissingFileNoticeAndNoValues) {
  AuxFixture f;
  f.open_file(0);
  AuxValues values = f.aux.lookup_aux(1, 2, f.report);
  EXPECT_EQ(0, values.construction_code);
  EXPECT_EQ(0, values.group_value);
  EXPECT_FALSE(values.has_screenline);
  std::vector<std::string> lines = f.report_lines();
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ("\f NO AUXILIARY FILE AVAILABLE -- ALL CONSTRUCTION CODES REPORTED AS \"0\" (10)", lines[0]);
}

// A dBASE table of links (A, B, code, screenline, group), one-way, each in
// its own record.
void write_table(const ScratchDir& dir, const std::vector<std::array<int, 5>>& rows) {
  // The table has seven columns, with DIR a one-character text column. Every row gets "F", so each
  // row yields only its A-to-B entry.
  std::vector<tools::DbfColumnSpec> columns = {{"ANODE", 'N', 6, 0}, {"BNODE", 'N', 6, 0}, {"SEQ", 'N', 4, 0},
                                               {"CC", 'N', 3, 0},    {"SL", 'N', 3, 0},    {"GL", 'N', 3, 0},
                                               {"DIR", 'C', 1, 0}};
  std::vector<std::vector<std::string>> values;
  int seq = 1;
  // The sequence counts up from 1 in row order, so rows are distinct and merge in the order they
  // are listed.
  for (const auto& r : rows)
    values.push_back({std::to_string(r[0]), std::to_string(r[1]), std::to_string(seq++), std::to_string(r[2]),
                      std::to_string(r[3]), std::to_string(r[4]), "F"});
  // If the column check finds a problem, this ASSERT returns from the helper before the file is
  // written.
  ASSERT_EQ("", tools::check_dbf_table(columns, values));
  tools::DbfTableBuilder builder(columns);
  for (const auto& v : values) builder.row(v);
  builder.write(dir.path() / "LINKS.DBF");
}

void name_table(RunSettings& settings, const char* screenline_field) {
  // The table name is padded to 80 characters and each field name to 11 with blanks, the same
  // widths the DBF reader tests use.
  settings.dbf_table_name = "LINKS.DBF" + std::string(71, ' ');
  settings.dbf_table_named = true;
  auto field = [&](DbfField which, std::string name) {
    name.resize(11, ' ');
    settings.dbf_field_names[static_cast<std::size_t>(which)] = name;
  };
  field(DbfField::a_node, "ANODE");
  field(DbfField::b_node, "BNODE");
  field(DbfField::seq, "SEQ");
  field(DbfField::cc, "CC");
  field(DbfField::sl, screenline_field);
  field(DbfField::gl, "GL");
  field(DbfField::oneway, "DIR");
}

// Lookups move forward through the table in ascending (A, B) order. A table link below the
// requested one is passed over, and a link above it stays current for later lookups.
TEST(AuxiliaryTable, MergeWithTheNetwork) {
  AuxFixture f;
  write_table(f.dir, {{5, 7, 1, 11, 1}, {10, 12, 4, 33, 2}, {10, 14, 6, 44, 3}, {20, 1, 8, 55, 4}});
  name_table(f.settings, "SL");
  prepare_auxiliary(f.aux, f.dir.path(), f.settings, f.report, f.console);
  f.aux.start_aux();
  // Link (5, 7) is never asked for, so the lookup for (10, 12) passes it by.
  AuxValues first = f.aux.lookup_aux(10, 12, f.report);  // (5, 7) lies before it
  EXPECT_EQ(4, first.construction_code);
  EXPECT_EQ(2, first.group_value);
  EXPECT_TRUE(first.has_screenline);
  EXPECT_EQ(33, first.screenline);

  AuxValues absent = f.aux.lookup_aux(10, 13, f.report);  // (10, 14) lies after it and stays current
  EXPECT_EQ(0, absent.construction_code);
  EXPECT_EQ(0, absent.group_value);
  EXPECT_TRUE(absent.has_screenline);
  EXPECT_EQ(0, absent.screenline);

  AuxValues next = f.aux.lookup_aux(10, 14, f.report);
  EXPECT_EQ(6, next.construction_code);
  EXPECT_EQ(44, next.screenline);

  AuxValues past = f.aux.lookup_aux(30, 1, f.report);  // (20, 1) reported, then the table is spent
  EXPECT_EQ(0, past.construction_code);
  EXPECT_EQ(0, past.screenline);
  EXPECT_TRUE(past.has_screenline);
  AuxValues after = f.aux.lookup_aux(40, 1, f.report);
  EXPECT_EQ(0, after.construction_code);
}

// Each case builds its own directory, console and report instead of AuxFixture.
TEST(AuxiliaryTable, NotFoundLinesAndScreenlineTakeOver) {
  struct Case {
    const char* screenline_field;
    bool takes_screenline;
  };
  // "NONE" and "none" blank-padded leave the network screenline; any other
  // name hands it to the table.
  const Case k_cases[] = {{"SL", true}, {"NONE", false}, {"none", false}};
  for (const Case& c : k_cases) {
    ScratchDir dir;
    std::ostringstream out, err;
    std::istringstream in;
    Console console{out, in, err};
    RunSettings settings;
    settings.profile_present = true;
    write_table(dir, {{5, 7, 1, 11, 1}, {10, 12, 4, 33, 2}});
    name_table(settings, c.screenline_field);
    // The report is written from here on; the table listing goes first.
    Report report;
    report.create(dir.path());
    AuxSource aux;
    prepare_auxiliary(aux, dir.path(), settings, report, console);
    aux.start_aux();
    AuxValues values = aux.lookup_aux(10, 12, report);
    EXPECT_EQ(4, values.construction_code) << c.screenline_field;
    // With a screenline name of NONE or none, a matched link reports no screenline. With SL it
    // carries the table's value 33.
    EXPECT_EQ(c.takes_screenline, values.has_screenline) << c.screenline_field;
    if (c.takes_screenline) {
      EXPECT_EQ(33, values.screenline);
    }
    // Link (11, 1) comes after every table link, so the lookup gets zero values. It still reports
    // a screenline (0), even for the NONE cases.
    AuxValues absent = aux.lookup_aux(11, 1, report);
    EXPECT_TRUE(absent.has_screenline) << "an entry without a table record gets screenline 0 "
                                       << c.screenline_field;
    EXPECT_EQ(0, absent.screenline);
    report.close();
    std::vector<std::string> lines = testing::crlf_lines(dir.read("NORAX.OUT"));
    const std::string not_found = " ***INFO*** DBF LINK      5 -      7 NOT FOUND ON THE VAVUZI FILE";
    // Link (5, 7) is skipped exactly once, during the lookup for (10, 12). Link (10, 12) matches
    // and (11, 1) finds the table spent, so no other not-found line appears and this one ends the
    // report.
    std::size_t found = 0;
    for (const std::string& line : lines) found += line == not_found ? 1u : 0u;
    EXPECT_EQ(1u, found) << c.screenline_field;
    EXPECT_EQ(not_found, lines.back()) << c.screenline_field;
  }
}

}  // namespace
}  // namespace norax
