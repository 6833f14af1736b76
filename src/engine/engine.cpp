/*
 * Runs one evaluation pass over the network's links and fills the run's statistics. evaluate
 * clears the totals, checks for the rates file, prepares the auxiliary source, skip file and
 * rates, switches the cell maps to classes in an analysis run and writes the front pages; it then
 * reads every link through LinkReader and hands each one to Pass::record. Pass keeps settings
 * copied from the run, per-code cell lookups, the state carried from link to link, and a CellSums
 * block for the per-cell sums. These sums go into STATS once, after the last link, before the
 * end-of-pass steps and the reports.
 */
#include "engine/engine.h"

#include <vector>

#include "base/run_files.h"
#include "engine/auxiliary.h"
#include "engine/front_pages.h"
#include "input/link_export.h"
#include "report/report_driver.h"
#include "run/convert.h"
#include "run/run.h"
#include "run/run_exit.h"

namespace norax {
namespace {

// New lanes that construction codes 0..9 add, per direction pair.
constexpr float k_new_lanes[10] = {0.0f, 1.0f, 2.0f, 3.0f, 1.0f, 1.0f, 2.0f, 1.0f, 2.0f, 3.0f};
// The construction-rates row used for code 0 and for codes outside 1..10; code 10 picks this same
// row.
constexpr int k_cost_row_no_construction = 10;

// The state that carries over from one record to the next.
struct PassState {
  // The last speed computed; a link without distance or time keeps the speed of the link before
  // it.
  float speed = 0.0f;
  // Set at the first construction code outside 0..10, so the console notice appears once and
  // CONST_COST is zeroed after the pass.
  bool code_inconsistency = false;
};

// The sums of the link pass, one cell (facility-type cell, area-type cell,
// lane class) after the other with its slots side by side, so that a link's
// additions touch a few neighbouring cache lines. At the end of the pass they
// go into `STATS`, which starts the pass cleared: each value there is then the
// same sum, added in the same order.
class CellSums {
 public:
  // Every sum starts at zero; the block holds ft_cells × at_cells × k_lane_classes cells of
  // k_slot_count floats each.
  CellSums(int ft_cells, int at_cells)
      : m_ft_cells(ft_cells),
        m_at_cells(at_cells),
        m_values(static_cast<std::size_t>(ft_cells) * static_cast<std::size_t>(at_cells) * k_lane_classes *
                     k_slot_count,
                 0.0f) {}

  // The slots of one cell, all indices from 1; slot s is at [s - 1].
  float* cell(int ft_cell, int at_cell, int lane_class) {
    // The facility cell varies fastest, then the area cell, then the lane class: with 5 facility
    // cells and 3 area cells, cell (2, 1, 1) starts at 1 × k_slot_count and cell (1, 2, 1) at 5 ×
    // k_slot_count.
    return m_values.data() +
           static_cast<std::size_t>((ft_cell - 1) + m_ft_cells * ((at_cell - 1) + m_at_cells * (lane_class - 1))) *
               k_slot_count;
  }

  void store_into(StatsBlock& stats) const {
    const float* values = m_values.data();
    // The loops run in the same order cell() lays the block out, so one pointer steps through it.
    for (int k = 1; k <= k_lane_classes; ++k)
      for (int j = 1; j <= m_at_cells; ++j)
        for (int i = 1; i <= m_ft_cells; ++i, values += k_slot_count)
          for (int slot = 1; slot <= k_slot_count; ++slot)
            stats.at(i, j, k, static_cast<Slot>(slot)) = values[slot - 1];
  }

