// The label file NXLABELS.SYN and the screenline name file NXSCREEN.SYN: which
// facility types (FT) and area types (AT) the run reports, in which grid row
// or column each lands, and the labels of rows, columns and screenlines.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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

}  // namespace norax
