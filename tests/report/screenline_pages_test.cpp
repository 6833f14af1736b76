/*
 * Checks the screenline summary page written by write_screenline_summary. It covers member links
 * with their warning texts, each TOTALS line, the single links and totals of screenline 99, and
 * page breaks after 50 counted lines. Expected lines are built column by column with page_header,
 * titles, link and totals, then compared with the report file read back from a scratch directory.
 * SummaryRun owns the report, the optional SCRNLINE.ASC export and the tables, and closes both
 * files before they are read. Validation runs print count texts, and analysis runs print capacity
 * texts.
 */
#include "report/screenline_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/screenlines.h"
#include "input/labels.h"
#include "base/text_output.h"
#include "base/report.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::crlf_lines;
using testing::ScratchDir;

using Lines = std::vector<std::string>;

// blanks makes n spaces; right right-justifies text in width columns and padded left-justifies it.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string right(const std::string& text, int width) { return blanks(width - static_cast<int>(text.size())) + text; }
std::string padded(const std::string& text, int width) { return text + blanks(width - static_cast<int>(text.size())); }

// The title is 80 wide and screenline names 40, the widths the expected line lengths below are
// built from.
const std::string k_title = padded("SCREENLINE TEST", 80);
const std::string k_north = padded("NORTH RIVER", 40);
const std::string k_cordon = padded("CBD CORDON", 40);

// The five header lines are " \f", then three lines whose right end carries the page number, the
// title with the date, and the time, then a line holding one blank.
Lines page_header(int page) {
  return {" \f",
          "   MERA AUTHORITY " + blanks(8) + blanks(80) + blanks(12) + "PAGE NO." + right(std::to_string(page), 6),
          "       VELMAR     " + blanks(8) + k_title + blanks(12) + "DATE   " + "05MAR07",
          "      VER 5.50    " + blanks(8) + blanks(80) + blanks(12) + "TIME  " + "09:04:05",
          " "};
}

// analysis changes only the reference-column heading, from COUNT to CAPACITY.
Lines titles(bool analysis) {
  const std::string second =
      analysis ? "   NUMBER   ANODE BNODE    VOLUME   CAPACITY CAPACITY RATIO     T  T"
               : "   NUMBER   ANODE BNODE    VOLUME      COUNT    COUNT RATIO     T  T";
  return {" NORAX -- YEAR/ALT (95A) -- SCREENLINE SUMMARIES", "",
          " SCREENLINE                 TOTAL      TOTAL    VOLUME OVER     F  A", second, ""};
}

// Columns 1-68 of a link line, the numbers given as their printed text.
std::string link(const std::string& number, int a, int b, const std::string& volume, const std::string& reference,
                 const std::string& ratio, int ft = 3, int at = 4) {
  // The widths 5+2+5+5+1+5+11+11+5+6+7+2+1+2 add up to 68, so every link line is 68 characters
  // before any warning text.
  return blanks(5) + number + blanks(5) + right(std::to_string(a), 5) + " " + right(std::to_string(b), 5) +
         right(volume, 11) + right(reference, 11) + blanks(5) + right(ratio, 6) + blanks(7) +
         right(std::to_string(ft), 2) + " " + right(std::to_string(at), 2);
}

// A totals line with its empty line before and two after; `tail` is the gap
// and the screenline name.
Lines totals(const std::string& number, const std::string& volume, const std::string& reference,
             const std::string& ratio, const std::string& tail) {
  // The totals line is 56 characters before tail. With four blanks plus a 40-wide name it reaches
  // 100, and with one blank plus the name 97, the sizes checked below.
  return {"",
          blanks(5) + number + blanks(8) + "TOTALS" + blanks(2) + right(volume, 11) + right(reference, 11) +
              blanks(5) + right(ratio, 6) + tail,
          "", ""};
}

void append(Lines& to, const Lines& from) { to.insert(to.end(), from.begin(), from.end()); }

// ratio is only set when reference is nonzero; otherwise it keeps its default, which prints as
// 0.00 below.
ScreenlineMember member(int a, int b, float volume, float reference, bool no_reference = false) {
  ScreenlineMember m;
  m.a_node = a;
  m.b_node = b;
  m.ft = 3;
  m.at = 4;
  m.volume = volume;
  m.reference = reference;
  m.no_reference = no_reference;
  if (reference != 0.0f) m.ratio = volume / reference;
  return m;
}

// Like member: ratio is only set for a nonzero count.
Screenline99Entry single(int a, int b, float volume, float count) {
  Screenline99Entry e;
  e.a_node = a;
  e.b_node = b;
  e.ft = 3;
  e.at = 4;
  e.volume = volume;
  e.count = count;
  if (count != 0.0f) e.ratio = volume / count;
  return e;
}

