// The label file NXLABELS.SYN and the screenline name file NXSCREEN.SYN: which
// facility types (FT) and area types (AT) the run reports, in which grid row
// or column each lands, and the labels of rows, columns and screenlines.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace norax {

class Report;
struct Console;
struct RunSettings;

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

// Reads NXSCREEN.SYN and NXLABELS.SYN from `dir` and fills `maps`, the row and
// column counts included (with their total row and column). Both files are
// optional; without a label file the grid is the default one and nothing is
// written.
//
// With a label file the header style flag becomes 1 (odd, the first page-header
// style) for the whole run, the file is echoed into the report and the selected
// and skipped types are listed on a page of their own. In a validation run the
// records fill the FT and AT maps; in an analysis run the class maps.
//
// Ends the run with "NORAX Abnormal Completion": at once for a record that is
// neither an FT nor an AT record (after a console line); after the lists when a
// record breaks a class limit or holds a code, row, column or class outside the
// tables (each such record gets a report line under its echo). A field that is
// not a whole number is a file-layer error.
void read_labels(const std::filesystem::path& dir, const RunSettings& settings, std::int16_t& header_style_flag,
                 Report& report, const Console& console, TypeMaps& maps);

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