 private:
  int m_ft_cells;
  int m_at_cells;
  std::vector<float> m_values;
};

// FT and AT codes as the entry fields hold them: 8 bits at most.
constexpr int k_entry_codes = 256;

struct Pass {
  Run& run;
  Evaluation& eval;
  const NetworkHeader& header;
  const RunSettings& settings;
  bool analysis;
  bool gencost;
  bool ascii;
  bool profile_present;
  // When positive, only links whose auxiliary group value equals it are counted.
  int gls;
  int groups;
  int values;
  int counted;  // value columns 1..NORAXL make up the link volume
  std::array<float, k_group_factors> factors;
  // True when the weighting bit is clear and group_values[1] is below 100; column sums are then
  // exact whole numbers, with no group factors applied.
  bool integer_sum;
  AuxSource aux;
  PassState state;
  // Each value column's sum over the groups for the current link, filled by sum_volumes and read
  // by the link export.
  std::array<float, network_format::k_max_values> column_volumes{};
  CellSums sums;
  // ft_cell and at_cell of every code an entry can hold, under the run's maps.
  std::array<std::int16_t, k_entry_codes> ft_cells{};
  std::array<std::int16_t, k_entry_codes> at_cells{};

  // Settings are copied once so record reads plain members; counted is NORAXL capped at the
  // header's number of value columns.
  explicit Pass(Run& r)
      : run(r),
        eval(r.eval),
        header(r.header),
        settings(r.settings),
        analysis(r.settings.analysis),
        gencost(r.settings.gencost),
        ascii(r.settings.ascii),
        profile_present(r.settings.profile_present),
        gls(r.settings.gls),
        groups(r.header.groups),
        values(r.header.values),
        counted(r.settings.noraxl < r.header.values ? r.settings.noraxl : r.header.values),
        factors(group_factors(r.header)),
        integer_sum((r.header.weighting_flag & 1) == 0 && r.header.group_values[1] < 100),
        sums(r.eval.STATS.ft_cells(), r.eval.STATS.at_cells()) {}

  // Takes the cell maps as they stand when the pass starts.
  void map_cells() {
    // Codes 0..255 are looked up once here rather than for each link, so this must run after
    // evaluate has made the maps final.
    for (int code = 0; code < k_entry_codes; ++code) {
      ft_cells[static_cast<std::size_t>(code)] = static_cast<std::int16_t>(ft_cell(run.types, code));
      at_cells[static_cast<std::size_t>(code)] = static_cast<std::int16_t>(at_cell(run.types, code));
    }
  }
  int ft_cell_of(int code) const {
    // Codes outside 0..255 fall back to the live lookup.
    return code >= 0 && code < k_entry_codes ? ft_cells[static_cast<std::size_t>(code)] : ft_cell(run.types, code);
  }
  int at_cell_of(int code) const {
    return code >= 0 && code < k_entry_codes ? at_cells[static_cast<std::size_t>(code)] : at_cell(run.types, code);
  }

  // The link volume (columns 1..NORAXL) and every column's sum over the groups.
  float sum_volumes(const Link& link) {
    if (groups == 1 && values == 1) {
      // One group and one column: the same sums with the loops unrolled.
      if (integer_sum) {
        const std::int64_t column = link.volumes[0];
        column_volumes[0] = static_cast<float>(column);
        // With NORAXL at 0 the column sum is still kept, but the link volume is 0.
        return static_cast<float>(counted > 0 ? column : std::int64_t{0});
      }
      const float product = static_cast<float>(link.volumes[0]) * factors[0];
      // Adding to 0.0f repeats the general loop's first step, where every sum starts at 0.0f, so
      // both paths give the same value.
      column_volumes[0] = 0.0f + product;
      return counted > 0 ? 0.0f + product : 0.0f;
    }
    if (integer_sum) {
      // Volumes are summed exactly in 64 bits and converted to float once per column and once for
      // the total.
      std::int64_t total = 0;
      for (int v = 0; v < values; ++v) {
        std::int64_t column = 0;
        for (int g = 0; g < groups; ++g) column += link.volume(g, v, values);
        column_volumes[static_cast<std::size_t>(v)] = static_cast<float>(column);
        if (v < counted) total += column;
      }
      return static_cast<float>(total);
    }
    float total = 0.0f;
    for (int v = 0; v < values; ++v) {
      float column = 0.0f;
      for (int g = 0; g < groups; ++g) {
        float product = static_cast<float>(link.volume(g, v, values)) * factors[static_cast<std::size_t>(g)];
        // The total and the column add the same products, but the total takes only the counted
        // columns: with 3 columns, NORAXL 2 and 2 groups, the total holds the four products of
        // columns 1 and 2.
        if (v < counted) total += product;
        column += product;
      }
      column_volumes[static_cast<std::size_t>(v)] = column;
    }
    return total;
  }

