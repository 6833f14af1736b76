/*
 * Runs read_label_pages on label and screenline files written into a scratch directory, and checks
 * both the type maps it fills and the pages it writes. LabelRun holds one run's report, settings,
 * console streams and TypeMaps. labels() writes NXLABELS.SYN, read() runs the reader and turns a
 * RunExit into ended, exit_kind and exit_message, and lines() closes the report and returns
 * NORAX.OUT split into lines. Helpers rebuild the expected page headers and record echoes column
 * by column, so each test compares whole lines.
 */
#include "app/driver.h"
#include "input/labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "base/console.h"
#include "input/profile.h"
#include "base/report.h"
#include "base/run_exit.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::crlf_lines;
using testing::ScratchDir;

// The title is padded to 80 characters, the width of the title field, as the blanks(80) on the
// header lines without a title show.
const std::string k_title = "LABEL TEST RUN" + std::string(66, ' ');
const std::string k_contents = " \"NXLABELS.SYN\" CONTENTS:";
const std::string k_out_of_range = " ***CRITICAL*** RECORD IGNORED -- CODE OR ROW OUT OF RANGE";
const std::string k_ten_blanks(10, ' ');

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A label record laid out column by column: LABEL and a blank in 1-6, type 7-8,
// code 9-11, row 12-14, class 15-17, short name 19-26, description 28-67.
std::string label(const char* type, int code, int row, int cls, const char* short_name = "",
                  const char* description = "") {
  char text[96];
  // "LABEL " fills columns 1-6 and %-2s puts the type in 7-8. Each %3d right-aligns code, row and
  // class in three columns, and the short name and description are padded to 8 and 40. Every
  // record is therefore 67 characters long; a code of -3 prints as " -3" and still fits.
  std::snprintf(text, sizeof text, "LABEL %-2s%3d%3d%3d %-8s %-40s", type, code, row, cls, short_name, description);
  return text;
}

// Each record is echoed after ten blanks and padded to 80 columns, so an echo line is 90
// characters long; an empty record echoes as 90 blanks.
std::string echo(const std::string& record) { return k_ten_blanks + record + blanks(80 - static_cast<int>(record.size())); }

// The five page-header lines in the first style, with the date, time and title
// the fixture sets.
std::vector<std::string> page_header(int page) {
  // The page number is right-aligned in six columns after "PAGE NO.", and the form-feed line opens
  // every page.
  std::string number = std::to_string(page);
  return {" \f",
          "   MERA AUTHORITY " + blanks(8) + blanks(80) + blanks(12) + "PAGE NO." + blanks(6 - static_cast<int>(number.size())) + number,
          "       VELMAR     " + blanks(8) + k_title + blanks(12) + "DATE   " + "05MAR07",
          "      VER 5.50    " + blanks(8) + blanks(80) + blanks(12) + "TIME  " + "09:04:05",
          " "};
}

std::vector<std::string> slice(const std::vector<std::string>& lines, std::size_t first, std::size_t count) {
  // The result is empty when first is past the end and stops at the end otherwise, so a short
  // output gives a short slice that fails the comparison.
  if (first >= lines.size()) return {};
  std::size_t last = std::min(lines.size(), first + count);
  return {lines.begin() + static_cast<std::ptrdiff_t>(first), lines.begin() + static_cast<std::ptrdiff_t>(last)};
}

// The padding is right only when text is no longer than width.
std::string padded(const std::string& text, int width) { return text + blanks(width - static_cast<int>(text.size())); }

struct LabelRun {
  ScratchDir dir;
  Report report;
  RunSettings settings;
  TypeMaps maps;
  // The flag starts at 2. Reading a label file sets it to 1, and a run without one leaves it at 2.
  std::int16_t style_flag = 2;
  std::ostringstream out, err;
  std::istringstream in;
  bool ended = false;
  // exit_kind and exit_message mean something only when ended is true; a caught RunExit overwrites
  // them.
  ExitKind exit_kind = ExitKind::file_error;
  std::string exit_message;

  LabelRun() {
    report.create(dir.path());
    report.heading().style_flag = 2;
    report.heading().title = k_title;
    report.heading().date = "05MAR07 ";
    report.heading().time = "09:04:05";
  }

