#include "input/labels.h"

#include "report/fields.h"

namespace norax {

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

}  // namespace norax
