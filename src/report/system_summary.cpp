/*
 * Writes the statistics summary page: the block-letter heading, then one line per entry of one of
 * two constant tables chosen by run kind. Each entry says where its value comes from. That is
 * either the grand-total cell of the statistics block for a slot, or one of the three costs passed
 * in. It also says whether the value prints whole or with two decimals, and whether the validation
 * counts note follows. Entries are separated by single blank lines, and labels come from
 * slot_summary_label unless the entry carries its own wording.
 */
#include "report/system_summary.h"

#include <span>
#include <string>
#include <string_view>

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

// With the label starting in column 5, the label field is 30 wide in validation (35-5) and 40 in
// analysis (45-5). The value then begins in column 35 or 45.
constexpr int k_label_column = 5;
constexpr int k_validation_value_column = 35;
constexpr int k_analysis_value_column = 45;
// A validation value ends by column 44 when whole (34+10) and by 47 when decimal (34+13). The note
// at column 50 therefore always follows at least two blanks.
constexpr int k_note_column = 50;
constexpr int k_whole_width = 10;
constexpr int k_decimal_width = 13;
constexpr int k_decimals = 2;

enum class Rendering { whole, decimal };

// Where a summary value comes from: a grand-total slot or a system-wide
// accumulator.
enum class Source { slot, users_cost, maint_cost, accident_cost };

// `slot` is read only when `source` is Source::slot, and `label` only when it is not.
struct SummaryLine {
  std::string_view label;  // the slot's summary wording when the source is a slot
  Source source;
  Slot slot;
  Rendering rendering;
  bool links_with_counts;  // validation form: the "(LINKS WITH COUNTS)" note
};

// Slot lines take their wording from slot_summary_label when written, so they store no label.
constexpr SummaryLine slot_line(Slot slot, Rendering rendering, bool note = false) {
  return {{}, Source::slot, slot, rendering, note};
}
// Cost totals are always printed as whole numbers and never carry the counts note.
constexpr SummaryLine total_line(std::string_view label, Source source) {
  return {label, source, Slot::links, Rendering::whole, false};
}

// Sixteen entries. The six VMT and VHT count and ratio lines carry the counts note.
constexpr SummaryLine k_validation_lines[] = {
    slot_line(Slot::links, Rendering::whole),
    slot_line(Slot::sys_miles, Rendering::decimal),
    slot_line(Slot::lane_miles, Rendering::decimal),
    slot_line(Slot::dir_miles, Rendering::decimal),
    slot_line(Slot::vmt_vol_cnt, Rendering::whole, true),
    slot_line(Slot::vmt_cnt, Rendering::whole, true),
    slot_line(Slot::vmt_ratio, Rendering::decimal, true),
    slot_line(Slot::vht_vol_cnt, Rendering::whole, true),
    slot_line(Slot::vht_cnt, Rendering::whole, true),
    slot_line(Slot::vht_ratio, Rendering::decimal, true),
    slot_line(Slot::vol_all, Rendering::whole),
    slot_line(Slot::avg_vol, Rendering::decimal),
    slot_line(Slot::vmt_all, Rendering::whole),
    slot_line(Slot::vht_all, Rendering::whole),
    slot_line(Slot::ff_speed, Rendering::decimal),
    slot_line(Slot::cong_speed, Rendering::decimal),
};