  // Analysis runs take the class column of each record instead of the row column.
  void analysis() {
    settings.validation = false;
    settings.analysis = true;
  }

  void labels(const std::vector<std::string>& records) {
    std::string text;
    // Each record gets a CRLF ending, the last one included.
    for (const std::string& record : records) text += record + "\r\n";
    dir.write("NXLABELS.SYN", text);
  }

  void read() {
    Console console{out, in, err};
    try {
      read_label_pages(dir.path(), settings, style_flag, report, console, maps);
    } catch (const RunExit& exit) {
      ended = true;
      exit_kind = exit.kind();
      exit_message = exit.what();
    }
  }

  std::vector<std::string> lines() {
    // The report is closed before NORAX.OUT is read back, so everything written so far is in the
    // file.
    report.close();
    return crlf_lines(dir.read("NORAX.OUT"));
  }
};

TEST(LabelsTest, ValidationSharedRowsEchoAndLists) {
  // Codes 11 and 12 share row 1 and code 21 takes row 2. The row after the highest becomes the
  // Total row, so ft_rows is 3; with no AT record, only the total column exists.
  LabelRun run;
  const std::vector<std::string> records = {label("FT", 11, 1, 0, "", "Freeway North"),
                                            label("FT", 12, 1, 0, "", "Freeway South"),
                                            label("FT", 21, 2, 0, "", "Arterial")};
  run.labels(records);
  run.read();
  ASSERT_FALSE(run.ended) << run.exit_message;

  EXPECT_EQ(1, run.style_flag);
  EXPECT_EQ(3, run.maps.ft_rows);
  EXPECT_EQ(1, run.maps.at_columns);  // no AT record: only the total column
  EXPECT_EQ(1, run.maps.ft_map[11]);
  EXPECT_EQ(1, run.maps.ft_map[12]);
  EXPECT_EQ(2, run.maps.ft_map[21]);
  EXPECT_EQ(0, run.maps.ft_map[13]);
  EXPECT_EQ("Freeway South   ", run.maps.ft_labels[1]);  // the later record labels the shared row
  EXPECT_EQ("Arterial        ", run.maps.ft_labels[2]);
  EXPECT_EQ("Total           ", run.maps.ft_labels[3]);
  EXPECT_EQ("   Total" + blanks(32), run.maps.at_labels[1]);
  EXPECT_EQ("   Total", run.maps.at_short_labels[1]);

  // Page 1 echoes every record under the contents heading. Page 2 holds the lists: selected codes,
  // ten per line in four-column fields after ten blanks.
  std::vector<std::string> expected = page_header(1);
  expected.push_back(k_contents);
  expected.push_back("");
  for (const std::string& record : records) expected.push_back(echo(record));
  for (const std::string& line : page_header(2)) expected.push_back(line);
  const std::vector<std::string> lists = {
      " FACILITY TYPES SELECTED:",
      "",
      k_ten_blanks + "  11  12  21",
      "",
      "",
      " FACILITY TYPES SKIPPED:",
      "",
      k_ten_blanks + "   1   2   3   4   5   6   7   8   9  10",
      k_ten_blanks + "  13  14  15  16  17  18  19  20  22  23",
      k_ten_blanks + "  24  25  26  27  28  29  30  31  32  33",
      k_ten_blanks + "  34  35  36  37  38  39  40  41  42  43",
      k_ten_blanks + "  44  45  46  47  48  49  50  51  52  53",
      k_ten_blanks + "  54  55  56  57  58  59  60  61  62  63",
      k_ten_blanks + "  64  65  66  67  68  69  70  71  72  73",
      k_ten_blanks + "  74  75  76  77  78  79  80  81  82  83",
      k_ten_blanks + "  84  85  86  87  88  89  90  91  92  93",
      k_ten_blanks + "  94  95  96  97  98  99",
      "",
      "",
      " AREA TYPES SELECTED:",
      "",
      k_ten_blanks,
      "",
      "",
      " AREA TYPES SKIPPED:",
      "",
  };
  for (const std::string& line : lists) expected.push_back(line);
  // No AT record selected any area type, so all codes 1 to 99 are skipped, ten per line, with the
  // last line holding 91 to 99.
  for (int first = 1; first <= 99; first += 10) {
    std::string line = k_ten_blanks;
    for (int code = first; code < first + 10 && code <= 99; ++code) {
      std::string number = std::to_string(code);
      line += blanks(4 - static_cast<int>(number.size())) + number;
    }
    expected.push_back(line);
  }
  EXPECT_EQ(expected, run.lines());
}

