/*
 * Builds the screenline summary pages and the matching export records. For each screenline 1 to 98
 * that carries anything, it writes one line per member link and then a totals block; screenline 99
 * follows. A SummaryWriter is created once per call and holds three things: the report, a
 * reference to the year/alternative text and the column texts chosen by run kind. Its reserve step
 * asks the report to count lines and rewrites the column titles whenever a new page begins. Each
 * totals line also goes to the export file when one is open, in a wider record layout.
 */
#include "report/screenline_pages.h"

#include <string_view>

#include "eval/screenlines.h"
#include "input/labels.h"
#include "base/fields.h"
#include "base/text_output.h"
#include "base/report.h"

namespace norax {
namespace {

constexpr int k_screenline99 = 99;
constexpr int k_name_width = 40;

std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// Writes `text` into `line` from 1-based `column`, filling the gap with blanks.
void put(std::string& line, int column, std::string_view text) {
  // The resize truncates when the line already reaches past `column`, so a later put can overwrite
  // an earlier one. Column 1 clears the line first. Example: putting "X" at column 5 after "ab"
  // gives "ab  X".
  line.resize(static_cast<std::size_t>(column - 1), ' ');
  line += text;
}

// The texts that differ between the count variant (validation) and the
// capacity variant (analysis).
struct Variant {
  std::string heading;        // second heading line
  std::string_view warning;   // a member whose other direction lacks the reference value
  std::string_view no_reference;
};

// The reference column starts at 37 for "CAPACITY" but at 40 for "COUNT". Both ratio columns sit
// nine places after it. The "T  T" at column 65 stands under the "F  A" of the first title line.
Variant variant(bool analysis) {
  Variant v;
  put(v.heading, 4, "NUMBER");
  put(v.heading, 13, "ANODE");
  put(v.heading, 19, "BNODE");
  put(v.heading, 28, "VOLUME");
  if (analysis) {
    put(v.heading, 37, "CAPACITY");
    put(v.heading, 46, "CAPACITY RATIO");
    v.warning = " ***CRITICAL*** MISSING CAPACITY IN ONE DIRECTION";
    v.no_reference = "********** THIS LINK HAS NO CAPACITY **********";
  } else {
    put(v.heading, 40, "COUNT");
    put(v.heading, 49, "COUNT RATIO");
    v.warning = " ***CRITICAL*** MISSING COUNT IN ONE DIRECTION";
    v.no_reference = "********** THIS LINK HAS NO COUNT **********";
  }
  put(v.heading, 65, "T  T");
  return v;
}

// Keeps `year_alt` by reference, so the string passed in must outlive the writer.
class SummaryWriter {
 public:
  SummaryWriter(Report& report, const std::string& year_alt, bool analysis)
      : m_report(report), m_year_alt(year_alt), m_variant(variant(analysis)) {}

  void titles() {
    m_report.line(" NORAX -- YEAR/ALT (" + m_year_alt + ") -- SCREENLINE SUMMARIES");
    m_report.line("");
    std::string first;
    put(first, 2, "SCREENLINE");
    put(first, 29, "TOTAL");
    put(first, 40, "TOTAL");
    put(first, 49, "VOLUME OVER");
    put(first, 65, "F  A");
    m_report.line(first);
    m_report.line(m_variant.heading);
    m_report.line("");
  }

  // A counted call of the page header; a new page repeats the titles.
  void reserve(int lines) {
    if (m_report.count_lines(lines)) titles();
  }

  // Columns 1-68 of a link line; the screenline number is already two
  // characters wide.
  static std::string link_fields(std::string_view number, std::int32_t a_node, std::int32_t b_node, float volume,
                                 float reference, float ratio, int ft, int at) {
    // Field widths 5+2+5+5+1+5+11+11+5+6+7+2+1+2 add up to 68 columns. The ratio shows two
    // decimals in six places, so 1.234 prints as "  1.23".
    return blanks(5) + std::string(number) + blanks(5) + int_field(a_node, 5) + " " + int_field(b_node, 5) +
           fixed_field(volume, 11, 0) + fixed_field(reference, 11, 0) + blanks(5) + fixed_field(ratio, 6, 2) +
           blanks(7) + int_field(ft, 2) + " " + int_field(at, 2);
  }

  void member_line(int screenline, const ScreenlineMember& member) {
    std::string line = link_fields(int_field(screenline, 2), member.a_node, member.b_node, member.volume,
                                   member.reference, member.ratio, member.ft, member.at);
    // A zero reference gets the no-reference text after four blanks. Otherwise one blank follows,
    // then either the one-direction warning or as many blanks as the warning is long. This keeps
    // member lines of one screenline at equal width.
    if (member.reference == 0.0f) {
      line += blanks(4);
      line += m_variant.no_reference;
    } else {
      line += " ";
      line += member.no_reference ? std::string(m_variant.warning) : blanks(static_cast<int>(m_variant.warning.size()));
    }
    m_report.line(line);
  }