// Totals are set by hand and need not match the member sums. Screenline 5 below totals 400 while
// its members carry 1100.
void set_totals(ScreenlineTables& tables, std::size_t s, float volume, float reference) {
  tables.sl_vol[s] = volume;
  tables.sl_ref[s] = reference;
  if (reference != 0.0f) tables.sl_ratio[s] = volume / reference;
}

struct SummaryRun {
  ScratchDir dir;
  Report report;
  TypeMaps types;
  ScreenlineTables tables;
  TextOutput export_file;

  SummaryRun() {
    report.create(dir.path());
    report.heading().title = k_title;
    report.heading().date = "05MAR07 ";
    report.heading().time = "09:04:05";
    types.screenline_names[5] = k_north;
    types.screenline_names[99] = k_cordon;
    tables.clear();
  }

  void write(bool analysis, bool ascii = true) {
    // The export file is created only for ascii runs. Otherwise a null pointer is passed, and the
    // third test checks that no file appears.
    if (ascii) export_file.create(dir.path() / "SCRNLINE.ASC", "SCRNLINE.ASC");
    write_screenline_summary(report, "95A", types, tables, analysis, ascii ? &export_file : nullptr);
    if (ascii) {
      // write_screenline_summary leaves the export file open; both files are closed here, before
      // either is read back.
      EXPECT_TRUE(export_file.is_open());
    }
    export_file.close();
    report.close();
  }
  Lines report_lines() const { return crlf_lines(dir.read("NORAX.OUT")); }
  Lines export_lines() const { return crlf_lines(dir.read("SCRNLINE.ASC")); }
};

// Screenline 5 with a plain member, a member whose other direction had no
// reference value, and a member without any; screenline 7 keeps members but
// carries nothing, so it is left out.
void fill_screenline_5_and_7(ScreenlineTables& tables) {
  // The second and third members have no_reference set. The third also has reference 0, which
  // selects the no-count text instead of the one-direction warning.
  tables.members[5] = {member(10, 20, 250.0f, 200.0f), member(30, 40, 500.0f, 200.0f, true),
                       member(50, 60, 350.0f, 0.0f, true)};
  set_totals(tables, 5, 400.0f, 400.0f);
  // Screenline 7 gets a member but no totals.
  tables.members[7] = {member(70, 80, 0.0f, 0.0f)};
}

TEST(ScreenlineSummaryTest, ValidationPageListsMembersTotalsAndScreenline99) {
  SummaryRun run;
  fill_screenline_5_and_7(run.tables);
  run.tables.list99 = {single(100, 200, 1200.0f, 1000.0f), single(300, 400, 50.0f, 0.0f)};
  set_totals(run.tables, 99, 1250.0f, 1000.0f);
  run.write(false);

  Lines expected = page_header(1);
  append(expected, titles(false));
  // A plain member gets 47 trailing blanks, as wide as the one-direction warning with its leading
  // gap. The screenline 99 links below get no trailing blanks, and their no-count text starts one
  // column further right.
  append(expected, {
                       link(" 5", 10, 20, "250.", "200.", "1.25") + blanks(47),
                       link(" 5", 30, 40, "500.", "200.", "2.50") + " " +
                           " ***CRITICAL*** MISSING COUNT IN ONE DIRECTION",
                       link(" 5", 50, 60, "350.", "0.", "0.00") + blanks(4) +
                           "********** THIS LINK HAS NO COUNT **********",
                   });
  append(expected, totals(" 5", "400.", "400.", "1.00", blanks(4) + k_north));
  append(expected, {link("99", 100, 200, "1200.", "1000.", "1.20"),
                    link("99", 300, 400, "50.", "0.", "0.00") + blanks(5) +
                        "********** THIS LINK HAS NO COUNT **********"});
  // Screenline 99's totals line puts its name after one blank rather than four.
  append(expected, totals("99", "1250.", "1000.", "1.25", " " + k_cordon));
  const Lines lines = run.report_lines();
  EXPECT_EQ(lines, expected);
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[10].size(), 115u);  // blanks as wide as the warning text
  EXPECT_EQ(lines[11].size(), 115u);  // warning text in 70-115
  EXPECT_EQ(lines[12].size(), 116u);  // no-count text in 73-116
  EXPECT_EQ(lines[14].size(), 100u);  // name in 61-100
  EXPECT_EQ(lines[17].size(), 68u);
  EXPECT_EQ(lines[18].size(), 117u);
  EXPECT_EQ(lines[20].size(), 97u);  // name in 58-97

  // The export has one line per written screenline: the number 3 wide, the totals 11 wide, the
  // ratio 7 wide, four blanks, then the name.
  EXPECT_EQ(run.export_lines(), (Lines{
                                    "  5       400.       400.   1.00    " + k_north,
                                    " 99      1250.      1000.   1.25    " + k_cordon,
                                }));
}

