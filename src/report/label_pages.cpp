/*
 * Writes the label file's echo and the lists of selected and skipped codes to the report.
 * write_label_echo prints each stored record line, with a note under it when the record was
 * flagged, and repeats the heading when the report signals a new page. write_type_lists prints
 * four lists whose codes come from type_selected; each skipped list is the complement of its
 * selected list.
 */
#include "report/label_pages.h"

#include <string>

#include "base/fields.h"
#include "base/report.h"

namespace norax {
namespace {

constexpr int k_echo_indent = 10;
constexpr int k_codes_per_list_line = 10;
constexpr const char* k_contents_heading = " \"NXLABELS.SYN\" CONTENTS:";
constexpr const char* k_out_of_range_message = " ***CRITICAL*** RECORD IGNORED -- CODE OR ROW OUT OF RANGE";

// The two report lines for a class above the program's limit.
void write_limit_message(Report& report, const LabelRecord& record, const char* type_name, int limit) {
  // The first line names the class and the limit. The second rebuilds the record from its parsed
  // fields, with code, row and class in 3-column fields.
  report.line(std::string(" ***CRITICAL*** ") + type_name + " =" + int_field(record.cls, 3) +
              " EXCEEDS THE PROGRAM LIMIT OF" + int_field(limit, 3) + " IN THE FOLLOWING \"NXLABELS.SYN\" RECORD");
  report.line(" LABEL " + record.type + int_field(record.code, 3) + int_field(record.row, 3) +
              int_field(record.cls, 3) + " " + record.short_name + " " + record.description);
}

// One list of codes, ten to a line; an empty list still gives one line.
template <typename Listed>
void write_code_list(Report& report, const char* heading, bool first, Listed listed) {
  if (!first) {
    report.line("");
    report.line("");
  }
  report.line(heading);
  report.line("");
  // Each line starts with 10 blanks and holds up to ten 4-column codes, 50 columns in all. A full
  // line is written only when an eleventh code arrives, so 23 codes give lines of 10, 10 and 3.
  // The last line is always written, as a bare indent if nothing was listed.
  std::string line(k_echo_indent, ' ');
  int on_line = 0;
  for (int code = 1; code <= k_type_codes; ++code) {
    if (!listed(code)) continue;
    if (on_line == k_codes_per_list_line) {
      report.line(line);
      line.assign(k_echo_indent, ' ');
      on_line = 0;
    }
    line += int_field(code, 4);
    ++on_line;
  }
  report.line(line);
}

}  // namespace

void write_label_echo(Report& report, const LabelFile& labels) {
  report.force_new_page();
  report.line(k_contents_heading);
  report.line("");
  for (const LabelEcho& echo : labels.records) {
    // When count_lines(1) returns true, the heading and its blank line are written again before
    // the record.
    if (report.count_lines(1)) {
      report.line(k_contents_heading);
      report.line("");
    }
    report.line(std::string(k_echo_indent, ' ') + echo.text);
    switch (echo.note) {
      case LabelNote::none: break;
      case LabelNote::out_of_range: report.line(k_out_of_range_message); break;
      case LabelNote::ft_class_limit: write_limit_message(report, echo.fields, "FACILITY TYPE", k_ft_class_limit); break;
      case LabelNote::at_class_limit: write_limit_message(report, echo.fields, "AREA TYPE", k_at_class_limit); break;
    }
  }
}

void write_type_lists(Report& report, bool analysis, const TypeMaps& maps) {
  auto ft_selected = [&](int code) { return type_selected(maps, analysis, true, code); };
  auto at_selected = [&](int code) { return type_selected(maps, analysis, false, code); };
  report.force_new_page();
  write_code_list(report, " FACILITY TYPES SELECTED:", true, ft_selected);
  write_code_list(report, " FACILITY TYPES SKIPPED:", false, [&](int code) { return !ft_selected(code); });
  write_code_list(report, " AREA TYPES SELECTED:", false, at_selected);
  write_code_list(report, " AREA TYPES SKIPPED:", false, [&](int code) { return !at_selected(code); });
}

}  // namespace norax