TEST(LabelsTest, ValidationGapsAndBlankDescriptions) {
  LabelRun run;
  run.labels({label("FT", 1, 1, 0, "", "A description longer than sixteen"), label("FT", 5, 5, 0, "FIVE", ""),
              label("AT", 3, 2, 0, "SHORT", "Suburban ring road area"), label("AT", 4, 0, 0, "", "Not selected")});
  run.read();
  ASSERT_FALSE(run.ended) << run.exit_message;

  // Rows run to the highest row named plus the Total row: row 5 gives 6 rows, and column 2 gives 3
  // columns. Rows 2 to 4, which no record names, stay blank.
  EXPECT_EQ(6, run.maps.ft_rows);
  EXPECT_EQ(3, run.maps.at_columns);
  // In validation, facility labels take the description cut to 16 characters, and area labels take
  // it padded to 40.
  EXPECT_EQ("A description lo", run.maps.ft_labels[1]);
  for (int row : {2, 3, 4, 5}) EXPECT_EQ(blanks(16), run.maps.ft_labels[static_cast<std::size_t>(row)]) << row;
  EXPECT_EQ("Total           ", run.maps.ft_labels[6]);
  EXPECT_EQ(padded("Suburban ring road area", 40), run.maps.at_labels[2]);
  EXPECT_EQ(blanks(40), run.maps.at_labels[0]);  // a column of 0 carries no label
  EXPECT_EQ(padded("   Total", 40), run.maps.at_labels[3]);
  EXPECT_EQ(blanks(8), run.maps.at_short_labels[2]);  // validation records set no short names
  EXPECT_EQ(0, run.maps.at_map[4]);
  EXPECT_EQ(5, run.maps.ft_map[5]);

  struct Case {
    int code, ft, at;
  };
  // ft_cell and at_cell return 0 for codes outside 1-99 and for codes on row or column 0. Code 3
  // is an area type on column 2, but no facility type.
  const Case k_cases[] = {{-1, 0, 0}, {0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 0, 2}, {4, 0, 0}, {5, 5, 0}, {100, 0, 0}};
  for (const Case& c : k_cases) {
    EXPECT_EQ(c.ft, ft_cell(run.maps, c.code)) << "code " << c.code;
    EXPECT_EQ(c.at, at_cell(run.maps, c.code)) << "code " << c.code;
  }
}

TEST(LabelsTest, CellsBeyondTheGridAreNotSelected) {
  TypeMaps maps;
  set_default_types(maps);  // every code on its own row or column; 10 rows, 6 columns
  struct Case {
    int code, ft, at;
  };
  // A row or column equal to ft_rows or at_columns, or beyond them, reads as 0. Code 9 keeps row 9
  // but code 10 gives 0, and area codes stop the same way at 6.
  const Case k_cases[] = {{1, 1, 1}, {5, 5, 5}, {6, 6, 0}, {9, 9, 0}, {10, 0, 0}, {99, 0, 0}};
  for (const Case& c : k_cases) {
    EXPECT_EQ(c.ft, ft_cell(maps, c.code)) << "code " << c.code;
    EXPECT_EQ(c.at, at_cell(maps, c.code)) << "code " << c.code;
  }
}

