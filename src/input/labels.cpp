#include "input/labels.h"

#include <algorithm>

#include "base/run_files.h"
#include "input/text_file.h"
#include "report/fields.h"
#include "run/console.h"
#include "run/profile.h"
#include "run/report.h"
#include "run/run_exit.h"

namespace norax {
namespace {

constexpr int k_label_record_width = 80;
constexpr char k_end_of_file_mark = 26;
constexpr int k_echo_indent = 10;
constexpr int k_ft_class_limit = 9;
constexpr int k_at_class_limit = 11;
// Rows and columns that may carry a label: one more is needed for the total.
constexpr int k_last_type_row = k_type_codes - 1;
constexpr int k_codes_per_list_line = 10;

constexpr const char* k_contents_heading = " \"NXLABELS.SYN\" CONTENTS:";
constexpr const char* k_type_missing_message = " ***CRITICAL*** NO \"FT\" OR \"AT\" ON NXLABELS.SYN FILE";
constexpr const char* k_out_of_range_message = " ***CRITICAL*** RECORD IGNORED -- CODE OR ROW OUT OF RANGE";
constexpr const char* k_abnormal_end = "NORAX Abnormal Completion";

// One label record, the columns of NXLABELS.SYN taken apart.
struct LabelRecord {
  std::string type;
  std::int32_t code = 0;
  std::int32_t row = 0;  // validation row or column; 0 is not selected
  std::int32_t cls = 0;  // analysis class
  std::string short_name;
  std::string description;
};

// A table index from a code, row or column already checked to lie in the table.
std::size_t entry(std::int32_t index) { return static_cast<std::size_t>(index); }

bool is_blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Columns first..last (1-based) of a record of the label width.
std::string columns(const std::string& record, int first, int last) {
  return record.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

// An end-of-file mark in column 1 becomes a blank; a record left blank is
// dropped (false), any other is shifted left past the mark, and past every
// further mark that comes to column 1. Each shift brings a blank into column 80.
bool strip_end_of_file_mark(std::string& record) {
  if (record[0] != k_end_of_file_mark) return true;
  record[0] = ' ';
  if (is_blank(record)) return false;
  do {
    record.erase(0, 1);
    record += ' ';
  } while (record[0] == k_end_of_file_mark);
  return true;
}

LabelRecord take_fields(const TextFile& file, const std::string& record) {
  LabelRecord fields;
  fields.type = columns(record, 7, 8);
  fields.code = file.int_field_of(record, 9, 11);
  fields.row = file.int_field_of(record, 12, 14);
  fields.cls = file.int_field_of(record, 15, 17);
  fields.short_name = columns(record, 19, 26);
  fields.description = columns(record, 28, 67);
  return fields;
}

// The two report lines for a class above the program's limit.
void write_limit_message(Report& report, const LabelRecord& record, const char* type_name, int limit) {
  report.line(std::string(" ***CRITICAL*** ") + type_name + " =" + int_field(record.cls, 3) +
              " EXCEEDS THE PROGRAM LIMIT OF" + int_field(limit, 3) + " IN THE FOLLOWING \"NXLABELS.SYN\" RECORD");
  report.line(" LABEL " + record.type + int_field(record.code, 3) + int_field(record.row, 3) +
              int_field(record.cls, 3) + " " + record.short_name + " " + record.description);
}

void apply_validation_record(const LabelRecord& record, TypeMaps& maps) {
  auto row = static_cast<std::int16_t>(record.row);
  bool labelled = record.row >= 1 && !is_blank(record.description);
  if (record.type == "FT") {
    maps.ft_map[entry(record.code)] = row;
    maps.ft_rows = std::max(maps.ft_rows, record.row);
    if (labelled) maps.ft_labels[entry(record.row)] = record.description.substr(0, 16);
  } else {
    maps.at_map[entry(record.code)] = row;
    if (labelled) maps.at_labels[entry(record.row)] = record.description;
    maps.at_columns = std::max(maps.at_columns, record.row);
  }
}

// False when the class breaks its limit (the limit message is written).
bool apply_analysis_record(const LabelRecord& record, Report& report, TypeMaps& maps) {
  auto cls = static_cast<std::int16_t>(record.cls);
  bool labelled = record.cls >= 1 && !is_blank(record.short_name);
  if (record.type == "FT") {
    if (record.cls > k_ft_class_limit) {
      write_limit_message(report, record, "FACILITY TYPE", k_ft_class_limit);
      return false;
    }
    maps.ft_rows = std::max(maps.ft_rows, record.cls);
    maps.ft_class_map[entry(record.code)] = cls;
    if (labelled) maps.ft_labels[entry(record.cls)] = record.short_name + std::string(8, ' ');
  } else {
    if (record.cls > k_at_class_limit) {
      write_limit_message(report, record, "AREA TYPE", k_at_class_limit);
      return false;
    }
    maps.at_columns = std::max(maps.at_columns, record.cls);
    if (labelled) maps.at_short_labels[entry(record.cls)] = record.short_name;
    maps.at_class_map[entry(record.code)] = cls;
  }
  return true;
}

bool in_tables(const LabelRecord& record, bool analysis) {
  if (record.code < 1 || record.code > k_type_codes) return false;
  if (analysis) return record.cls >= 0;
  return record.row >= 0 && record.row <= k_last_type_row;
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

void write_type_lists(Report& report, const RunSettings& settings, const TypeMaps& maps) {
  // An analysis run lists the class maps: a code is selected when its class is
  // one of the rows or columns the label file set up.
  auto ft_selected = [&](int code) {
    if (!settings.analysis) return maps.ft_map[entry(code)] != 0;
    int cls = maps.ft_class_map[entry(code)];
    return cls >= 1 && cls <= maps.ft_rows;
  };
  auto at_selected = [&](int code) {
    if (!settings.analysis) return maps.at_map[entry(code)] != 0;
    int cls = maps.at_class_map[entry(code)];
    return cls >= 1 && cls <= maps.at_columns;
  };
  report.force_new_page();
  write_code_list(report, " FACILITY TYPES SELECTED:", true, ft_selected);
  write_code_list(report, " FACILITY TYPES SKIPPED:", false, [&](int code) { return !ft_selected(code); });
  write_code_list(report, " AREA TYPES SELECTED:", false, at_selected);
  write_code_list(report, " AREA TYPES SKIPPED:", false, [&](int code) { return !at_selected(code); });
}

void read_screen_names(const std::filesystem::path& dir, TypeMaps& maps) {
  std::filesystem::path path = dir / k_screen_names_file_name;
  if (!input_present(path, k_screen_names_file_name)) return;
  TextFile file = TextFile::open(path, k_screen_names_file_name);
  while (file.next()) {
    std::int32_t number = file.int_field(1, 2);
    if (number >= 1 && number <= k_type_codes) maps.screenline_names[entry(number)] = file.text(4, 43);
  }
}

}  // namespace

TypeMaps::TypeMaps() {
  ft_labels.fill(std::string(16, ' '));
  at_labels.fill(std::string(40, ' '));
  at_short_labels.fill(std::string(8, ' '));
  screenline_names.fill(std::string(40, ' '));
}

void set_default_class_maps(TypeMaps& maps) {
  for (int n = 1; n <= k_type_codes; ++n) {
    auto cls = static_cast<std::int16_t>(n < 10 ? n : n / 10);
    maps.ft_class_map[static_cast<std::size_t>(n)] = cls;
    maps.at_class_map[static_cast<std::size_t>(n)] = cls;
  }
}

void set_default_types(TypeMaps& maps) {
  static const char* const k_ft_names[] = {"Freeway",         "Divided Arterial", "Undivid.Arterial",
                                           "Collector Street", "Local Streets",    "Oneway Streets",
                                           "Not Used",         "HOV Facilities",   "TOLL Facilities"};
  static const char* const k_at_names[] = {"Central Business District", "CBD Fringe", "Residential",
                                           "Outlying Business District", "Rural Areas"};
  static const char* const k_at_short[] = {"     CBD", "  Fringe", "   Resid", " Out CBD", "   Rural", "   Total"};
  for (int n = 1; n <= k_type_codes; ++n) {
    auto i = static_cast<std::size_t>(n);
    maps.ft_map[i] = static_cast<std::int16_t>(n);
    maps.at_map[i] = static_cast<std::int16_t>(n);
    maps.ft_labels[i] = text_field(int_field(n, 2), 16);
    maps.at_labels[i] = text_field(int_field(n, 2), 40);
  }
  set_default_class_maps(maps);
  maps.ft_rows = 10;
  maps.at_columns = 6;
  for (std::size_t i = 0; i < 9; ++i) maps.ft_labels[i + 1] = text_field(k_ft_names[i], 16);
  for (std::size_t i = 0; i < 5; ++i) maps.at_labels[i + 1] = text_field(k_at_names[i], 40);
  for (std::size_t i = 0; i < 6; ++i) maps.at_short_labels[i + 1] = k_at_short[i];
}

void set_total_labels(TypeMaps& maps) {
  maps.ft_labels[static_cast<std::size_t>(maps.ft_rows)] = text_field("Total", 16);
  maps.at_labels[static_cast<std::size_t>(maps.at_columns)] = text_field("   Total", 40);
}

void read_labels(const std::filesystem::path& dir, const RunSettings& settings, std::int16_t& header_style_flag,
                 Report& report, const Console& console, TypeMaps& maps) {
  maps.ft_rows = 0;
  maps.at_columns = 0;
  maps.screenline_names.fill(std::string(40, ' '));
  read_screen_names(dir, maps);

  std::filesystem::path path = dir / k_labels_file_name;
  if (!input_present(path, k_labels_file_name)) {
    set_default_types(maps);
    set_total_labels(maps);
    return;
  }

  header_style_flag = 1;
  report.heading().style_flag = 1;
  report.force_new_page();
  report.line(k_contents_heading);
  report.line("");

  maps.ft_map.fill(0);
  maps.at_map.fill(0);
  set_default_class_maps(maps);

  TextFile file = TextFile::open(path, k_labels_file_name);
  bool failed = false;
  while (file.next()) {
    std::string record = file.record(k_label_record_width);
    if (!strip_end_of_file_mark(record)) continue;
    if (report.count_lines(1)) {
      report.line(k_contents_heading);
      report.line("");
    }
    report.line(std::string(k_echo_indent, ' ') + record);
    LabelRecord fields = take_fields(file, record);
    if (fields.type != "FT" && fields.type != "AT") {
      console.message(k_type_missing_message);
      abnormal_completion(k_abnormal_end);
    }
    if (!in_tables(fields, settings.analysis)) {
      report.line(k_out_of_range_message);
      failed = true;
      continue;
    }
    if (settings.analysis) {
      if (!apply_analysis_record(fields, report, maps)) failed = true;
    } else {
      apply_validation_record(fields, maps);
    }
  }

  write_type_lists(report, settings, maps);
  if (failed) abnormal_completion(k_abnormal_end);

  maps.ft_rows += 1;
  maps.at_columns += 1;
  maps.at_short_labels[entry(maps.at_columns)] = "   Total";
  set_total_labels(maps);
}

int ft_cell(const TypeMaps& maps, int code) {
  if (code < 1 || code > k_type_codes) return 0;
  int row = maps.ft_map[entry(code)];
  return row >= 1 && row < maps.ft_rows ? row : 0;
}

int at_cell(const TypeMaps& maps, int code) {
  if (code < 1 || code > k_type_codes) return 0;
  int column = maps.at_map[entry(code)];
  return column >= 1 && column < maps.at_columns ? column : 0;
}

}  // namespace norax
