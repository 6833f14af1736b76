/*
 * Tests the DBF header listing and the interactive opener for DBF files. The listing tests build a
 * DbfHeader in memory and write it through list_dbf_header into a Report in a scratch directory.
 * They then read NORAX.OUT back as CRLF-split lines and compare each character, including fixed
 * column positions. The opener tests place LINKS.DBF in a scratch directory and drive
 * open_dbf_file with a Console bound to string streams. They check the prompts written, the name
 * left in the caller's 80-column buffer, and the RunExit kind and message thrown when the user
 * declines, input ends, or the name is a directory.
 */
#include "report/dbf_listing.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/run_exit.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::crlf_lines;
using testing::ScratchDir;

// Pads the name with NULs to 11 bytes, the size of a descriptor's name field, so the listing
// prints the NULs; for example "DIST" gets 7 of them.
DbfColumn column(std::string name, char type, int width, int decimals) {
  name.resize(11, '\0');
  return {name, type, width, decimals};
}

// The report lines a listing writes; the page-header counters must stay as they were.
std::vector<std::string> listing_lines(const DbfHeader& header) {
  ScratchDir dir;
  Report report;
  report.create(dir.path());
  list_dbf_header(header, report);
  EXPECT_EQ(0, report.state().page_number);
  EXPECT_EQ(0, report.state().line_count);
  // The report is closed before the file is read, so every written line is in NORAX.OUT.
  report.close();
  return crlf_lines(dir.read("NORAX.OUT"));
}

TEST(DbfListingTest, ListsHeaderValuesAndOneLinePerColumn) {
  DbfHeader header;
  header.version = 2;
  header.year = 100;
  header.month = 3;
  header.day = 5;
  header.record_count = 1234;
  header.header_length = 417;
  header.record_length = 86;
  header.columns.push_back(column("ANODE", 'N', 6, 0));
  header.columns.push_back(column("DIST", 'N', 8, 2));
  header.columns.push_back(column("STREETNAME", 'C', 120, 0));
  // Columns 4 to 12 get names COL4 to COL12, so the loop below can check one- and two-digit field
  // numbers.
  for (int k = 4; k <= 12; ++k) header.columns.push_back(column("COL" + std::to_string(k), 'N', 5, 0));

  const std::vector<std::string> lines = listing_lines(header);
  // The listing has five header lines, then one line for each of the 12 columns.
  ASSERT_EQ(5u + 12u, lines.size());
  // The first line begins with a form feed, so the listing opens a new page.
  EXPECT_EQ("\f Version > dBASEIII", lines[0]);
  EXPECT_EQ(" File Creation Date > 2000/ 3/ 5", lines[1]);
  EXPECT_EQ(" Number of Data Records =    1234", lines[2]);
  EXPECT_EQ(" Number of Bytes in Header Record =  417", lines[3]);
  EXPECT_EQ(" Number of Bytes in Data Record =   86", lines[4]);
  EXPECT_EQ(std::string(" FIELD NO. =  1 -- NAME >ANODE") + std::string(6, '\0') +
                " -- TYPE >N -- LENGTH =  6 -- DECIMALS =  0",
            lines[5]);
  EXPECT_EQ(std::string(" FIELD NO. =  2 -- NAME >DIST") + std::string(7, '\0') +
                " -- TYPE >N -- LENGTH =  8 -- DECIMALS =  2",
            lines[6]);
  // STREETNAME leaves one NUL in the 11-byte name, and a width of 120 fills the three-character
  // length field with no leading blank.
  EXPECT_EQ(std::string(" FIELD NO. =  3 -- NAME >STREETNAME") + std::string(1, '\0') +
                " -- TYPE >C -- LENGTH =120 -- DECIMALS =  0",
            lines[7]);
  // The ANODE line by its columns (1-based 13-15, 26-36, 47, 60-62, 77-79).
  EXPECT_EQ("  1", lines[5].substr(12, 3));
  EXPECT_EQ(std::string("ANODE") + std::string(6, '\0'), lines[5].substr(25, 11));
  EXPECT_EQ('N', lines[5][46]);
  EXPECT_EQ("  6", lines[5].substr(59, 3));
  EXPECT_EQ("  0", lines[5].substr(76, 3));
  // The decimals field ends the line at column 79.
  EXPECT_EQ(79u, lines[5].size());
  // Columns numbered in descriptor order up to 12.
  for (int k = 4; k <= 12; ++k) {
    // Field numbers are right-aligned in three characters: "  4" but " 10".
    const std::string number = (k < 10 ? "  " : " ") + std::to_string(k);
    EXPECT_EQ(number, lines[4 + k].substr(12, 3)) << k;
    // Only the visible name is compared (4 characters for COL4 to COL9, 5 for COL10 to COL12), not
    // the NUL padding after it.
    EXPECT_EQ("COL" + std::to_string(k), lines[4 + k].substr(25, k < 10 ? 4 : 5)) << k;
  }
}