TEST(LabelsTest, AnalysisClassesShortNamesAndLists) {
  LabelRun run;
  run.analysis();
  // In analysis the class column decides, so FT 5's row 7 is ignored and class 1 taken. A code
  // without a record takes its first digit as its class, so 37 maps to 3 and 7 to 7.
  run.labels({label("FT", 23, 0, 2, "ARTERIAL", "Major arterial"), label("FT", 5, 7, 1, "", "Description only"),
              label("FT", 31, 0, 0, "NONE", "Class zero"), label("AT", 1, 0, 1, "     CBD", "Downtown")});
  run.read();
  ASSERT_FALSE(run.ended) << run.exit_message;

  EXPECT_EQ(2, run.maps.ft_class_map[23]);
  EXPECT_EQ(3, run.maps.ft_class_map[37]);  // no record: its first digit
  EXPECT_EQ(7, run.maps.ft_class_map[7]);
  EXPECT_EQ(1, run.maps.ft_class_map[5]);
  EXPECT_EQ(0, run.maps.ft_class_map[31]);
  EXPECT_EQ(0, run.maps.ft_map[23]);  // the validation maps stay clear
  EXPECT_EQ(0, run.maps.ft_map[5]);
  // Rows run to the highest class plus Total: class 2 gives 3 rows, and AT class 1 gives 2
  // columns.
  EXPECT_EQ(3, run.maps.ft_rows);
  EXPECT_EQ(2, run.maps.at_columns);
  // Labels come from short names here, so FT 5's blank short name leaves class 1 unlabelled, and
  // the AT description sets no long label.
  EXPECT_EQ(blanks(16), run.maps.ft_labels[0]);
  EXPECT_EQ(blanks(16), run.maps.ft_labels[1]);  // blank short name: no label
  EXPECT_EQ("ARTERIAL        ", run.maps.ft_labels[2]);
  EXPECT_EQ("Total           ", run.maps.ft_labels[3]);
  EXPECT_EQ("     CBD", run.maps.at_short_labels[1]);
  EXPECT_EQ("   Total", run.maps.at_short_labels[2]);
  EXPECT_EQ(padded("   Total", 40), run.maps.at_labels[2]);
  EXPECT_EQ(blanks(40), run.maps.at_labels[1]);

  // Selected in an analysis run: a class among the rows (columns) set up.
  std::vector<std::string> lines = run.lines();
  // The lists start after page 1's five header lines, the contents heading and its blank, four
  // echoes, and page 2's five header lines, which puts them at index 16.
  std::vector<std::string> lists = slice(lines, 5 + 2 + 4 + 5, 7);
  // Selected codes are those whose class is 1 or 2: codes 1, 2 and 5 by record, and 10-29 by first
  // digit, with 23 set to class 2. Code 31's class 0 and every code starting with 3 to 9 are
  // skipped.
  const std::vector<std::string> expected = {
      " FACILITY TYPES SELECTED:",
      "",
      k_ten_blanks + "   1   2   5  10  11  12  13  14  15  16",
      k_ten_blanks + "  17  18  19  20  21  22  23  24  25  26",
      k_ten_blanks + "  27  28  29",
      "",
      "",
  };
  EXPECT_EQ(expected, lists);
  auto at_selected = std::find(lines.begin(), lines.end(), " AREA TYPES SELECTED:");
  ASSERT_NE(lines.end(), at_selected);
  // Only area class 1 is set up, taking code 1 by its record and 10 to 19 by their first digit.
  EXPECT_EQ(k_ten_blanks + "   1  10  11  12  13  14  15  16  17  18", *(at_selected + 2));
  EXPECT_EQ(k_ten_blanks + "  19", *(at_selected + 3));
}

