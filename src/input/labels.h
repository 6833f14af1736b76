// The label file NXLABELS.SYN and the screenline name file NXSCREEN.SYN: which
// facility types (FT) and area types (AT) the run reports, in which grid row
// or column each lands, and the labels of rows, columns and screenlines.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/run_exit.h"

namespace norax {

inline constexpr int k_type_codes = 99;  // FT and AT codes 1..99
inline constexpr const char* k_labels_file_name = "NXLABELS.SYN";
inline constexpr const char* k_screen_names_file_name = "NXSCREEN.SYN";

struct TypeMaps {
  // Index 0 is unused; codes and rows count from 1. A map entry of 0 means not
  // selected.
  std::array<std::int16_t, k_type_codes + 1> ft_map{};
  std::array<std::int16_t, k_type_codes + 1> at_map{};
  std::array<std::int16_t, k_type_codes + 1> ft_class_map{};
  std::array<std::int16_t, k_type_codes + 1> at_class_map{};
  std::array<std::string, k_type_codes + 1> ft_labels;        // 16 characters
  // The row labels whole, as the label file gives them (the report cuts them
  // to 16 characters); in an analysis run the class names. Empty where the
  // label file gives none.
  std::array<std::string, k_type_codes + 1> ft_whole_labels;
  std::array<std::string, k_type_codes + 1> at_labels;        // 40 characters
  std::array<std::string, k_type_codes + 1> at_short_labels;  // 8 characters
  std::array<std::string, k_type_codes + 1> screenline_names; // 40 characters
  std::int32_t ft_rows = 0;     // grid rows, the total row included
  std::int32_t at_columns = 0;  // grid columns, the total column included

  TypeMaps();
};

// The class maps' starting values: code n maps to n for 1..9 and to its first
// digit for 10..99.
void set_default_class_maps(TypeMaps& maps);

// The grid without a label file: 10 rows and 6 columns, totals included, every
// code mapped to the row or column of the same number, and the named labels.
void set_default_types(TypeMaps& maps);

// The labels of the total row and column.
void set_total_labels(TypeMaps& maps);

// One label record, the columns of NXLABELS.SYN taken apart.
struct LabelRecord {
  std::string type;
  std::int32_t code = 0;
  std::int32_t row = 0;  // validation row or column; 0 is not selected
  std::int32_t cls = 0;  // analysis class
  std::string short_name;
  std::string description;
};

// What the report says under a record's echo.
enum class LabelNote {
  none,
  out_of_range,    // code, row or column outside the tables: the record is ignored
  ft_class_limit,  // a facility-type class above k_ft_class_limit
  at_class_limit,  // an area-type class above k_at_class_limit
};

inline constexpr int k_ft_class_limit = 9;
inline constexpr int k_at_class_limit = 11;

// One record of the label file as the report echoes it.
struct LabelEcho {
  std::string text;  // the 80 columns, after the end-of-file mark is taken out
  LabelNote note = LabelNote::none;
  LabelRecord fields;
};

// The label file as read: its records in file order, and how reading ended.
struct LabelFile {
  bool present = false;  // without NXLABELS.SYN the grid is the default one
  std::vector<LabelEcho> records;
  // The last record names neither FT nor AT: the run ends after its echo.
  bool type_missing = false;
  // A field of the last record is not a whole number: the run ends with this
  // file-layer error after the record's echo.
  std::optional<RunExit> error;
  // Some record has a note: the run ends after the type lists.
  bool failed = false;
};

// Reads NXSCREEN.SYN and NXLABELS.SYN from `dir` and fills `maps`, the row and
// column counts included (with their total row and column). Both files are
// optional; without a label file the grid is the default one.
//
// In a validation run the records fill the FT and AT maps; in an analysis run
// the class maps. A record that is neither an FT nor an AT record, or that
// holds a field that is not a whole number, stops the reading (the caller ends
// the run after echoing it); a record that breaks a class limit or holds a
// code, row, column or class outside the tables gets a note and changes no map.
LabelFile read_labels(const std::filesystem::path& dir, bool analysis, TypeMaps& maps);

// Whether the label file selected facility-type (`facility`) or area-type code
// `code`, once `maps` is complete: its map entry in a validation run, its class
// one of the grid's rows or columns in an analysis run.
bool type_selected(const TypeMaps& maps, bool analysis, bool facility, int code);

// The label of grid row `row` whole: the label file's text, else the row's
// label as the report shows it.
const std::string& ft_whole_label(const TypeMaps& maps, int row);

// The grid row of FT code `code`: its FT map entry when the code lies in 1..99
// and the entry names a row above 0 and below the total row; else 0 (not
// selected).
int ft_cell(const TypeMaps& maps, int code);
// The grid column of AT code `code`, likewise below the total column.
int at_cell(const TypeMaps& maps, int code);

}  // namespace norax
