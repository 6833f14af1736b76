/*
 * Reads the fixed-column label file into TypeMaps, which send facility-type (FT) and area-type
 * (AT) codes 1..99 to grid rows and columns in a validation run, or to classes in an analysis run,
 * together with their labels; it also reads the screenline names. read_labels resets the counts,
 * reads the screenline names, and then either sets up the default grid or reads the label records
 * one by one, echoing each into the returned LabelFile. Only after the loop does it add the total
 * row and column and label them. type_selected, ft_cell and at_cell read the finished maps and
 * treat anything at or past the total as not selected, so they belong after read_labels.
 */
#include "input/labels.h"

#include <algorithm>

#include "base/text_file.h"
#include "base/fields.h"
#include "base/run_exit.h"
#include "base/run_files.h"

namespace norax {
namespace {

// The width the records are taken at; every field slice below ends by column 67, inside it.
constexpr int k_label_record_width = 80;
constexpr char k_end_of_file_mark = 26;
// Rows and columns that may carry a label: one more is needed for the total.
constexpr int k_last_type_row = k_type_codes - 1;


// A table index from a code, row or column already checked to lie in the table.
std::size_t entry(std::int32_t index) { return static_cast<std::size_t>(index); }

// Also true for an empty string.
bool is_blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Columns first..last (1-based) of a record of the label width.
std::string columns(const std::string& record, int first, int last) {
  // Both bounds are 1-based and inclusive: columns 7 to 8 give substr(6, 2).
  return record.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

// An end-of-file mark in column 1 becomes a blank; a record left blank is
// dropped (false), any other is shifted left past the mark, and past every
// further mark that comes to column 1. Each shift brings a blank into column 80.
bool strip_end_of_file_mark(std::string& record) {
  // For a record starting with two marks, the first becomes a blank, the record is not blank, and
  // the loop erases that blank and then the second mark, padding twice at the end, so the length
  // stays the same.
  if (record[0] != k_end_of_file_mark) return true;
  record[0] = ' ';
  if (is_blank(record)) return false;
  do {
    record.erase(0, 1);
    record += ' ';
  } while (record[0] == k_end_of_file_mark);
  return true;
}

// Type in 7-8, code 9-11, row 12-14, class 15-17, short name 19-26, description 28-67. A number
// field that is not whole throws the RunExit that read_labels catches.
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

void apply_validation_record(const LabelRecord& record, TypeMaps& maps) {
  auto row = static_cast<std::int16_t>(record.row);
  // A row of 0 is still written into the map and marks the code not selected; labels go only to
  // rows from 1 that have non-blank text.
  bool labelled = record.row >= 1 && !is_blank(record.description);
  if (record.type == "FT") {
    maps.ft_map[entry(record.code)] = row;
    // Tracks the highest row named, labelled or not; the total row comes after it once the loop
    // ends.
    maps.ft_rows = std::max(maps.ft_rows, record.row);
    if (labelled) {
      // The report label keeps the first 16 characters; the whole text is kept beside it.
      maps.ft_labels[entry(record.row)] = record.description.substr(0, 16);
      maps.ft_whole_labels[entry(record.row)] = record.description;
    }
  } else {
    maps.at_map[entry(record.code)] = row;
    if (labelled) maps.at_labels[entry(record.row)] = record.description;
    maps.at_columns = std::max(maps.at_columns, record.row);
  }
}

// The note of a class that breaks its limit, or none.
LabelNote apply_analysis_record(const LabelRecord& record, TypeMaps& maps) {
  auto cls = static_cast<std::int16_t>(record.cls);
  bool labelled = record.cls >= 1 && !is_blank(record.short_name);
  if (record.type == "FT") {
    // A class above the limit returns before any map changes, so an FT record with class 10 only
    // gets a note.
    if (record.cls > k_ft_class_limit) return LabelNote::ft_class_limit;
    maps.ft_rows = std::max(maps.ft_rows, record.cls);
    maps.ft_class_map[entry(record.code)] = cls;
    if (labelled) {
      // The 8-column short name is padded with 8 blanks to reach the 16-character row-label width.
      maps.ft_labels[entry(record.cls)] = record.short_name + std::string(8, ' ');
      maps.ft_whole_labels[entry(record.cls)] = record.short_name;
    }
  } else {
    if (record.cls > k_at_class_limit) return LabelNote::at_class_limit;
    maps.at_columns = std::max(maps.at_columns, record.cls);
    if (labelled) maps.at_short_labels[entry(record.cls)] = record.short_name;
    maps.at_class_map[entry(record.code)] = cls;
  }
  return LabelNote::none;
}

// Rows are kept to 0..98 so that the total added after the loop still fits at 99. Analysis classes
// are checked here only for 0 and up; their upper limits are applied in apply_analysis_record.
bool in_tables(const LabelRecord& record, bool analysis) {
  if (record.code < 1 || record.code > k_type_codes) return false;
  if (analysis) return record.cls >= 0;
  return record.row >= 0 && record.row <= k_last_type_row;
}

void read_screen_names(const std::filesystem::path& dir, TypeMaps& maps) {
  std::filesystem::path path = dir / k_screen_names_file_name;
  if (!input_present(path, k_screen_names_file_name)) return;
  TextFile file = TextFile::open(path, k_screen_names_file_name);
  while (file.next()) {
    std::int32_t number = file.int_field(1, 2);
    // Screenline number in columns 1-2, name in 4-43; numbers outside 1..99 are skipped without a
    // note.
    if (number >= 1 && number <= k_type_codes) maps.screenline_names[entry(number)] = file.text(4, 43);
  }
}

}  // namespace

const std::string& ft_whole_label(const TypeMaps& maps, int row) {
  const std::size_t index = entry(row);
  // Falls back to the 16-character label when the label file gave no whole text, as with the
  // default grid.
  return maps.ft_whole_labels[index].empty() ? maps.ft_labels[index] : maps.ft_whole_labels[index];
}

// Blank-filled, so that a row or column without a label still prints at its full width.
TypeMaps::TypeMaps() {
  ft_labels.fill(std::string(16, ' '));
  at_labels.fill(std::string(40, ' '));
  at_short_labels.fill(std::string(8, ' '));
  screenline_names.fill(std::string(40, ' '));
}

void set_default_class_maps(TypeMaps& maps) {
  for (int n = 1; n <= k_type_codes; ++n) {
    // 7 maps to 7, 35 to 3 and 99 to 9.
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
    // Every code first gets its number as its label; the named types then overwrite rows 1..9 and
    // columns 1..5.
    maps.ft_labels[i] = text_field(int_field(n, 2), 16);
    maps.at_labels[i] = text_field(int_field(n, 2), 40);
  }
  set_default_class_maps(maps);
  // 9 named facility types and 5 area types, each with one total. Codes 10 and up map to rows or
  // columns at or past the total, so ft_cell and at_cell return 0 for them.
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

LabelFile read_labels(const std::filesystem::path& dir, bool analysis, TypeMaps& maps) {
  LabelFile read;
  // Reset so that the max taken over the records starts from 0.
  maps.ft_rows = 0;
  maps.at_columns = 0;
  // Cleared so that names from an earlier call do not stay behind when NXSCREEN.SYN is absent.
  maps.screenline_names.fill(std::string(40, ' '));
  read_screen_names(dir, maps);

  std::filesystem::path path = dir / k_labels_file_name;
  if (!input_present(path, k_labels_file_name)) {
    set_default_types(maps);
    set_total_labels(maps);
    return read;
  }

  read.present = true;
  // With a label file only the codes its records name are mapped; the class maps restart from
  // their defaults so that analysis records replace only the codes they give.
  maps.ft_map.fill(0);
  maps.at_map.fill(0);
  set_default_class_maps(maps);

  TextFile file = TextFile::open(path, k_labels_file_name);
  while (file.next()) {
    std::string record = file.record(k_label_record_width);
    // A record that is blank once the mark is taken out is dropped without an echo.
    if (!strip_end_of_file_mark(record)) continue;
    // The echo is stored before its fields are parsed, so a record that fails to parse is still
    // shown.
    read.records.push_back({record, LabelNote::none, {}});
    LabelEcho& echo = read.records.back();
    try {
      echo.fields = take_fields(file, record);
    } catch (const RunExit& error) {
      // The record is echoed before the run ends on it.
      read.error = error;
      return read;
    }
    const LabelRecord& fields = echo.fields;
    if (fields.type != "FT" && fields.type != "AT") {
      read.type_missing = true;
      return read;
    }
    if (!in_tables(fields, analysis)) {
      echo.note = LabelNote::out_of_range;
    } else if (analysis) {
      echo.note = apply_analysis_record(fields, maps);
    } else {
      apply_validation_record(fields, maps);
    }
    // A note marks the file failed, but reading goes on so that every record is echoed.
    if (echo.note != LabelNote::none) read.failed = true;
  }

  // If the highest FT row named is 7, ft_rows becomes 8: rows 1..7 hold data and row 8 is the
  // total.
  maps.ft_rows += 1;
  maps.at_columns += 1;
  maps.at_short_labels[entry(maps.at_columns)] = "   Total";
  set_total_labels(maps);
  return read;
}

bool type_selected(const TypeMaps& maps, bool analysis, bool facility, int code) {
  if (code < 1 || code > k_type_codes) return false;
  // An analysis run selects a code whose class is one of the rows or columns
  // the label file set up.
  if (facility) {
    if (!analysis) return maps.ft_map[entry(code)] != 0;
    int cls = maps.ft_class_map[entry(code)];
    // With ft_rows at 8, only classes 1..7 are selected; class 0 and the total row are not.
    return cls >= 1 && cls < maps.ft_rows;
  }
  if (!analysis) return maps.at_map[entry(code)] != 0;
  int cls = maps.at_class_map[entry(code)];
  return cls >= 1 && cls < maps.at_columns;
}

int ft_cell(const TypeMaps& maps, int code) {
  if (code < 1 || code > k_type_codes) return 0;
  int row = maps.ft_map[entry(code)];
  // A map entry of 0, or one at or past the total row, gives 0.
  return row >= 1 && row < maps.ft_rows ? row : 0;
}

int at_cell(const TypeMaps& maps, int code) {
  if (code < 1 || code > k_type_codes) return 0;
  int column = maps.at_map[entry(code)];
  return column >= 1 && column < maps.at_columns ? column : 0;
}

}  // namespace norax