TEST(LabelsTest, ClassLimitsAreReportedAndEndTheRunAfterTheLists) {
  LabelRun run;
  run.analysis();
  // Class 10 exceeds the facility limit of 9, and class 12 exceeds the area limit of 11. The good
  // record after them shows that reading goes on.
  const std::string ft = label("FT", 31, 4, 10, "BIGROAD", "Facility class too high");
  const std::string at = label("AT", 7, 0, 12, "FAR", "Area class too high");
  const std::string good = label("FT", 1, 0, 1, "FREEWAY", "Freeway");
  run.labels({ft, at, good});
  run.read();

  ASSERT_TRUE(run.ended);
  EXPECT_EQ(ExitKind::abnormal_completion, run.exit_kind);
  EXPECT_EQ("NORAX Abnormal Completion", run.exit_message);
  // Nothing reaches the console: the limit messages go only to the report, and the run ends only
  // after the lists are written.
  EXPECT_EQ("", run.out.str());

  std::vector<std::string> lines = run.lines();
  const std::vector<std::string> expected = {
      echo(ft),
      " ***CRITICAL*** FACILITY TYPE = 10 EXCEEDS THE PROGRAM LIMIT OF  9 IN THE FOLLOWING \"NXLABELS.SYN\" RECORD",
      " LABEL FT 31  4 10 BIGROAD  " + padded("Facility class too high", 40),
      echo(at),
      " ***CRITICAL*** AREA TYPE = 12 EXCEEDS THE PROGRAM LIMIT OF 11 IN THE FOLLOWING \"NXLABELS.SYN\" RECORD",
      " LABEL AT  7  0 12 FAR      " + padded("Area class too high", 40),
      echo(good),
  };
  // Each offending echo is followed by the limit message, which gives the limit in two columns ("
  // 9"), and then the record again.
  EXPECT_EQ(expected, slice(lines, 7, expected.size()));
  // The message's second line is the record moved one column right.
  EXPECT_EQ(" " + ft.substr(0, 67), lines[9]);
  EXPECT_EQ(3, run.maps.ft_class_map[31]);  // the offending records set nothing
  EXPECT_EQ(7, run.maps.at_class_map[7]);
  // Page 2 starts after the seven heading lines and the seven lines of echoes and messages.
  EXPECT_EQ(page_header(2), slice(lines, 14, 5));
  // No area class was set up: every AT code is skipped, in ten lines.
  EXPECT_EQ(" AREA TYPES SKIPPED:", lines[lines.size() - 12]);
}

TEST(LabelsTest, ClassesAtTheLimitsAreAccepted) {
  LabelRun run;
  run.analysis();
  const std::string ft = label("FT", 2, 0, 9, "TOLL", "Toll road");
  const std::string at = label("AT", 8, 0, 11, "OUTER", "Outer ring");
  run.labels({ft, at});
  run.read();
  ASSERT_FALSE(run.ended) << run.exit_message;

  // Classes 9 and 11 equal the limits and are kept, giving 10 rows and 12 columns once the Total
  // row and column are added.
  EXPECT_EQ(9, run.maps.ft_class_map[2]);
  EXPECT_EQ(11, run.maps.at_class_map[8]);
  EXPECT_EQ(10, run.maps.ft_rows);
  EXPECT_EQ(12, run.maps.at_columns);
  EXPECT_EQ("TOLL            ", run.maps.ft_labels[9]);
  EXPECT_EQ("OUTER   ", run.maps.at_short_labels[11]);
  EXPECT_EQ("   Total", run.maps.at_short_labels[12]);
  std::vector<std::string> lines = run.lines();
  EXPECT_EQ((std::vector<std::string>{echo(ft), echo(at)}), slice(lines, 7, 2));  // no limit message
  EXPECT_EQ(page_header(2), slice(lines, 9, 5));
}

TEST(LabelsTest, RecordsOutsideTheTablesAreIgnoredAndEndTheRun) {
  struct Case {
    bool analysis;
    std::string record;
  };
  // Codes must lie in 1-99 in both modes. Validation refuses a row of 99 or -1, and analysis
  // refuses a negative class. Each bad record is echoed with the out-of-range line, the next
  // record is still read, and the run ends abnormally after the lists.
  const Case k_cases[] = {
      {false, label("FT", 0, 1, 0)},  {false, label("FT", 100, 1, 0)}, {false, label("AT", -3, 1, 0)},
      {false, label("FT", 7, 99, 0)}, {false, label("AT", 7, -1, 0)},  {true, label("FT", 0, 0, 1)},
      {true, label("AT", 100, 0, 1)}, {true, label("FT", 7, 0, -1)},   {true, label("AT", 7, 0, -2)},
  };
  for (const Case& c : k_cases) {
    LabelRun run;
    if (c.analysis) run.analysis();
    const std::string good = label("FT", 2, 2, 2, "GOOD", "Good record");
    run.labels({c.record, good});
    run.read();

    ASSERT_TRUE(run.ended) << c.record;
    EXPECT_EQ(ExitKind::abnormal_completion, run.exit_kind) << c.record;
    EXPECT_EQ("NORAX Abnormal Completion", run.exit_message) << c.record;
    std::vector<std::string> lines = run.lines();
    const std::vector<std::string> expected = {echo(c.record), k_out_of_range, echo(good)};
    EXPECT_EQ(expected, slice(lines, 7, 3)) << c.record;
    EXPECT_EQ(page_header(2), slice(lines, 10, 5)) << c.record;
    // Code 7 appears only in the refused records, so its maps must keep their defaults: no
    // validation row or column, and class 7 from its first digit.
    EXPECT_EQ(0, run.maps.ft_map[7]) << c.record;
    EXPECT_EQ(0, run.maps.at_map[7]) << c.record;
    EXPECT_EQ(7, run.maps.ft_class_map[7]) << c.record;
    EXPECT_EQ(7, run.maps.at_class_map[7]) << c.record;
  }
}