// Twenty-nine entries. These are the sixteen validation slots without notes, then accidents,
// injuries, fatalities, the three emissions, fuel, new lane miles and construction cost, the three
// passed-in costs, and delay last.
constexpr SummaryLine k_analysis_lines[] = {
    slot_line(Slot::links, Rendering::whole),
    slot_line(Slot::sys_miles, Rendering::decimal),
    slot_line(Slot::lane_miles, Rendering::decimal),
    slot_line(Slot::dir_miles, Rendering::decimal),
    slot_line(Slot::vmt_vol_cnt, Rendering::whole),
    slot_line(Slot::vmt_cnt, Rendering::whole),
    slot_line(Slot::vmt_ratio, Rendering::decimal),
    slot_line(Slot::vht_vol_cnt, Rendering::whole),
    slot_line(Slot::vht_cnt, Rendering::whole),
    slot_line(Slot::vht_ratio, Rendering::decimal),
    slot_line(Slot::vol_all, Rendering::whole),
    slot_line(Slot::avg_vol, Rendering::decimal),
    slot_line(Slot::vmt_all, Rendering::whole),
    slot_line(Slot::vht_all, Rendering::whole),
    slot_line(Slot::ff_speed, Rendering::decimal),
    slot_line(Slot::cong_speed, Rendering::decimal),
    slot_line(Slot::accidents, Rendering::decimal),
    slot_line(Slot::injuries, Rendering::decimal),
    slot_line(Slot::fatalities, Rendering::decimal),
    slot_line(Slot::co, Rendering::whole),
    slot_line(Slot::hc, Rendering::whole),
    slot_line(Slot::nox, Rendering::whole),
    slot_line(Slot::fuel_gals, Rendering::whole),
    slot_line(Slot::new_lane_miles, Rendering::whole),
    slot_line(Slot::const_cost, Rendering::whole),
    total_line("TOTAL ACCIDENT COST (DOLLARS)", Source::accident_cost),
    total_line("TOTAL USERS COST (DOLLARS)", Source::users_cost),
    total_line("TOTAL MAINTENANCE COST (DOLLARS)", Source::maint_cost),
    slot_line(Slot::delay, Rendering::decimal),
};

}  // namespace

void write_system_summary(Report& report, const StatsBlock& stats, float users_cost, float maint_cost,
                          float accident_cost, bool analysis) {
  const int ft_cells = stats.ft_cells();
  const int at_cells = stats.at_cells();
  // The last cell in each dimension holds the totals: all facility types, all area types and the
  // all-lanes class. That cell is the run's grand total.
  auto grand_total = [&](Slot slot) { return stats.at(ft_cells, at_cells, k_lane_classes, slot); };

  // Only the first heading line carries the form feed. Every heading line is shifted right by one
  // leading blank.
  report.line(std::string(1, k_form_feed) + " " + std::string(k_heading[0]));
  for (int n = 1; n < 5; ++n) report.line(" " + std::string(k_heading[n]));
  report.line("");
  report.line("");
  report.line("");

  // Validation leaves five blank lines before the first entry, analysis three.
  if (!analysis) {
    report.line("");
    report.line("");
  }

  const int value_column = analysis ? k_analysis_value_column : k_validation_value_column;
  bool first = true;
  for (const SummaryLine& entry : analysis ? std::span<const SummaryLine>(k_analysis_lines)
                                           : std::span<const SummaryLine>(k_validation_lines)) {
    // A blank line goes before every entry except the first, so the page ends on a value line.
    if (!first) report.line("");
    first = false;
    float value = 0.0f;
    switch (entry.source) {
      case Source::slot: value = grand_total(entry.slot); break;
      case Source::users_cost: value = users_cost; break;
      case Source::maint_cost: value = maint_cost; break;
      case Source::accident_cost: value = accident_cost; break;
    }
    const std::string_view label = entry.source == Source::slot ? slot_summary_label(entry.slot, analysis) : entry.label;
    // text_field pads or cuts the label to the field width, which fixes where the value starts for
    // both forms.
    std::string line = std::string(k_label_column - 1, ' ') + text_field(label, value_column - k_label_column);
    line += entry.rendering == Rendering::whole ? whole_field(value, k_whole_width)
                                                : fixed_field(value, k_decimal_width, k_decimals);
    if (entry.links_with_counts) {
      line.resize(k_note_column - 1, ' ');
      line += "(LINKS WITH COUNTS)";
    }
    report.line(line);
  }
}

}  // namespace norax
