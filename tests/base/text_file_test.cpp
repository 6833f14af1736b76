/*
 * Tests TextFile, which reads text from a file or a string record by record, under a name used in
 * its errors. Records split at LF, and one CR right before the LF is dropped. Columns count from 1
 * and read as blanks past a record's end. Fields parse as whole or real numbers, and read_free_int
 * skips blank records to find a value in a range. Errors end the run and name the file and the
 * line, plus the columns and the text for fields.
 */
#include "base/text_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/run_exit.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

// The message of the file-layer error that `action` ends the run with.
using testing::file_error_of;

// Every record of contents, read to the end.
std::vector<std::string> records_of(std::string_view contents) {
  TextFile file = TextFile::from_text(contents, "T");
  std::vector<std::string> records;
  while (file.next()) records.push_back(file.record());
  return records;
}

TEST(TextFileTest, RecordsAndLineEnds) {
  struct Case { const char* contents; std::vector<std::string> expected; };
  // A final line end starts no record: A LF LF gives two records, while C without a line end still
  // gives one.
  const Case k_cases[] = {
      {"", {}},
      {"\n", {""}},
      {"A\r\nBB\nC", {"A", "BB", "C"}},   // CR LF, LF, last line without a line end
      {"A\n\n", {"A", ""}},
      {"A\r\n\r\n", {"A", ""}},
      {"A\rB\r\n", {"A\rB"}},             // only a CR right before the line end goes
      {"  X  \n", {"  X  "}},             // trailing blanks are kept
  };
  for (const Case& c : k_cases) EXPECT_EQ(c.expected, records_of(c.contents)) << '"' << c.contents << '"';
}

TEST(TextFileTest, ShortRecordsReadAsBlankPadded) {
  TextFile file = TextFile::from_text("ABC\r\n", "T");
  ASSERT_TRUE(file.next());
  // Columns 2 to 6 of ABC are BC and three blanks. A range wholly past the end is all blanks, and
  // record(n) pads or cuts to n characters.
  EXPECT_EQ("BC   ", file.text(2, 6));
  EXPECT_EQ("     ", file.text(5, 9));
  EXPECT_EQ("ABC  ", file.record(5));
  EXPECT_EQ("AB", file.record(2));
  EXPECT_EQ(1, file.line_number());
}

TEST(TextFileTest, RewindStartsAgainAtTheFirstRecord) {
  TextFile file = TextFile::from_text("one\ntwo\n", "T");
  while (file.next()) {
  }
  // rewind also restarts the line count.
  file.rewind();
  ASSERT_TRUE(file.next());
  EXPECT_EQ("one", file.record());
  EXPECT_EQ(1, file.line_number());
}

TEST(TextFileTest, ExpectNextAtTheEndNamesTheMissingLine) {
  TextFile file = TextFile::from_text("a\nb\n", "NXRATES.SYN");
  file.expect_next("the first record");
  file.expect_next("the second record");
  EXPECT_EQ("NXRATES.SYN: line 3: end of file; expected the third record",
            file_error_of([&] { file.expect_next("the third record"); }));
}

TEST(TextFileTest, OpenMissingFileIsAFileError) {
  testing::ScratchDir dir;
  EXPECT_EQ("NXRATES.SYN: file not found",
            file_error_of([&] { TextFile::open(dir.path() / "NXRATES.SYN", "NXRATES.SYN"); }));
  dir.write("NXRATES.SYN", "x\r\ny");
  TextFile file = TextFile::open(dir.path() / "NXRATES.SYN", "NXRATES.SYN");
  ASSERT_TRUE(file.next());
  EXPECT_EQ("x", file.record());
  ASSERT_TRUE(file.next());
  EXPECT_EQ("y", file.record());
  EXPECT_FALSE(file.next());
}

TEST(TextFileTest, FieldsOfTheCurrentRecord) {
  TextFile file = TextFile::from_text("AB 1 2 -3.25\n", "T");
  ASSERT_TRUE(file.next());
  // Columns 3 to 6 hold blank, 1, blank, 2; the blanks inside are passed over, giving 12.
  EXPECT_EQ(12, file.int_field(3, 6));
  EXPECT_EQ(-3.25f, file.real_field(7, 12));
  EXPECT_EQ(0, file.int_field(13, 20));  // beyond the record: blanks
}

TEST(TextFileTest, BadNumberNamesFileLineColumnsAndText) {
  TextFile file = TextFile::from_text("ok\n  12x4\n", "NXRATES.SYN");
  file.next();
  file.next();
  // The message quotes the field's columns as they stand, blanks included, as the second error
  // shows.
  EXPECT_EQ("NXRATES.SYN: line 2: columns 3-6: invalid whole number: \"12x4\"",
            file_error_of([&] { file.int_field(3, 6); }));
  EXPECT_EQ("NXRATES.SYN: line 2: columns 1-6: invalid number: \"  12x4\"",
            file_error_of([&] { file.real_field(1, 6); }));
}

TEST(TextFileTest, FreeFormWholeNumber) {
  struct Case { const char* contents; std::int64_t expected; int line; };
  // Leading blanks and a + sign are accepted, and the value ends at a blank, comma or slash. Blank
  // records are skipped, so line_number is that of the record holding the value.
  const Case k_cases[] = {
      {"42\n", 42, 1},
      {"   -42\n", -42, 1},
      {"+7 rest\n", 7, 1},
      {"\n   \n 12,13\n", 12, 3},   // blank records hold no value
      {"5/\n", 5, 1},
      {"9", 9, 1},
  };
  for (const Case& c : k_cases) {
    TextFile file = TextFile::from_text(c.contents, "T");
    EXPECT_EQ(c.expected, file.read_free_int(-100, 100, "the value")) << '"' << c.contents << '"';
    EXPECT_EQ(c.line, file.line_number()) << '"' << c.contents << '"';
  }
}

TEST(TextFileTest, FreeFormWholeNumberErrors) {
  struct Case { const char* contents; const char* message; };
  // The range is inclusive. A bare sign, a decimal, an empty item before a comma and a number too
  // large for 64 bits all fail with the range message. Running out of records names the line after
  // the last one.
  const Case k_cases[] = {
      {"12x4\n", "P: line 1: \"12x4\" in the value is not a whole number from -100 to 100"},
      {"\n 101\n", "P: line 2: \"101\" in the value is not a whole number from -100 to 100"},
      {"-101\n", "P: line 1: \"-101\" in the value is not a whole number from -100 to 100"},
      {"+\n", "P: line 1: \"+\" in the value is not a whole number from -100 to 100"},
      {"1.5\n", "P: line 1: \"1.5\" in the value is not a whole number from -100 to 100"},
      {",5\n", "P: line 1: \"\" in the value is not a whole number from -100 to 100"},
      {"99999999999999999999\n",
       "P: line 1: \"99999999999999999999\" in the value is not a whole number from -100 to 100"},
      {"\n  \n", "P: line 3: end of file; expected the value"},
      {"", "P: line 1: end of file; expected the value"},
  };
  for (const Case& c : k_cases) {
    TextFile file = TextFile::from_text(c.contents, "P");
    EXPECT_EQ(c.message, file_error_of([&] { file.read_free_int(-100, 100, "the value"); })) << '"' << c.contents << '"';
  }
}

}  // namespace
}  // namespace norax