TEST(LabelsTest, RecordWithoutTypeEndsTheRunAtOnce) {
  // A type other than FT or AT, an empty line and a line of blanks each stop reading at that
  // record. The console gets one message, and the report holds only page 1's seven heading lines,
  // the first echo and the bad record's echo.
  for (const std::string& record : {label("XX", 1, 1, 1), std::string(), std::string("   ")}) {
    LabelRun run;
    run.labels({label("FT", 1, 1, 0), record, label("FT", 2, 2, 0)});
    run.read();

    ASSERT_TRUE(run.ended) << '"' << record << '"';
    EXPECT_EQ(ExitKind::abnormal_completion, run.exit_kind);
    EXPECT_EQ("NORAX Abnormal Completion", run.exit_message);
    EXPECT_EQ(" ***CRITICAL*** NO \"FT\" OR \"AT\" ON NXLABELS.SYN FILE\n", run.out.str());
    std::vector<std::string> lines = run.lines();
    ASSERT_EQ(9u, lines.size()) << '"' << record << '"';  // no lists
    EXPECT_EQ(echo(record), lines[8]);
  }
}

TEST(LabelsTest, UnreadableNumberIsAFileError) {
  LabelRun run;
  // The record ends at column 17, so the row field in columns 12-14 reads " 1x", and the error
  // quotes it with its blank.
  run.labels({label("FT", 1, 1, 0), "LABEL FT  2 1x  0"});
  run.read();

  ASSERT_TRUE(run.ended);
  EXPECT_EQ(ExitKind::file_error, run.exit_kind);
  EXPECT_EQ("NXLABELS.SYN: line 2: columns 12-14: invalid whole number: \" 1x\"", run.exit_message);
}

TEST(LabelsTest, EndOfFileMark) {
  LabelRun run;
  const std::string first = label("FT", 1, 1, 0, "", "Freeway");
  const std::string second = label("FT", 2, 2, 0, "", "Arterial");
  const std::string third = label("AT", 3, 1, 0, "", "Downtown");
  // A mark before a record is shifted out, a second mark too; a line holding
  // only the mark ends the file quietly.
  run.dir.write("NXLABELS.SYN", first + "\r\n\x1a" + second + "\r\n\x1a\x1a" + third + "\r\n\x1a");
  run.read();
  ASSERT_FALSE(run.ended) << run.exit_message;

  EXPECT_EQ(3, run.maps.ft_rows);
  EXPECT_EQ(2, run.maps.at_columns);
  EXPECT_EQ(2, run.maps.ft_map[2]);
  EXPECT_EQ(1, run.maps.at_map[3]);
  std::vector<std::string> lines = run.lines();
  const std::vector<std::string> expected = {echo(first), echo(second), echo(third)};
  EXPECT_EQ(expected, slice(lines, 7, 3));
  EXPECT_EQ(page_header(2), slice(lines, 10, 5));
}

