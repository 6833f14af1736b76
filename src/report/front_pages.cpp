/*
 * Writes the report's opening pages from fixed texts, with no page header. Each page opens with a
 * line whose first character is a form feed, followed by blank lines and text placed at set
 * columns through at_column. write_front_pages runs the title, description and assumptions pages
 * in that order. The rate pages also call write_assumptions_banner and write_code_definitions.
 * Only the run date, run time and run type change between runs.
 */
#include "report/front_pages.h"

#include <string_view>

#include "base/fields.h"
#include "base/report.h"

namespace norax {
namespace {

// Every letter is 10 columns wide with one blank column between letters; the
// first letter starts in column 12. Trailing blanks belong to the rows.
constexpr std::string_view k_norax_rows[] = {
    "           **      **   ******   *********      **     **      **",
    "           ***     **  **    **  **      **    ****     **    ** ",
    "           ****    ** **      ** **      **   **  **     **  **  ",
    "           ** **   ** **      ** *********   **    **     ****   ",
    "           **  **  ** **      ** **  **     **********    ****   ",
    "           **   ** ** **      ** **   **    **      **   **  **  ",
    "           **    ****  **    **  **    **   **      **  **    ** ",
    "           **     ***   ******   **     **  **      ** **      **",
};
// Blank lines between the form-feed line and the block letters, which push the word down the title
// page.
constexpr int k_title_blank_lines = 12;

// Five-row banners: the first row follows the form feed and a blank, the
// others follow one blank.
constexpr std::string_view k_description_rows[] = {
    "****   *****   ****   ****  ****   *****  ****   *****  *****   ***   *   *",
    "*   *  *      *      *      *   *    *    *   *    *      *    *  *  **  *",
    "*   *  ****    ***   *      ****     *    ****     *      *    *  *  * * *",
    "*   *  *          *  *      *  *     *    *        *      *    *  *  *  **",
    "****   *****  ****    ****  *   *  *****  *        *    *****   ***   *   *",
};
constexpr std::string_view k_assumptions_rows[] = {
    " ***    ****   ****  *   *  *   *  ****   *****  *****   ***   *  *   ****",
    "*   *  *      *      *   *  ** **  *   *    *      *    *   *  **  *  *",
    "*****   ***    ***   *   *  * * *  ****     *      *    *   *  ** *   ***",
    "*   *      *      *  *   *  *   *  *        *      *    *   *  * **      *",
    "*   *  ****   ****    ***   *   *  *        *    *****   ***   *  *  ****",
};

constexpr std::string_view k_description_text[] = {
    "A GENERAL PURPOSE NORAX PROGRAM DESIGNED",
    "TO PROVIDE THE TRANSPORTATION PLANNER WITH A TOOL TO",
    "EVALUATE A HIGHWAY ASSIGNMENT.  THE PROGRAM OPERATES",
    "IN TWO MODES.  ONE MODE ALLOWS THE USER TO PRINT A",
    "VARIETY OF REPORTS DESIGNED TO ASSIST IN THE",
    "TASK OF MODEL VALIDATION.  THIS MODE IS REFERRED",
    "TO INTERNALLY AS VALIDATION AND IS SET BY THE",
    "USER WITH A STATEMENT - \"VALIDATE=T\"",
    "THE OTHER MODE IS AS AN ASSIGNMENT ANALYSIS TOOL.",
    "THIS MODE IS GENERALLY USED FOR ASSIGNMENTS TO FUTURE",
    "YEAR NETWORKS.  THIS MODE IS SET BY THE USER WITH A",
    "STATEMENT \"ANALYSIS=T\".",
};

// The type definitions are fixed texts; they do not follow the label file.
// There is no facility type 7 in the list.
constexpr std::string_view k_facility_types[] = {
    "FACILITY TYPE 1 - FREEWAYS",
    "FACILITY TYPE 2 - EXPRESSWAYS AND DIVIDED ARTERIALS",
    "FACILITY TYPE 3 - UNDIVIDED ARTERIALS",
    "FACILITY TYPE 4 - COLLECTORS",
    "FACILITY TYPE 5 - LOCALS (CENTROID CONNECTORS) - NOT INCLUDED",
    "FACILITY TYPE 6 - ONE WAYS",
    "FACILITY TYPE 8 - HOV LINKS",
    "FACILITY TYPE 9 - TOLL RAMPS",
};
constexpr std::string_view k_area_types[] = {
    "AREA TYPE 1 - CBD",
    "AREA TYPE 2 - FRINGE",
    "AREA TYPE 3 - RESIDENTIAL",
    "AREA TYPE 4 - OBD",
    "AREA TYPE 5 - RURAL",
};

constexpr std::string_view k_construction_codes[] = {
    "1  -  ADD 2 LANES, FT REMAINS SAME (ONE WAY - ADD 1 LANE)",
    "2  -  ADD 4 LANES, FT REMAINS SAME (ONE WAY - ADD 2 LANES)",
    "3  -  ADD 6 LANES, FT REMAINS SAME (ONE WAY - ADD 3 LANES)",
    "4  -  ADD 2 LANES, UPGRADE FT BY 1",
    "5  -  ADD 2 LANES, UPGRADE FT BY 2",
    "6  -  ADD 4 LANES, UPGRADE FT BY 1",
    "7  -  NEW CONSTRUCTION - 2 LANES (ONE WAY - 1 LANE)",
    "8  -  NEW CONSTRUCTION - 4 LANES (ONE WAY - 2 LANES)",
    "9  -  NEW CONSTRUCTION - 6 LANES (ONE WAY - 3 LANES)",
    "0  -  NO NEW CONSTRUCTION",
};

// `text` starting in `column`.
std::string at_column(int column, std::string_view text) {
  // Columns count from 1, so column 7 means six leading blanks and column 1 adds none.
  std::string line(static_cast<std::size_t>(column - 1), ' ');
  line += text;
  return line;
}

void empty_lines(Report& report, int count) {
  for (int i = 0; i < count; ++i) report.line("");
}

// The rows parameter is a reference to an array of exactly five rows, so a banner of another
// height does not compile. The first row gets one blank after the form feed and the other rows get
// one blank from at_column(2, ...), so every row carries the same single blank before its letters.
void write_banner(Report& report, const std::string_view (&rows)[5]) {
  report.line(std::string(1, k_form_feed) + " " + std::string(rows[0]));
  for (int row = 1; row < 5; ++row) report.line(at_column(2, rows[row]));
  empty_lines(report, 3);
}

// The title page's first line holds only the form feed; the letter rows are written as they stand,
// and their own leading blanks place the word.
void write_title_page(Report& report) {
  report.line(std::string(1, k_form_feed));
  empty_lines(report, k_title_blank_lines);
  for (std::string_view row : k_norax_rows) report.line(row);
}

// Everything on this page is fixed text except the run date and time, each in an 8-character
// field, and the run type chosen by analysis.
void write_description_page(Report& report, const std::string& run_date, const std::string& run_time,
                            bool analysis) {
  // The banner's form feed starts this page, so the description follows the title page with no
  // separate page break.
  write_banner(report, k_description_rows);
  report.line(at_column(2, "NORAX MODULE (K7410263.DRIVER.SETUP.SRCL(NORAX))"));
  report.line("");
  for (std::string_view text : k_description_text) report.line(at_column(7, text));
  report.line("");

  report.line(at_column(2, "INPUT DATA FOR THIS RUN:"));
  report.line("");
  report.line(at_column(7, "USES VAVUZI FILE AS DATA SOURCE"));
  report.line(at_column(7, "RATES=1979 UROAD AND CUTS RATES"));
  report.line("");
  report.line(at_column(2, "OUTPUT DATA SETS FOR THIS RUN:"));
  report.line("");
  report.line(at_column(7, "PRINTOUT ONLY"));
  report.line("");
  report.line(at_column(2, "DATE AND TIME OF THIS RUN:"));
  report.line("");
  report.line(at_column(7, text_field(run_date, 8) + " (DDMMMYY)  " + text_field(run_time, 8) + " (HH.MM.SS) "));
  report.line("");
  report.line(at_column(2, "TYPE OF RUN:"));
  report.line("");
  report.line(at_column(7, analysis ? "ANALYSIS" : "VALIDATE"));
}

// Headings go at column 2 and definitions at column 7, with one blank line between groups; the
// definitions come from the fixed arrays above.
void write_assumptions_page(Report& report) {
  write_assumptions_banner(report);
  report.line(at_column(2, "FACILITY AND AREA TYPES AS DEFINED IN THE ZARN MODULE:"));
  report.line("");
  for (std::string_view text : k_facility_types) report.line(at_column(7, text));
  report.line("");
  for (std::string_view text : k_area_types) report.line(at_column(7, text));
  report.line("");
  report.line(at_column(2, "LANE VALUES REPORTED ARE TRUE LANE VALUES."));
}

}  // namespace

// No explicit page break is written here: each page after the title page begins with a banner
// whose first line carries the form feed.
void write_front_pages(Report& report, const std::string& run_date, const std::string& run_time,
                     bool analysis) {
  write_title_page(report);
  write_description_page(report, run_date, run_time, analysis);
  write_assumptions_page(report);
}

// Has external linkage because the rate pages call it to start their emission and fuel pages.
void write_assumptions_banner(Report& report) { write_banner(report, k_assumptions_rows); }

// Writes no page break of its own. It opens with a blank line, continues whatever page the caller
// is on, and ends with three blank lines before the construction table that the fuel page writes
// next.
void write_code_definitions(Report& report) {
  report.line("");
  report.line(at_column(6, "NORAX USES CONSTRUCTION CODES TO CALCULATE NEW AND IMPROVED"));
  report.line(at_column(6, "LANE MILES AND CONSTRUCTION COSTS. THE CODE DEFINITIONS ARE:"));
  report.line("");
  report.line(at_column(11, "CODE"));
  // Codes sit at column 12, one column right of the CODE heading at column 11, and are listed 1
  // through 9 then 0, as in the array.
  for (std::string_view text : k_construction_codes) report.line(at_column(12, text));
  empty_lines(report, 3);
}

}  // namespace norax