TEST(DbfListingTest, VersionNamesAndYears) {
  struct Case {
    std::uint8_t version, year, month, day;
    const char* version_line;
    const char* date_line;
  };
  // Years below 100 print as stored, and 100 and above print with 1900 added (100 gives 2000, 255
  // gives 2155). Versions 1 to 3 map to names padded to the same width, and any other code prints
  // blanks. Month and day fill two places, with zero shown as " 0".
  const Case k_cases[] = {
      {1, 98, 1, 1, "\f Version > dBASEII ", " File Creation Date >   98/ 1/ 1"},
      {2, 99, 12, 31, "\f Version > dBASEIII", " File Creation Date >   99/12/31"},
      {3, 100, 3, 5, "\f Version > dBASEIV ", " File Creation Date > 2000/ 3/ 5"},
      {3, 102, 10, 9, "\f Version > dBASEIV ", " File Creation Date > 2002/10/ 9"},
      {0x83, 255, 0, 0, "\f Version >         ", " File Creation Date > 2155/ 0/ 0"},
      {0, 0, 0, 0, "\f Version >         ", " File Creation Date >    0/ 0/ 0"},
  };
  for (const Case& c : k_cases) {
    DbfHeader header;
    header.version = c.version;
    header.year = c.year;
    header.month = c.month;
    header.day = c.day;
    const std::vector<std::string> lines = listing_lines(header);
    // A header without columns yields only the five header lines.
    ASSERT_EQ(5u, lines.size()) << int(c.version);
    EXPECT_EQ(c.version_line, lines[0]) << int(c.version);
    EXPECT_EQ(c.date_line, lines[1]) << int(c.year);
  }
}

// Resizes to the width, padding with blanks or cutting the text, to imitate a fixed 80-column name
// buffer.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Console output is compared as a plain concatenation of these prompts, so neither prompt carries
// a line end.
constexpr const char* k_respecify = " Input file does not exist -- Respecify? (Y/N)>";
constexpr const char* k_enter_name = " Enter the \"DBF\" file name>";

class OpenDbfFileTest : public ::testing::Test {
 protected:
  // Each test starts with LINKS.DBF holding 9 known bytes, which the tests read back to prove the
  // right file was opened.
  OpenDbfFileTest() { dir.write("LINKS.DBF", "dbf bytes"); }

  ScratchDir dir;
  std::ostringstream out, err;
};

TEST_F(OpenDbfFileTest, ExistingFileOpensWithoutConsoleOutput) {
  // NUL bytes count as blanks, and trailing blanks are not part of the name.
  const std::string names[] = {padded("LINKS.DBF", 80), padded(std::string("LINKS.DBF") + '\0' + '\0', 80)};
  for (const std::string& name : names) {
    std::istringstream in;
    Console console{out, in, err};
    std::string file_name = name;
    DbfFile file = open_dbf_file(dir.path(), file_name, console);
    EXPECT_EQ("LINKS.DBF", file.name);
    // The NUL-padded input also comes back blank-padded, so the opener rewrites the caller's
    // buffer even when the file exists.
    EXPECT_EQ(padded("LINKS.DBF", 80), file_name);
    std::string contents(9, ' ');
    file.stream.read(contents.data(), 9);
    EXPECT_EQ("dbf bytes", contents);
    // An existing file opens without any prompt.
    EXPECT_EQ("", out.str());
  }
}

