// The slots of the statistics block: their numbers, and their names and
// labels in one table, which the report pages, the summary page and the CSV
// files all read.
#pragma once

#include <string_view>

namespace norax {

inline constexpr int k_slot_count = 43;

// The measures, by slot number. Slots 8, 9, 10, 13, 18-21, 36, 37 and 41-43
// are derived after the link pass; the link pass adds into the others. The
// emission slots co, hc and nox sum grams during the pass and hold kilograms
// once the evaluation is complete.
enum class Slot : int {
  vmt_vol_cnt = 1,
  vmt_cnt = 2,
  vht_cnt = 3,
  vmt_all = 4,
  vht_vol_cnt = 5,
  time_sum = 6,
  delay = 7,
  vmt_ratio = 8,
  vht_ratio = 9,
  cong_speed = 10,
  sys_miles = 11,
  dir_miles = 12,
  vol_ratio = 13,
  links = 14,
  links_cnt = 15,
  vol_cnt = 16,
  cnt = 17,
  avg_vol = 18,
  links_pct = 19,
  avg_length = 20,
  vol_pct = 21,
  vol_all = 22,
  vht_all = 23,
  lane_miles = 24,
  accidents = 25,
  injuries = 26,
  fatalities = 27,
  co = 28,
  hc = 29,
  nox = 30,
  new_lane_miles = 31,
  const_cost = 32,
  fuel_gals = 33,
  ff_time_sum = 34,
  ff_miles = 35,
  ff_speed = 36,
  speed_change = 37,
  vmt_v54 = 38,
  vht_ff_v54 = 39,
  vht_cong_v54 = 40,
  cong_speed_v54 = 41,
  ff_speed_v54 = 42,
  speed_change_v54 = 43,
};

inline constexpr int slot_number(Slot slot) { return static_cast<int>(slot); }

// How the outputs name a slot. Where a page words a slot differently from
// another, the table has a column for each wording; an empty wording is the
// one to its left (an empty `title` means no page shows the slot).
struct SlotWording {
  // The CSV name: lowercase, with the unit where the value has one.
  std::string_view name;
  // The page title of a validation run (lane tables).
  std::string_view title;
  // The page title of an analysis run (twelve-column tables).
  std::string_view analysis_title;
  // The statistics summary page's line of a validation run.
  std::string_view summary;
  // The statistics summary page's line of an analysis run.
  std::string_view analysis_summary;
};

// By slot number, 1..43.
inline constexpr SlotWording k_slot_wordings[k_slot_count] = {
    {"vmt_vol_cnt", "TOTAL VMT USING VOLUMES ON LINKS WITH COUNTS", "TOTAL VMT USING VOLUMES ON LINKS WITH CAPACITIES", "TOTAL VMT USING VOLUMES", ""},
    {"vmt_cnt", "TOTAL VMT USING COUNTS ON LINKS WITH COUNTS", "TOTAL VMT USING CAPACITY", "TOTAL VMT USING COUNTS", "TOTAL VMT USING CAPACITY"},
    {"vht_cnt", "TOTAL VHT USING COUNTS ON LINKS WITH COUNTS", "TOTAL VHT USING CAPACITIES", "TOTAL VHT USING COUNTS", "TOTAL VHT USING CAPACITY"},
    {"vmt_all", "TOTAL VMT FOR ALL LINKS USING VOLUMES", "", "TOTAL VMT ALL LINKS", ""},
    {"vht_vol_cnt", "TOTAL VHT USING VOLUMES ON LINKS WITH COUNTS", "TOTAL VHT USING VOLUMES ON LINKS WITH CAPACITIES", "TOTAL VHT USING VOLUMES", ""},
    {"time_sum", "", "", "", ""},
    {"delay", "TOTAL DELAY DUE TO CONGESTION (VEH-HRS)", "", "TOTAL DELAY DUE TO CONGESTION (VEH-HRS)", ""},
    {"vmt_ratio", "RATIO OF VOLUME OVER COUNT VMT", "RATIO OF VOLUME OVER CAPACITY VMT", "TOTAL VMT V/C", ""},
    {"vht_ratio", "RATIO OF VOLUME OVER COUNT VHT", "RATIO OF VOLUME OVER CAPACITY VHT", "TOTAL VHT V/C", ""},
    {"cong_speed", "CONGESTED SPEEDS (MPH)", "", "TOTAL CONGESTED SPEED (MPH)", ""},
    {"sys_miles", "TOTAL SYSTEM MILES", "", "TOTAL SYSTEM MILES", ""},
    {"dir_miles", "TOTAL DIRECTIONAL SYSTEM MILES", "", "TOTAL DIRECTIONAL MILES", ""},
    {"vol_ratio", "RATIO OF VOLUME OVER COUNT VOLUMES", "RATIO OF VOLUME OVER CAPACITY", "", ""},
    {"links", "TOTAL NUMBER OF LINKS", "", "TOTAL NUMBER OF LINKS", ""},
    {"links_cnt", "PERCENTAGE OF LINKS WITH COUNTS", "", "", ""},
    {"vol_cnt", "TOTAL VOLUME ON ALL LINKS WITH COUNTS", "TOTAL VOLUME ON ALL LINKS WITH CAPACITIES", "", ""},
    {"cnt", "TOTAL COUNT VOLUME", "TOTAL CAPACITIES", "", ""},
    {"avg_vol", "AVERAGE TOTAL VOLUMES ON ALL LINKS", "", "AVERAGE TOTAL VOLUME", ""},
    {"links_pct", "LINK PERCENTAGES", "", "", ""},
    {"avg_length", "AVERAGE LINK LENGTH USING SYSTEM MILES", "", "", ""},
    {"vol_pct", "VOLUME PERCENTAGES ON ALL LINKS", "", "", ""},
    {"vol_all", "TOTAL VOLUME ON ALL LINKS", "", "TOTAL VOLUMES ALL LINKS", ""},
    {"vht_all", "TOTAL VHT FOR ALL LINKS USING VOLUMES", "", "TOTAL VHT ALL LINKS", ""},
    {"lane_miles", "TOTAL LANE MILES", "", "TOTAL LANE MILES", ""},
    {"accidents", "TOTAL ACCIDENT OCCURENCES", "", "TOTAL ACCIDENTS", ""},
    {"injuries", "TOTAL INJURY OCCURENCES", "", "TOTAL INJURIES", ""},
    {"fatalities", "TOTAL FATALITY OCCURENCES", "", "TOTAL FATALITIES", ""},
    {"co_kg", "TOTAL EMISSIONS OF CARBON MONOXIDE (KILOGRAMS)", "", "TOTAL CO EMISSIONS (KILOGRAMS)", ""},
    {"hc_kg", "TOTAL EMISSIONS OF HYDROCARBONS (KILOGRAMS)", "", "TOTAL HC EMISSIONS (KILOGRAMS)", ""},
    {"nox_kg", "TOTAL EMISSIONS OF OXIDES OF NITROGEN (KILOGRAMS)", "", "TOTAL NO EMISSIONS (KILOGRAMS)", ""},
    {"new_lane_miles", "TOTAL NEW LANE MILEAGE", "", "TOTAL NEW LANE MILEAGE", ""},
    {"const_cost", "TOTAL CONSTRUCTION COST (X $1000)", "", "TOTAL CONSTRUCTION COST (X $1000)", ""},
    {"fuel_gals", "TOTAL FUEL USE (GALS)", "", "TOTAL FUEL USE", ""},
    {"ff_time_sum", "", "", "", ""},
    {"ff_miles", "", "", "", ""},
    {"ff_speed", "ORIGINAL SPEEDS (MPH)", "", "TOTAL ORIGINAL SPEED (MPH)", ""},
    {"speed_change", "PERCENT CHANGE IN SPEEDS", "PERCENT CHANGE IN SPEED", "", ""},
    {"vmt_v54", "TOTAL VMT USING LINK VOLUMES (VELMAR.V54+)", "", "", ""},
    {"vht_ff_v54", "TOTAL VHT (FREE-FLOW TIME) USING LINK VOLUMES (VELMAR.V54+)", "", "", ""},
    {"vht_cong_v54", "TOTAL VHT (CONGESTED TIME) USING LINK VOLUMES (VELMAR.V54+)", "", "", ""},
    {"cong_speed_v54", "SPEEDS (CONGESTED TIME) USING LINK VOLUMES (VELMAR.V54+)", "", "", ""},
    {"ff_speed_v54", "SPEEDS (FREE-FLOW TIME) USING LINK VOLUMES (VELMAR.V54+)", "", "", ""},
    {"speed_change_v54", "PERCENT CHANGE IN SPEED USING LINK VOLUMES (VELMAR.V54+)", "", "", ""},
};

inline constexpr const SlotWording& slot_wording(Slot slot) { return k_slot_wordings[slot_number(slot) - 1]; }

// The CSV name of a slot.
inline constexpr std::string_view slot_name(Slot slot) { return slot_wording(slot).name; }

// The page title of a slot in a validation or an analysis run.
inline constexpr std::string_view slot_title(Slot slot, bool analysis) {
  const SlotWording& wording = slot_wording(slot);
  return analysis && !wording.analysis_title.empty() ? wording.analysis_title : wording.title;
}

// The summary page's label of a slot in a validation or an analysis run.
inline constexpr std::string_view slot_summary_label(Slot slot, bool analysis) {
  const SlotWording& wording = slot_wording(slot);
  return analysis && !wording.analysis_summary.empty() ? wording.analysis_summary : wording.summary;
}

}  // namespace norax