  void export_link(const Link& link, std::int32_t group_value, std::int16_t congested, float vol) {
    LinkExportRecord record{};
    record.a_node = link.a_node;
    record.b_node = link.b_node;
    record.ft = link.ft;
    record.at = link.area_type;
    record.lanes = link.lanes;
    record.group_value = group_value;
    record.distance = link.distance;
    record.ff_time = link.ff_time;
    record.congested_time = congested;
    record.volume = vol;
    record.capacity = link.capacity;
    record.count = link.count;
    // Points at this pass's array, which sum_volumes filled for this link just before.
    record.column_volumes = column_volumes.data();
    record.values = values;
    write_link_export(eval.link_export, record, settings.counts);
  }

  void record(Link& link) {
    const int last_group = groups - 1;

    // GENCOST: the time field takes the alternative time, and the congested
    // time the free-flow time the entry held.
    if (gencost) {
      // The swap comes before anything reads the times, so the export, the sums and the observer
      // all see the swapped values.
      std::int16_t held = link.ff_time;
      link.ff_time = link.alt_time;
      link.congested[static_cast<std::size_t>(last_group)] = held;
    }

    AuxValues aux_values = aux.active() ? aux.lookupAux(link.a_node, link.b_node, run.report) : AuxValues{};
    // The volume is summed and exported before the filters below, so the export holds every link,
    // including those left out of the sums.
    float vol = sum_volumes(link);
    if (ascii) export_link(link, aux_values.group_value, link.congested[static_cast<std::size_t>(last_group)], vol);

    // Links dropped here reach no sum: facility types 50..59 when a profile is present, otherwise
    // facility type 5.
    if (profile_present ? (link.ft >= 50 && link.ft <= 59) : link.ft == 5) return;
    if (gls > 0 && aux_values.group_value != gls) return;

    const int i = ft_cell_of(link.ft);
    const int j = at_cell_of(link.area_type);
    // A code mapped to cell 0 is not counted; the link goes to the skip file instead.
    if (i == 0 || j == 0) {
      eval.skip_file.skipRecord(link.a_node, link.b_node, link.ft, link.area_type);
      return;
    }

    // Distance and times are held in hundredths: a distance of 1234 is 12.34 miles and a time of
    // 250 is 2.5 minutes.
    const float dist = static_cast<float>(link.distance) * 0.01f;
    const float time = static_cast<float>(link.congested[static_cast<std::size_t>(last_group)]) * 0.01f;
    const float cnt = static_cast<float>(link.count);
    const float cap = static_cast<float>(link.capacity);
    const float ff_time = static_cast<float>(link.ff_time) * 0.01f;
    // A screenline from the auxiliary source takes the place of the link's own.
    const std::int32_t screenline = aux_values.has_screenline ? aux_values.screenline : link.screenline;
    // A two-way link weighs half in the link count and in the system, new-lane and cost miles.
    const float w = link.two_way ? 0.5f : 1.0f;
    // Lanes are doubled for a two-way link, and anything outside 1..9 becomes 9: 3 lanes two-way
    // give class 6, 5 lanes two-way give 9.
    int k = link.two_way ? 2 * link.lanes : link.lanes;
    if (k <= 0 || k > 9) k = 9;

    // A two-way link is listed once, from its lower-numbered end.
    if (vol < 2.0f && (!link.two_way || link.a_node < link.b_node))
      eval.NOVOL_LIST.push_back({link.a_node, link.b_node});

    // Links with check 0 and no congested time stop here: they are in the export and the no-volume
    // list but in no sum.
    if (link.check == 0 && time == 0.0f) return;

    // Distances above 99.99 are kept out of every mile-based sum; the time and free-flow flags
    // also need a distance, so the speeds built from them never divide by zero.
    const bool d_ok = dist <= 99.99f;
    const bool t_ok = dist != 0.0f && time != 0.0f;
    const bool f_ok = dist != 0.0f && ff_time != 0.0f;

    float* const cell = sums.cell(i, j, k);
    auto add = [cell](Slot slot, float value) { cell[slot_number(slot) - 1] += value; };
    // Adds the link against a reference value: the count in a plain run, the capacity in an
    // analysis run.
    auto add_compared = [&](float ref) {
      add(Slot::VOL_CNT, vol);
      add(Slot::CNT, ref);
      if (d_ok) {
        add(Slot::VMT_VOL_CNT, dist * vol);
        add(Slot::VMT_CNT, dist * ref);
      }
      if (t_ok) {
        add(Slot::VHT_VOL_CNT, vol * time / 60.0f);
        add(Slot::VHT_CNT, ref * time / 60.0f);
      }
    };

    int speed_cls = 0;
    int fuel_cls = 0;
    float new_lanes = 0.0f;
    int cost_row = k_cost_row_no_construction;
    if (!analysis) {
      if (cnt != 0.0f) {
        add(Slot::LINKS_CNT, w);
        add_compared(cnt);
      }
    } else {
      if (dist != 0.0f && time != 0.0f) state.speed = dist / (time / 60.0f);
      speed_cls = speed_class(state.speed);
      fuel_cls = fuel_class(state.speed);
      const std::int32_t code = aux_values.construction_code;
      // Only codes 0..9 add lanes; code 10 picks a cost row but adds none.
      new_lanes = code >= 0 && code <= 9 ? k_new_lanes[code] : 0.0f;
      // Code 0 keeps the no-construction row quietly; any other code outside 1..10 also takes it
      // and raises the one-time notice.
      if (code >= 1 && code <= 10) {
        cost_row = code;
      } else if (code != 0) {
        cost_row = k_cost_row_no_construction;
        if (!state.code_inconsistency) {
          state.code_inconsistency = true;
          run.env.console.message(" ***INFO*** CONSTRUCTION CODE INCONSISTENCY -- COST TABLE ZEROED");
        }
      }
      if (cap != 0.0f) add_compared(cap);
    }

    add(Slot::LINKS, w);
    add(Slot::VOL_ALL, vol);
    if (d_ok) {
      add(Slot::VMT_ALL, dist * vol);
      if (t_ok) add(Slot::VHT_ALL, vol * time / 60.0f);
      add(Slot::SYS_MILES, dist * w);
      if (f_ok) {
        add(Slot::FF_MILES, dist);
        add(Slot::VMT_V54, dist * vol);
      }
      add(Slot::LANE_MILES, static_cast<float>(link.lanes) * dist);
      add(Slot::DIR_MILES, dist);
    }
    if (f_ok) {
      add(Slot::FF_TIME_SUM, ff_time);
      add(Slot::VHT_FF_V54, ff_time * vol / 60.0f);
    }
    if (t_ok) {
      add(Slot::TIME_SUM, time);
      add(Slot::VHT_CONG_V54, time * vol / 60.0f);
    }

    // The LOS class is found for each counted link, but its miles are added only within the
    // distance bound.
    const int los = los_class_fast(vol, cap);
    if (d_ok) eval.LOS_MILES.at(i, los) += dist * w;

    if (analysis) {
      const Rates& rates = eval.rates;
      // Rate tables are indexed by the facility cell i, not by the code.
      const auto ft = static_cast<std::size_t>(i);
      if (d_ok) {
        // Rates are per million vehicle-miles: 2 miles at volume 500000 make one million, adding
        // the rate itself.
        add(Slot::ACCIDENTS, dist * vol / 1000000.0f * rates.accident[ft]);
        add(Slot::INJURIES, dist * vol / 1000000.0f * rates.injury[ft]);
        add(Slot::FATALITIES, dist * vol / 1000000.0f * rates.fatality[ft]);
        add(Slot::CO_GRAMS, dist * vol * rates.co[static_cast<std::size_t>(speed_cls)][ft]);
        add(Slot::HC_GRAMS, dist * vol * rates.hc[static_cast<std::size_t>(speed_cls)][ft]);
        add(Slot::NOX_GRAMS, dist * vol * rates.nox[static_cast<std::size_t>(speed_cls)][ft]);
        add(Slot::FUEL_GALS, dist * vol * rates.fuel[static_cast<std::size_t>(fuel_cls)][ft]);
        add(Slot::NEW_LANE_MILES, new_lanes * 2.0f * dist * w);
        // User and maintenance costs go into run totals, not into a cell; maintenance takes its
        // row from the lane class k.
        eval.USERS_COST += dist * vol * rates.users[static_cast<std::size_t>(fuel_cls)][ft];
        add(Slot::CONST_COST, w * dist * rates.construction[static_cast<std::size_t>(cost_row)][ft]);
        eval.MAINT_COST += w * dist * rates.maintenance[static_cast<std::size_t>(k)][ft];
      }
      // Delay takes no distance bound: (congested − free-flow minutes) × volume, in hours.
      add(Slot::DELAY, (time - ff_time) * vol / 60.0f);
    }

    // The observer gets each link that reached the sums, with both its codes and its cells.
    if (eval.link_observer != nullptr) {
      EvaluatedLink evaluated;
      evaluated.a_node = link.a_node;
      evaluated.b_node = link.b_node;
      evaluated.ft_code = link.ft;
      evaluated.ft_cell = i;
      evaluated.at_code = link.area_type;
      evaluated.at_cell = j;
      evaluated.lanes = link.lanes;
      evaluated.lane_class = k;
      evaluated.weight = w;
      evaluated.two_way = link.two_way;
      evaluated.miles = dist;
      evaluated.ff_minutes = ff_time;
      evaluated.minutes = time;
      evaluated.speed = t_ok ? dist / (time / 60.0f) : 0.0f;
      evaluated.volume = vol;
      evaluated.count = cnt;
      evaluated.capacity = cap;
      evaluated.los_class = los;
      evaluated.screenline = screenline;
      evaluated.construction_code = aux_values.construction_code;
      evaluated.group_value = aux_values.group_value;
      eval.link_observer->add(evaluated);
    }

    // A screenline of 0 means the link is not tallied on any screenline.
    if (screenline != 0) {
      ScreenlineRecord crossing;
      crossing.a_node = link.a_node;
      crossing.b_node = link.b_node;
      crossing.ft = link.ft;
      crossing.at = link.area_type;
      crossing.two_way = link.two_way;
      crossing.screenline = screenline;
      crossing.volume = vol;
      crossing.count = cnt;
      crossing.capacity = cap;
      tallyScreenline(eval.screenlines, crossing, analysis, run.report);
    }
  }
};

}  // namespace

// One factor per group up to k_group_factors: equal shares when the weighting bit is clear (3
// groups give 1/3 each), otherwise the group's value over 30000 (15000 gives 0.5); with more than
// 10 groups the value is read from its digits.
std::array<float, k_group_factors> group_factors(const NetworkHeader& header) {
  std::array<float, k_group_factors> factors{};
  const int groups = header.groups;
  for (int g = 0; g < groups && g < k_group_factors; ++g) {
    if ((header.weighting_flag & 1) == 0) {
      factors[static_cast<std::size_t>(g)] = 1.0f / static_cast<float>(groups);
    } else {
      std::int32_t value = groups <= 10 ? header.group_values[static_cast<std::size_t>(g)]
                                        : digits_to_integer(header.group_value_texts[static_cast<std::size_t>(g)]);
      factors[static_cast<std::size_t>(g)] = static_cast<float>(value) / 30000.0f;
    }
  }
  return factors;
}

// 18 mph is class 1, 20 is class 2, 37 is class 5, 60 and above class 10.
int speed_class(float speed) {
  if (speed < 20.0f) return 1;
  if (speed >= 60.0f) return 10;
  // 20 up to 25 is class 2, and so on in steps of 5 mph: one class more for
  // every bound reached (counted without a branch per bound).
  return 2 + static_cast<int>(speed >= 25.0f) + static_cast<int>(speed >= 30.0f) + static_cast<int>(speed >= 35.0f) +
         static_cast<int>(speed >= 40.0f) + static_cast<int>(speed >= 45.0f) + static_cast<int>(speed >= 50.0f) +
         static_cast<int>(speed >= 55.0f);
}

// Fuel classes match speed classes below 65 mph and add an 11th class from there on.
int fuel_class(float speed) { return speed >= 65.0f ? 11 : speed_class(speed); }

void evaluate(Run& run) {
  Evaluation& eval = run.eval;
  const std::filesystem::path& dir = run.env.dir;
  // The facility rows less one, the row count handed to finishLos.
  const int nf = run.types.ft_rows - 1;

  // 1. Clear the accumulators and side tables.
  eval.STATS.resize(run.types.ft_rows, run.types.at_columns);
  // Totals kept outside STATS start at zero for each evaluation.
  eval.USERS_COST = 0.0f;
  eval.MAINT_COST = 0.0f;
  eval.ACCIDENT_COST = 0.0f;
  eval.LOS_MILES.clear();
  eval.LOS_PERCENT.clear();
  eval.NOVOL_LIST.clear();
  eval.screenlines.clear();

  // 2. The rates file must be there before anything else is read.
  if (!input_present(dir / k_rates_file_name, k_rates_file_name))
    file_error(std::string(k_rates_file_name) + ": file not found");

  // Pass sizes its CellSums from STATS, so STATS must already be resized.
  Pass pass(run);
  // 3-7.
  pass.aux.prepareAux(dir, run.settings, run.report, run.env.console);
  eval.skip_file.remove_old(dir);
  // The auxiliary file is opened here only when no dBASE table is named.
  if (!run.settings.dbf_table_named) pass.aux.openAux(dir, run.header.node_range, run.report);
  eval.rates = readRates(dir);

  // 8. In an analysis run the cells are facility and area classes.
  eval.run_type = run.settings.analysis ? 2 : 1;
  if (run.settings.analysis) {
    // The class maps replace the run's maps in place; map_cells, called later, picks them up.
    run.types.ft_map = run.types.ft_class_map;
    run.types.at_map = run.types.at_class_map;
  }

  // 9-10.
  writeFrontPages(run.report, run.header.date_field, run.header.time_field, run.settings.analysis);
  if (run.settings.analysis) printRatePages(run.report, eval.rates);
  pass.aux.startAux();

  // The link export must exist before the pass, since record writes each link to it.
  if (run.settings.ascii) eval.link_export.create(dir / k_link_export_file_name, k_link_export_file_name);

  pass.map_cells();
  LinkReader reader(run.network, run.header, run.settings.profile_present);
  Link link;
  while (reader.next(link)) pass.record(link);
  // The sums enter STATS only after the last link, in one ordered copy.
  pass.sums.store_into(eval.STATS);

  // End of the pass.
  if (run.settings.ascii) {
    eval.link_export.close();
    eval.screenline_export.create(dir / k_screenline_export_file_name, k_screenline_export_file_name);
  }
  eval.skip_file.finishSkipFile(run.env.console);
  finishLos(eval.LOS_MILES, nf);
  // The slot is zeroed after the copy, so one inconsistent code clears CONST_COST in every cell.
  if (pass.state.code_inconsistency) eval.STATS.zeroSlot(Slot::CONST_COST);
  // The reports come last, once every table is final.
  WriteReports(run);
}

}  // namespace norax