TEST_F(OpenDbfFileTest, PromptsUntilAnExistingNameIsTyped) {
  const std::string both = std::string(k_respecify) + k_enter_name;
  struct Case {
    const char* input;
    std::string console;
  };
  // Any answer other than one starting with N, including "x" and an empty line, leads to a new
  // name prompt.
  const Case k_cases[] = {
      {"y\nLINKS.DBF\n", both},
      {"Y\nLINKS.DBF\n", both},
      {"x\nLINKS.DBF\n", both},
      {"\nLINKS.DBF\n", both},
      // An empty name never exists; a CR before the line end is not part of the name.
      {"yes\nOTHER.DBF\nY\n\n \nLINKS.DBF\r\n", both + both + both},
  };
  // Tracing the last case: "yes" leads to OTHER.DBF, which is missing; "Y" leads to an empty name,
  // which is missing. The " " line is read as an answer, not a name, and then LINKS.DBF is found
  // after its CR is dropped. That gives three prompt pairs.
  for (const Case& c : k_cases) {
    std::ostringstream console_out;
    std::istringstream in(c.input);
    Console console{console_out, in, err};
    std::string file_name = padded("MISSING.DBF", 80);
    DbfFile file = open_dbf_file(dir.path(), file_name, console);
    EXPECT_EQ(c.console, console_out.str()) << c.input;
    // On success the typed name is stored back in the caller's buffer, padded to 80.
    EXPECT_EQ(padded("LINKS.DBF", 80), file_name) << c.input;
    EXPECT_EQ("LINKS.DBF", file.name) << c.input;
    EXPECT_TRUE(file.stream.is_open()) << c.input;
  }
}

TEST_F(OpenDbfFileTest, DecliningOrEndOfInputEndsTheRun) {
  const std::string both = std::string(k_respecify) + k_enter_name;
  struct Case {
    const char* input;
    ExitKind kind;
    const char* message;
    std::string console;
  };
  // "N" and "no" end the run as abnormal_completion. Running out of input ends it as file_error,
  // whose message names the first name given and says whether an answer or a name was awaited.
  const Case k_cases[] = {
      {"N\n", ExitKind::abnormal_completion, "VEVARO Abnormal Completion", k_respecify},
      {"no\n", ExitKind::abnormal_completion, "VEVARO Abnormal Completion", k_respecify},
      {"y\nOTHER.DBF\nn\n", ExitKind::abnormal_completion, "VEVARO Abnormal Completion", both + k_respecify},
      {"", ExitKind::file_error, "MISSING.DBF: file not found, and the console input ended; expected an answer Y or N", k_respecify},
      {"y\n", ExitKind::file_error, "MISSING.DBF: file not found, and the console input ended; expected a file name", both},
  };
  for (const Case& c : k_cases) {
    std::ostringstream console_out;
    std::istringstream in(c.input);
    Console console{console_out, in, err};
    std::string file_name = padded("MISSING.DBF", 80);
    try {
      open_dbf_file(dir.path(), file_name, console);
      // Reaching this line means open_dbf_file returned instead of throwing.
      ADD_FAILURE() << "no way out for " << c.input;
    } catch (const RunExit& exit) {
      EXPECT_EQ(c.kind, exit.kind()) << c.input;
      EXPECT_STREQ(c.message, exit.what()) << c.input;
    }
    EXPECT_EQ(c.console, console_out.str()) << c.input;
  }
}

TEST_F(OpenDbfFileTest, NameThatCannotBeReadIsAFileError) {
  // A directory with the file's name exists, so the opener fails without prompting and names the
  // kind of entry found.
  std::filesystem::create_directory(dir.path() / "FOLDER.DBF");
  std::istringstream in;
  Console console{out, in, err};
  std::string file_name = padded("FOLDER.DBF", 80);
  try {
    open_dbf_file(dir.path(), file_name, console);
    ADD_FAILURE() << "a folder was opened";
  } catch (const RunExit& exit) {
    EXPECT_EQ(ExitKind::file_error, exit.kind());
    EXPECT_STREQ("FOLDER.DBF: not a regular file (a directory)", exit.what());
  }
  EXPECT_EQ("", out.str());
}

}  // namespace
}  // namespace norax