TEST(ScreenlineSummaryTest, AnalysisPageUsesCapacityTextsAndAlwaysWritesScreenline99) {
  SummaryRun run;
  fill_screenline_5_and_7(run.tables);
  run.tables.list99 = {single(100, 200, 1200.0f, 1000.0f)};  // never printed in an analysis run
  run.write(true);

  Lines expected = page_header(1);
  append(expected, titles(true));
  append(expected, {
                       link(" 5", 10, 20, "250.", "200.", "1.25") + blanks(50),
                       link(" 5", 30, 40, "500.", "200.", "2.50") + " " +
                           " ***CRITICAL*** MISSING CAPACITY IN ONE DIRECTION",
                       link(" 5", 50, 60, "350.", "0.", "0.00") + blanks(4) +
                           "********** THIS LINK HAS NO CAPACITY **********",
                   });
  append(expected, totals(" 5", "400.", "400.", "1.00", blanks(4) + k_north));
  // Screenline 99's totals line is written although its totals were never set, so it prints zeros.
  append(expected, totals("99", "0.", "0.", "0.00", " " + k_cordon));
  EXPECT_EQ(run.report_lines(), expected);
  EXPECT_EQ(run.export_lines(), (Lines{
                                    "  5       400.       400.   1.00    " + k_north,
                                    " 99         0.         0.   0.00    " + k_cordon,
                                }));
}

TEST(ScreenlineSummaryTest, ValidationWithoutScreenline99WritesNothingForIt) {
  for (bool ascii : {true, false}) {
    SummaryRun run;
    run.tables.members[12] = {member(10, 20, 90.0f, 100.0f)};
    set_totals(run.tables, 12, 90.0f, 100.0f);
    // A screenline 99 link of zeros together with zero totals leaves screenline 99 off the
    // validation page entirely.
    run.tables.list99 = {single(100, 200, 0.0f, 0.0f)};
    run.write(false, ascii);

    Lines expected = page_header(1);
    append(expected, titles(false));
    expected.push_back(link("12", 10, 20, "90.", "100.", "0.90") + blanks(47));
    // Screenline 12 has no name set, so its name field prints as 40 blanks.
    append(expected, totals("12", "90.", "100.", "0.90", blanks(4) + blanks(40)));
    EXPECT_EQ(run.report_lines(), expected) << ascii;
    if (ascii) {
      EXPECT_EQ(run.export_lines(), (Lines{" 12        90.       100.   0.90    " + blanks(40)}));
    } else {
      // Without ascii, no export file appears in the directory.
      EXPECT_FALSE(run.dir.exists("SCRNLINE.ASC"));
    }
  }
}

TEST(ScreenlineSummaryTest, PageBreaksRepeatTitleAndHeading) {
  SummaryRun run;
  // After the forced page the count is 1. Screenline 1 counts 45 + 4 lines and
  // just fits (50); screenline 2 counts 1 + 4 and starts page 2 (count 5).
  // The single links of screenline 99 count one line each: the 45th brings the
  // count to 50, the 46th starts page 3.
  for (int n = 1; n <= 45; ++n) run.tables.members[1].push_back(member(n, n + 100, 10.0f, 10.0f));
  set_totals(run.tables, 1, 450.0f, 450.0f);
  run.tables.members[2] = {member(7, 8, 20.0f, 10.0f)};
  set_totals(run.tables, 2, 20.0f, 10.0f);
  for (int n = 1; n <= 46; ++n) run.tables.list99.push_back(single(n, n + 500, 30.0f, 10.0f));
  set_totals(run.tables, 99, 1380.0f, 460.0f);
  run.write(false);

  Lines expected = page_header(1);
  append(expected, titles(false));
  for (int n = 1; n <= 45; ++n) expected.push_back(link(" 1", n, n + 100, "10.", "10.", "1.00") + blanks(47));
  append(expected, totals(" 1", "450.", "450.", "1.00", blanks(44)));
  append(expected, page_header(2));
  append(expected, titles(false));
  expected.push_back(link(" 2", 7, 8, "20.", "10.", "2.00") + blanks(47));
  append(expected, totals(" 2", "20.", "10.", "2.00", blanks(44)));
  // These 45 single links bring page 2's count to 50, so the 46th goes to page 3.
  for (int n = 1; n <= 45; ++n) expected.push_back(link("99", n, n + 500, "30.", "10.", "3.00"));
  append(expected, page_header(3));
  append(expected, titles(false));
  expected.push_back(link("99", 46, 546, "30.", "10.", "3.00"));
  append(expected, totals("99", "1380.", "460.", "3.00", " " + k_cordon));
  EXPECT_EQ(run.report_lines(), expected);
  // The final page number and line count are pinned, so any change in how lines are counted shows
  // here.
  EXPECT_EQ(run.report.state().page_number, 3);
  EXPECT_EQ(run.report.state().line_count, 1);
}

}  // namespace
}  // namespace norax
