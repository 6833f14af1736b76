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

// One twelve-column table of the analysis run: its title, the slot it shows and
// how the values are rendered.
struct TwelveColumnUse {
  std::string_view title;
  Slot slot;
  bool whole_numbers;
  int decimals;  // read in decimal mode only
};

inline constexpr int k_twelve_column_tables = 35;
// The tables before the emission slots change from grams to kilograms.
inline constexpr int k_tables_before_kilograms = 28;

// The 35 tables in the order they are written.
inline constexpr std::array<TwelveColumnUse, k_twelve_column_tables> k_twelve_column_uses = {{
    {"TOTAL SYSTEM MILES", Slot::sys_miles, false, 2},
    {"TOTAL LANE MILES", Slot::lane_miles, false, 2},
    {"TOTAL DIRECTIONAL SYSTEM MILES", Slot::dir_miles, false, 2},
    {"AVERAGE LINK LENGTH USING SYSTEM MILES", Slot::avg_length, false, 2},
    {"TOTAL VMT USING VOLUMES ON LINKS WITH CAPACITIES", Slot::vmt_vol_cnt, true, 0},
    {"TOTAL VMT USING CAPACITY", Slot::vmt_cnt, true, 0},
    {"RATIO OF VOLUME OVER CAPACITY VMT", Slot::vmt_ratio, false, 2},
    {"TOTAL VHT USING VOLUMES ON LINKS WITH CAPACITIES", Slot::vht_vol_cnt, true, 0},
    {"TOTAL VHT USING CAPACITIES", Slot::vht_cnt, true, 0},
    {"RATIO OF VOLUME OVER CAPACITY VHT", Slot::vht_ratio, false, 2},
    {"TOTAL VOLUME ON ALL LINKS WITH CAPACITIES", Slot::vol_cnt, true, 0},
    {"TOTAL CAPACITIES", Slot::cnt, true, 0},
    {"RATIO OF VOLUME OVER CAPACITY", Slot::vol_ratio, false, 2},
    {"TOTAL VOLUME ON ALL LINKS", Slot::vol_all, true, 0},
    {"VOLUME PERCENTAGES ON ALL LINKS", Slot::vol_pct, false, 2},
    {"AVERAGE TOTAL VOLUMES ON ALL LINKS", Slot::avg_vol, true, 0},
    {"ORIGINAL SPEEDS (MPH)", Slot::ff_speed, false, 2},
    {"CONGESTED SPEEDS (MPH)", Slot::cong_speed, false, 2},
    {"PERCENT CHANGE IN SPEED", Slot::speed_change, false, 2},
    {"TOTAL VMT USING LINK VOLUMES (VELMAR.V54+)", Slot::vmt_v54, true, 0},
    {"TOTAL VHT (FREE-FLOW TIME) USING LINK VOLUMES (VELMAR.V54+)", Slot::vht_ff_v54, true, 0},
    {"TOTAL VHT (CONGESTED TIME) USING LINK VOLUMES (VELMAR.V54+)", Slot::vht_cong_v54, true, 0},
    {"SPEEDS (FREE-FLOW TIME) USING LINK VOLUMES (VELMAR.V54+)", Slot::ff_speed_v54, false, 2},
    {"SPEEDS (CONGESTED TIME) USING LINK VOLUMES (VELMAR.V54+)", Slot::cong_speed_v54, false, 2},
    {"PERCENT CHANGE IN SPEED USING LINK VOLUMES (VELMAR.V54+)", Slot::speed_change_v54, false, 2},
    {"TOTAL ACCIDENT OCCURENCES", Slot::accidents, false, 2},
    {"TOTAL INJURY OCCURENCES", Slot::injuries, false, 2},
    {"TOTAL FATALITY OCCURENCES", Slot::fatalities, false, 2},
    {"TOTAL EMISSIONS OF CARBON MONOXIDE (KILOGRAMS)", Slot::co_grams, true, 0},
    {"TOTAL EMISSIONS OF HYDROCARBONS (KILOGRAMS)", Slot::hc_grams, true, 0},
    {"TOTAL EMISSIONS OF OXIDES OF NITROGEN (KILOGRAMS)", Slot::nox_grams, true, 0},
    {"TOTAL FUEL USE (GALS)", Slot::fuel_gals, true, 0},
    {"TOTAL NEW LANE MILEAGE", Slot::new_lane_miles, true, 0},
    {"TOTAL CONSTRUCTION COST (X $1000)", Slot::const_cost, true, 0},
    {"TOTAL DELAY DUE TO CONGESTION (VEH-HRS)", Slot::delay, false, 2},
}};

}  // namespace norax