TEST(LabelsTest, EchoRepeatsHeaderAndContentsHeadingOnEachPage) {
  LabelRun run;
  std::vector<std::string> records;
  // All 60 records put codes 1 to 60 on row 1, enough to run past one page.
  for (int code = 1; code <= 60; ++code) records.push_back(label("FT", code, 1, 0));
  run.labels(records);
  run.read();
  ASSERT_FALSE(run.ended) << run.exit_message;

  std::vector<std::string> lines = run.lines();
  // The forced header counts one line; records 1-49 fill the page to 50 lines.
  std::vector<std::string> expected = page_header(1);
  expected.push_back(k_contents);
  expected.push_back("");
  for (int i = 0; i < 49; ++i) expected.push_back(echo(records[static_cast<std::size_t>(i)]));
  for (const std::string& line : page_header(2)) expected.push_back(line);
  expected.push_back(k_contents);
  expected.push_back("");
  // Page 2 repeats the header and the contents heading before records 50 to 60, and the lists
  // begin on page 3.
  for (int i = 49; i < 60; ++i) expected.push_back(echo(records[static_cast<std::size_t>(i)]));
  for (const std::string& line : page_header(3)) expected.push_back(line);
  expected.push_back(" FACILITY TYPES SELECTED:");
  EXPECT_EQ(expected, slice(lines, 0, expected.size()));
}

TEST(LabelsTest, NoLabelFileGivesTheDefaultGridAndWritesNothing) {
  LabelRun run;
  run.read();
  ASSERT_FALSE(run.ended) << run.exit_message;

  // Without NXLABELS.SYN the style flag stays 2 and the default grid of 10 facility rows and 6
  // area columns is used. Codes past the named rows carry their own number as label, and NORAX.OUT
  // stays empty.
  EXPECT_EQ(2, run.style_flag);
  EXPECT_EQ(10, run.maps.ft_rows);
  EXPECT_EQ(6, run.maps.at_columns);
  EXPECT_EQ("Freeway         ", run.maps.ft_labels[1]);
  EXPECT_EQ("Undivid.Arterial", run.maps.ft_labels[3]);
  EXPECT_EQ("TOLL Facilities ", run.maps.ft_labels[9]);
  EXPECT_EQ("Total           ", run.maps.ft_labels[10]);
  EXPECT_EQ("11              ", run.maps.ft_labels[11]);
  EXPECT_EQ("Not Used        ", run.maps.ft_labels[7]);
  EXPECT_EQ(padded("Outlying Business District", 40), run.maps.at_labels[4]);
  EXPECT_EQ(padded("   Total", 40), run.maps.at_labels[6]);
  EXPECT_EQ(padded("99", 40), run.maps.at_labels[99]);
  EXPECT_EQ(" Out CBD", run.maps.at_short_labels[4]);
  EXPECT_EQ("   Total", run.maps.at_short_labels[6]);
  EXPECT_EQ(37, run.maps.ft_map[37]);
  EXPECT_EQ(3, run.maps.ft_class_map[37]);
  EXPECT_TRUE(run.lines().empty());
}

TEST(LabelsTest, ScreenlineNames) {
  LabelRun run;
  // Columns 1-2 hold the number, and the name follows from column 4, padded to 40. Zero, negative
  // and blank lines are skipped, and the last line needs no line ending.
  run.dir.write("NXSCREEN.SYN",
                " 1 River crossing\r\n"
                "07 Railway line east of the centre and the long name cut here\r\n"
                "00 Number zero is ignored\r\n"
                "\r\n"
                "-1 Negative is ignored\r\n"
                " 7 Railway line\r\n"
                "99 Last");
  run.read();
  ASSERT_FALSE(run.ended) << run.exit_message;

  EXPECT_EQ(padded("River crossing", 40), run.maps.screenline_names[1]);
  EXPECT_EQ(padded("Railway line", 40), run.maps.screenline_names[7]);  // the later record wins
  EXPECT_EQ(padded("Last", 40), run.maps.screenline_names[99]);
  EXPECT_EQ(blanks(40), run.maps.screenline_names[0]);
  // Numbers that no record names keep 40 blanks.
  EXPECT_EQ(blanks(40), run.maps.screenline_names[2]);
}

TEST(LabelsTest, ScreenlineNumberThatCannotBeRead) {
  LabelRun run;
  run.dir.write("NXSCREEN.SYN", " 1 River\r\nx1 Bad\r\n");
  run.read();

  ASSERT_TRUE(run.ended);
  EXPECT_EQ(ExitKind::file_error, run.exit_kind);
  // The error names columns 1-2 and quotes the field as it was read.
  EXPECT_EQ("NXSCREEN.SYN: line 2: columns 1-2: invalid whole number: \"x1\"", run.exit_message);
}

}  // namespace
}  // namespace norax
