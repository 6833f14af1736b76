// Lane tables: one measure by facility-type cell (one line each) and lane
// class (lanes 1 to 8, 9 and more, all lanes), one section per area-type cell
// and a last section for all area types.
#pragma once

#include <string>
#include <string_view>

namespace norax {

class Report;
struct TypeMaps;

// Writes one lane table of the slot block `block` (F x A x 10 values, first
// index fastest, totals complete). The table starts on a new page; with F above
// 10 every area-type section does. Facility-type lines whose all-lanes value is
// 0 (after rounding, in a whole-number table) are left out. With
// `group_subtotals` and F above 10, a group of facility-type cells sharing a
// tens digit gets a subtotal line when two or more of its cells are non-zero.
// `decimals` is read only when `whole_numbers` is false.
void write_lane_table(Report& report, const std::string& year_alt, const TypeMaps& types, std::string_view title,
                    const float* block, int F, int A, bool whole_numbers, int decimals, bool group_subtotals);

}  // namespace norax
