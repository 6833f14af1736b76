// Twelve-column tables: one analysis-mode measure on one page, one line per
// facility-type cell and one column per area-type cell (the last being the
// all-area-types total), always for the all-lanes class.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "eval/stats.h"
#include "input/labels.h"
#include "base/report.h"

namespace norax {

inline constexpr int k_title_width = 59;  // titles are blank-padded to this width

// Writes one table on a new page. `block` holds one slot of the statistics
// block (F x A x 10 values, first index fastest); the page shows lane class 10.
// Cells 1..F-1 are facility-type rows and F their total; 1..A-1 area-type
// columns and A their total. In whole-number mode each value is rendered whole
// and a row whose rendered total is 0 is left out; otherwise each value is a
// fixed-point field with `decimals` places (0..9) and only a row total of
// exactly 0.0 leaves the row out. The totals line is always written. The title
// is printed without its trailing blanks (a wholly blank title as one blank).
void write_twelve_column_table(Report& report, const std::string& year_alt, const TypeMaps& types,
                            std::string_view title, const float* block, int F, int A, bool whole_numbers,
                            int decimals);

// One twelve-column table of the analysis run: the slot it shows (titled by
// its analysis wording) and how the values are rendered.
struct TwelveColumnUse {
  Slot slot;
  bool whole_numbers;
  int decimals;  // read in decimal mode only
};

inline constexpr int k_twelve_column_tables = 35;

// The 35 tables in the order they are written.
inline constexpr std::array<TwelveColumnUse, k_twelve_column_tables> k_twelve_column_uses = {{
    {Slot::sys_miles, false, 2},
    {Slot::lane_miles, false, 2},
    {Slot::dir_miles, false, 2},
    {Slot::avg_length, false, 2},
    {Slot::vmt_vol_cnt, true, 0},
    {Slot::vmt_cnt, true, 0},
    {Slot::vmt_ratio, false, 2},
    {Slot::vht_vol_cnt, true, 0},
    {Slot::vht_cnt, true, 0},
    {Slot::vht_ratio, false, 2},
    {Slot::vol_cnt, true, 0},
    {Slot::cnt, true, 0},
    {Slot::vol_ratio, false, 2},
    {Slot::vol_all, true, 0},
    {Slot::vol_pct, false, 2},
    {Slot::avg_vol, true, 0},
    {Slot::ff_speed, false, 2},
    {Slot::cong_speed, false, 2},
    {Slot::speed_change, false, 2},
    {Slot::vmt_v54, true, 0},
    {Slot::vht_ff_v54, true, 0},
    {Slot::vht_cong_v54, true, 0},
    {Slot::ff_speed_v54, false, 2},
    {Slot::cong_speed_v54, false, 2},
    {Slot::speed_change_v54, false, 2},
    {Slot::accidents, false, 2},
    {Slot::injuries, false, 2},
    {Slot::fatalities, false, 2},
    {Slot::co, true, 0},
    {Slot::hc, true, 0},
    {Slot::nox, true, 0},
    {Slot::fuel_gals, true, 0},
    {Slot::new_lane_miles, true, 0},
    {Slot::const_cost, true, 0},
    {Slot::delay, false, 2},
}};

}  // namespace norax