  void list99_line(const Screenline99Entry& entry) {
    std::string line = link_fields("99", entry.a_node, entry.b_node, entry.volume, entry.count, entry.ratio, entry.ft,
                                   entry.at);
    // Only written in a validation run, so the count wording is fixed here. It is set five blanks
    // after column 68, one more than in member_line.
    if (entry.count == 0.0f) line += blanks(5) + "********** THIS LINK HAS NO COUNT **********";
    m_report.line(line);
  }

  // The totals line with its empty lines; the name starts in column 61, for
  // screenline 99 in column 58.
  void totals_line(std::string_view number, float volume, float reference, float ratio, int name_gap,
                   const std::string& name) {
    m_report.line("");
    // The fixed part ends at column 56. The gap of 4 or 1 decides where the name column starts.
    // Names longer than 40 characters are cut to 40 by text_field.
    m_report.line(blanks(5) + std::string(number) + blanks(8) + "TOTALS" + blanks(2) + fixed_field(volume, 11, 0) +
                  fixed_field(reference, 11, 0) + blanks(5) + fixed_field(ratio, 6, 2) + blanks(name_gap) +
                  text_field(name, k_name_width));
    m_report.line("");
    m_report.line("");
  }

 private:
  Report& m_report;
  const std::string& m_year_alt;
  Variant m_variant;
};

void export_record(TextOutput* file, std::string_view number, float volume, float reference, float ratio,
                   const std::string& name) {
  // A null file means no export is wanted, and the call writes nothing. A record is the
  // 3-character number, the volume and reference in 11 columns each, the ratio in 7 columns with
  // two decimals, four blanks and the 40-character name.
  if (file == nullptr) return;
  file->line(std::string(number) + fixed_field(volume, 11, 0) + fixed_field(reference, 11, 0) +
             fixed_field(ratio, 7, 2) + blanks(4) + text_field(name, k_name_width));
}

}  // namespace

void write_screenline_summary(Report& report, const std::string& year_alt, const TypeMaps& types,
                            const ScreenlineTables& tables, bool analysis, TextOutput* screenline_export) {
  SummaryWriter writer(report, year_alt, analysis);
  // The first page's titles are written here directly. Later pages get them only through reserve,
  // when count_lines reports a page break.
  report.force_new_page();
  writer.titles();

  // Screenline numbers index the tables directly, so every per-screenline table needs an entry at
  // index 99.
  for (int s = 1; s < k_screenline99; ++s) {
    const auto slot = static_cast<std::size_t>(s);
    if (!screenline_carries(tables, s)) continue;
    const std::vector<ScreenlineMember>& members = tables.members[slot];
    // Reserving the member count plus the totals block's four lines (blank, totals, two blanks)
    // counts the whole screenline as one request.
    writer.reserve(static_cast<int>(members.size()) + 4);
    for (const ScreenlineMember& member : members) writer.member_line(s, member);
    const std::string number = int_field(s, 2);
    writer.totals_line(number, tables.sl_vol[slot], tables.sl_ref[slot], tables.sl_ratio[slot], 4,
                       types.screenline_names[slot]);
    // The export number is 3 characters wide while the page shows 2, so the record layout differs
    // from the totals line.
    export_record(screenline_export, int_field(s, 3), tables.sl_vol[slot], tables.sl_ref[slot], tables.sl_ratio[slot],
                  types.screenline_names[slot]);
  }

  // Screenline 99 collects single links; a validation run lists them and
  // leaves the screenline out when it carries nothing, an analysis run always
  // writes its totals.
  const auto slot99 = static_cast<std::size_t>(k_screenline99);
  // In validation each list-99 line reserves one line, so the list can break across pages. Its
  // totals block is then written without a reservation. In an analysis run the list is skipped and
  // the totals come out even for an empty screenline 99.
  if (!analysis) {
    if (!screenline_carries(tables, k_screenline99)) return;
    for (const Screenline99Entry& entry : tables.list99) {
      writer.reserve(1);
      writer.list99_line(entry);
    }
  }
  writer.totals_line("99", tables.sl_vol[slot99], tables.sl_ref[slot99], tables.sl_ratio[slot99], 1,
                     types.screenline_names[slot99]);
  export_record(screenline_export, " 99", tables.sl_vol[slot99], tables.sl_ref[slot99], tables.sl_ratio[slot99],
                types.screenline_names[slot99]);
}

}  // namespace norax
