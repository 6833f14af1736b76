/*
 * Writes the statistics summary page from the grand-total cell of the statistics block: a
 * block-letter heading, then one line for each entry of a constant table chosen by the run form.
 * Each entry names where its value comes from (a slot of the grand-total cell or one of the three
 * cost arguments) and whether it is rendered whole or with two decimals. The loop reads the chosen
 * table top to bottom, so the order of entries is the order of lines on the page. The analysis
 * form computes the accident cost before that loop, because the table's accident-cost entry reads
 * the value just stored in the caller's variable.
 */
#include "output/system_summary.h"

#include <span>
#include <string>
#include <string_view>

#include "input/rates.h"
#include "eval/stats.h"
#include "base/fields.h"
#include "base/report.h"

namespace norax {
namespace {

// STATISTICS in block letters; the first line follows the form feed and a blank.
constexpr std::string_view k_heading[] = {
    " ****  *****   ***   *****  *****   ****  *****  *****   ****   ****",
    "*        *    *   *    *      *    *        *      *    *      *",
    " ***     *    *****    *      *     ***     *      *    *       ***",
    "    *    *    *   *    *      *        *    *      *    *  *",
    "****     *    *   *    *    *****  ****     *    *****   ****  ****",
};

// Columns are 1-based page positions: a line starts with k_label_column - 1 blanks, the label is
// padded up to the value column, and a note is padded out to k_note_column. With 35 the label
// field is 30 wide; with 45 it is 40 wide.
constexpr int k_label_column = 5;
constexpr int k_validation_value_column = 35;
constexpr int k_analysis_value_column = 45;
constexpr int k_note_column = 50;
constexpr int k_whole_width = 10;
constexpr int k_decimal_width = 13;
constexpr int k_decimals = 2;

// whole renders through whole_field at k_whole_width; decimal renders through fixed_field at
// k_decimal_width with k_decimals places.
enum class Rendering { whole, decimal };

// Where a summary value comes from: a grand-total slot or a system-wide
// accumulator.
enum class Source { slot, users_cost, maint_cost, accident_cost };

// One line of the page. `slot` is read only when `source` is Source::slot; for the three cost
// sources the value comes from the function's arguments instead.
struct SummaryLine {
  std::string_view label;
  Source source;
  Slot slot;
  Rendering rendering;
  bool links_with_counts;  // validation form: the "(LINKS WITH COUNTS)" note
};

// The note defaults to false, so only entries that pass true carry "(LINKS WITH COUNTS)", and
// those all sit in the validation table.
constexpr SummaryLine slot_line(std::string_view label, Slot slot, Rendering rendering, bool note = false) {
  return {label, Source::slot, slot, rendering, note};
}
// Cost lines are always rendered whole and never carry the note; the slot they fill in is never
// read, because their source is not Source::slot.
constexpr SummaryLine total_line(std::string_view label, Source source) {
  return {label, source, Slot::links, Rendering::whole, false};
}

// The 16 validation lines. Only the three VMT and three VHT lines that compare volumes with counts
// carry the note.
constexpr SummaryLine k_validation_lines[] = {
    slot_line("TOTAL NUMBER OF LINKS", Slot::links, Rendering::whole),
    slot_line("TOTAL SYSTEM MILES", Slot::sys_miles, Rendering::decimal),
    slot_line("TOTAL LANE MILES", Slot::lane_miles, Rendering::decimal),
    slot_line("TOTAL DIRECTIONAL MILES", Slot::dir_miles, Rendering::decimal),
    slot_line("TOTAL VMT USING VOLUMES", Slot::vmt_vol_cnt, Rendering::whole, true),
    slot_line("TOTAL VMT USING COUNTS", Slot::vmt_cnt, Rendering::whole, true),
    slot_line("TOTAL VMT V/C", Slot::vmt_ratio, Rendering::decimal, true),
    slot_line("TOTAL VHT USING VOLUMES", Slot::vht_vol_cnt, Rendering::whole, true),
    slot_line("TOTAL VHT USING COUNTS", Slot::vht_cnt, Rendering::whole, true),
    slot_line("TOTAL VHT V/C", Slot::vht_ratio, Rendering::decimal, true),
    slot_line("TOTAL VOLUMES ALL LINKS", Slot::vol_all, Rendering::whole),
    slot_line("AVERAGE TOTAL VOLUME", Slot::avg_vol, Rendering::decimal),
    slot_line("TOTAL VMT ALL LINKS", Slot::vmt_all, Rendering::whole),
    slot_line("TOTAL VHT ALL LINKS", Slot::vht_all, Rendering::whole),
    slot_line("TOTAL ORIGINAL SPEED (MPH)", Slot::ff_speed, Rendering::decimal),
    slot_line("TOTAL CONGESTED SPEED (MPH)", Slot::cong_speed, Rendering::decimal),
};

// The 29 analysis lines. The accident, users and maintenance costs are the only entries not read
// from a slot; the accident cost is the value stored just before the loop.
constexpr SummaryLine k_analysis_lines[] = {
    slot_line("TOTAL NUMBER OF LINKS", Slot::links, Rendering::whole),
    slot_line("TOTAL SYSTEM MILES", Slot::sys_miles, Rendering::decimal),
    slot_line("TOTAL LANE MILES", Slot::lane_miles, Rendering::decimal),
    slot_line("TOTAL DIRECTIONAL MILES", Slot::dir_miles, Rendering::decimal),
    slot_line("TOTAL VMT USING VOLUMES", Slot::vmt_vol_cnt, Rendering::whole),
    slot_line("TOTAL VMT USING CAPACITY", Slot::vmt_cnt, Rendering::whole),
    slot_line("TOTAL VMT V/C", Slot::vmt_ratio, Rendering::decimal),
    slot_line("TOTAL VHT USING VOLUMES", Slot::vht_vol_cnt, Rendering::whole),
    slot_line("TOTAL VHT USING CAPACITY", Slot::vht_cnt, Rendering::whole),
    slot_line("TOTAL VHT V/C", Slot::vht_ratio, Rendering::decimal),
    slot_line("TOTAL VOLUMES ALL LINKS", Slot::vol_all, Rendering::whole),
    slot_line("AVERAGE TOTAL VOLUME", Slot::avg_vol, Rendering::decimal),
    slot_line("TOTAL VMT ALL LINKS", Slot::vmt_all, Rendering::whole),
    slot_line("TOTAL VHT ALL LINKS", Slot::vht_all, Rendering::whole),
    slot_line("TOTAL ORIGINAL SPEED (MPH)", Slot::ff_speed, Rendering::decimal),
    slot_line("TOTAL CONGESTED SPEED (MPH)", Slot::cong_speed, Rendering::decimal),
    slot_line("TOTAL ACCIDENTS", Slot::accidents, Rendering::decimal),
    slot_line("TOTAL INJURIES", Slot::injuries, Rendering::decimal),
    slot_line("TOTAL FATALITIES", Slot::fatalities, Rendering::decimal),
    slot_line("TOTAL CO EMISSIONS (KILOGRAMS)", Slot::co_grams, Rendering::whole),
    slot_line("TOTAL HC EMISSIONS (KILOGRAMS)", Slot::hc_grams, Rendering::whole),
    slot_line("TOTAL NO EMISSIONS (KILOGRAMS)", Slot::nox_grams, Rendering::whole),
    slot_line("TOTAL FUEL USE", Slot::fuel_gals, Rendering::whole),
    slot_line("TOTAL NEW LANE MILEAGE", Slot::new_lane_miles, Rendering::whole),
    slot_line("TOTAL CONSTRUCTION COST (X $1000)", Slot::const_cost, Rendering::whole),
    total_line("TOTAL ACCIDENT COST (DOLLARS)", Source::accident_cost),
    total_line("TOTAL USERS COST (DOLLARS)", Source::users_cost),
    total_line("TOTAL MAINTENANCE COST (DOLLARS)", Source::maint_cost),
    slot_line("TOTAL DELAY DUE TO CONGESTION (VEH-HRS)", Slot::delay, Rendering::decimal),
};

}  // namespace

// Reads nothing but the grand-total cell and the three cost values; `accident_cost` is written
// only in the analysis form and left as the caller passed it otherwise.
void write_system_summary(Report& report, const StatsBlock& stats, const Rates& rates, float users_cost, float maint_cost,
                        float& accident_cost, bool analysis) {
  const int ft_cells = stats.ft_cells();
  const int at_cells = stats.at_cells();
  // The grand-total cell is the one whose facility-type, area-type and lane-class indices equal
  // the cell counts, i.e. the total cell in all three dimensions.
  auto grand_total = [&](Slot slot) { return stats.at(ft_cells, at_cells, k_lane_classes, slot); };

  // Every heading line is indented by one blank; the form feed sits in front of the first line so
  // the page starts on a new sheet.
  report.line(std::string(1, k_form_feed) + " " + std::string(k_heading[0]));
  for (int n = 1; n < 5; ++n) report.line(" " + std::string(k_heading[n]));
  report.line("");
  report.line("");
  report.line("");

  // Accident cost = rate[1] × accidents + rate[2] × injuries + rate[3] × fatalities; index 0 of
  // the rates is not read. With rates 2000, 30000 and 1000000 and totals 10, 3 and 0.5 this gives
  // 20000 + 90000 + 500000 = 610000.
  if (analysis) {
    accident_cost = rates.accident_costs[1] * grand_total(Slot::accidents) +
                    rates.accident_costs[2] * grand_total(Slot::injuries) +
                    rates.accident_costs[3] * grand_total(Slot::fatalities);
  } else {
    // The validation form has two more blank lines under the heading than the analysis form.
    report.line("");
    report.line("");
  }

  const int value_column = analysis ? k_analysis_value_column : k_validation_value_column;
  // `first` keeps a blank line out in front of the first entry, so entries are separated by one
  // blank line rather than each preceded by one.
  bool first = true;
  for (const SummaryLine& entry : analysis ? std::span<const SummaryLine>(k_analysis_lines)
                                           : std::span<const SummaryLine>(k_validation_lines)) {
    if (!first) report.line("");
    first = false;
    float value = 0.0f;
    switch (entry.source) {
      case Source::slot: value = grand_total(entry.slot); break;
      case Source::users_cost: value = users_cost; break;
      case Source::maint_cost: value = maint_cost; break;
      case Source::accident_cost: value = accident_cost; break;
    }
    // In the analysis form this is 4 blanks plus a 40-wide label field, so the value starts at
    // column 45.
    std::string line = std::string(k_label_column - 1, ' ') + text_field(entry.label, value_column - k_label_column);
    line += entry.rendering == Rendering::whole ? whole_field(value, k_whole_width)
                                                : fixed_field(value, k_decimal_width, k_decimals);
    // Padding to k_note_column - 1 characters puts the note at column 50 whatever the width of the
    // value field before it.
    if (entry.links_with_counts) {
      line.resize(k_note_column - 1, ' ');
      line += "(LINKS WITH COUNTS)";
    }
    report.line(line);
  }
}

}  // namespace norax
