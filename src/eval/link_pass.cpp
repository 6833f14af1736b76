#include "eval/link_pass.h"

#include <chrono>
#include <memory>
#include <vector>

#include "base/console.h"
#include "base/number_fields.h"
#include "eval/link_figures.h"
#include "input/profile.h"

namespace norax {
namespace {


// The state that carries over from one record to the next.
struct PassState {
  float speed = 0.0f;
  bool code_inconsistency = false;
};

// The sums of the link pass, one cell (facility-type cell, area-type cell,
// lane class) after the other with its slots side by side, so that a link's
// additions touch a few neighbouring cache lines. At the end of the pass they
// go into `stats`, which starts the pass cleared: each value there is then the
// same sum, added in the same order. In double precision they are the sums of
// the exact tables.
template <typename Real>
class CellSums {
 public:
  CellSums(int ft_cells, int at_cells)
      : m_ft_cells(ft_cells),
        m_at_cells(at_cells),
        m_values(static_cast<std::size_t>(ft_cells) * static_cast<std::size_t>(at_cells) * k_lane_classes *
                     k_slot_count,
                 Real(0)) {}

  // The slots of one cell, all indices from 1; slot s is at [s - 1].
  Real* cell(int ft_cell, int at_cell, int lane_class) {
    return m_values.data() +
           static_cast<std::size_t>((ft_cell - 1) + m_ft_cells * ((at_cell - 1) + m_at_cells * (lane_class - 1))) *
               k_slot_count;
  }

  void store_into(BasicStatsBlock<Real>& stats) const {
    const Real* values = m_values.data();
    for (int k = 1; k <= k_lane_classes; ++k)
      for (int j = 1; j <= m_at_cells; ++j)
        for (int i = 1; i <= m_ft_cells; ++i, values += k_slot_count)
          for (int slot = 1; slot <= k_slot_count; ++slot)
            stats.at(i, j, k, static_cast<Slot>(slot)) = values[slot - 1];
  }

 private:
  int m_ft_cells;
  int m_at_cells;
  std::vector<Real> m_values;
};

// FT and AT codes as the entry fields hold them: 8 bits at most.
constexpr int k_entry_codes = 256;

struct Pass {
  const LinkPassInputs& run;
  Evaluation& eval;
  const NetworkHeader& header;
  const RunSettings& settings;
  bool analysis;
  bool gencost;
  bool ascii;
  bool profile_present;
  int gls;
  int groups;
  int values;
  int counted;  // value columns 1..NORAXL make up the link volume
  double hour_percent;  // GEHPCT
  std::array<float, k_group_factors> factors;
  bool integer_sum;
  AuxSource& aux;
  PassState state;
  std::array<float, network_format::k_max_values> column_volumes{};
  CellSums<float> sums;
  std::unique_ptr<CellSums<double>> exact_sums;  // when the exact tables are wanted
  std::unique_ptr<PeriodVolumeTaker> period_volumes;  // with counts by period and class
  // ft_cell and at_cell of every code an entry can hold, under the run's maps.
  std::array<std::int16_t, k_entry_codes> ft_cells{};
  std::array<std::int16_t, k_entry_codes> at_cells{};

  explicit Pass(const LinkPassInputs& r)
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
        hour_percent(r.settings.geh_percent),
        factors(group_factors(r.header)),
        integer_sum((r.header.weighting_flag & 1) == 0 && r.header.group_values[1] < 100),
        aux(r.eval.aux),
        sums(r.eval.stats.ft_cells(), r.eval.stats.at_cells()) {
    if (eval.exact.wanted)
      exact_sums = std::make_unique<CellSums<double>>(eval.stats.ft_cells(), eval.stats.at_cells());
    if (eval.period_counts != nullptr && !eval.period_counts->empty()) {
      period_volumes =
          std::make_unique<PeriodVolumeTaker>(*eval.period_counts, eval.period_volumes, groups, values, counted);
    }
  }

  // Takes the cell maps as they stand when the pass starts.
  void map_cells() {
    for (int code = 0; code < k_entry_codes; ++code) {
      ft_cells[static_cast<std::size_t>(code)] = static_cast<std::int16_t>(ft_cell(run.types, code));
      at_cells[static_cast<std::size_t>(code)] = static_cast<std::int16_t>(at_cell(run.types, code));
    }
  }
  int ft_cell_of(int code) const {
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
        return static_cast<float>(counted > 0 ? column : std::int64_t{0});
      }
      const float product = static_cast<float>(link.volumes[0]) * factors[0];
      column_volumes[0] = 0.0f + product;
      return counted > 0 ? 0.0f + product : 0.0f;
    }
    if (integer_sum) {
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
    record.column_volumes = column_volumes.data();
    record.values = values;
    eval.link_export->add(record);
  }

  // How one record is classified: its cell, lane class and level of service,
  // which of its measures are defined, and in an analysis run its speed,
  // fuel and cost classes.
  struct Classes {
    int i = 0;
    int k = 0;
    int los = 0;
    bool d_ok = false;  // distance up to 99.99
    bool t_ok = false;  // distance and congested time
    bool f_ok = false;  // distance and free-flow time
    int speed_cls = 0;
    int fuel_cls = 0;
    int cost_row = k_cost_row_no_construction;
  };

  // One record's figures in the precision of the sums they go into.
  template <typename Real>
  struct Figures {
    Real dist, time, ff_time, vol, cnt, cap, w, lanes, new_lanes;
  };

  // Adds one record's measures into its cell's sums, the level-of-service
  // miles and the two costs: the one place that says which slot takes what,
  // for the report's single-precision sums and the exact ones alike (each
  // formula left to right, the constants in the sums' precision).
  template <typename Real>
  void add_measures(Real* const cell, BasicLosTable<Real>& los_miles, Real& users_cost, Real& maint_cost,
                    const Figures<Real>& f, const Classes& c) {
    auto add = [cell](Slot slot, Real value) { cell[slot_number(slot) - 1] += value; };
    // The rates are read in single precision; Real() widens them for the exact sums.
    const Real dist = f.dist, time = f.time, ff_time = f.ff_time, vol = f.vol, w = f.w;
    constexpr Real zero = 0;
    const bool d_ok = c.d_ok, t_ok = c.t_ok, f_ok = c.f_ok;
    auto add_compared = [&](Real ref) {
      add(Slot::vol_cnt, vol);
      add(Slot::cnt, ref);
      if (d_ok) {
        add(Slot::vmt_vol_cnt, dist * vol);
        add(Slot::vmt_cnt, dist * ref);
      }
      if (t_ok) {
        add(Slot::vht_vol_cnt, vol * time / Real(60));
        add(Slot::vht_cnt, ref * time / Real(60));
      }
    };

    if (!analysis) {
      if (f.cnt != zero) {
        add(Slot::links_cnt, w);
        add_compared(f.cnt);
      }
    } else if (f.cap != zero) {
      add_compared(f.cap);
    }

    add(Slot::links, w);
    add(Slot::vol_all, vol);
    if (d_ok) {
      add(Slot::vmt_all, dist * vol);
      if (t_ok) add(Slot::vht_all, vol * time / Real(60));
      add(Slot::sys_miles, dist * w);
      if (f_ok) {
        add(Slot::ff_miles, dist);
        add(Slot::vmt_v54, dist * vol);
      }
      add(Slot::lane_miles, f.lanes * dist);
      add(Slot::dir_miles, dist);
    }
    if (f_ok) {
      add(Slot::ff_time_sum, ff_time);
      add(Slot::vht_ff_v54, ff_time * vol / Real(60));
    }
    if (t_ok) {
      add(Slot::time_sum, time);
      add(Slot::vht_cong_v54, time * vol / Real(60));
    }

    if (d_ok) los_miles.at(c.i, c.los) += dist * w;

    if (analysis) {
      const Rates& rates = eval.rates;
      const auto ft = static_cast<std::size_t>(c.i);
      const auto speed_cls = static_cast<std::size_t>(c.speed_cls);
      const auto fuel_cls = static_cast<std::size_t>(c.fuel_cls);
      if (d_ok) {
        add(Slot::accidents, dist * vol / Real(1000000) * Real(rates.accident[ft]));
        add(Slot::injuries, dist * vol / Real(1000000) * Real(rates.injury[ft]));
        add(Slot::fatalities, dist * vol / Real(1000000) * Real(rates.fatality[ft]));
        add(Slot::co, dist * vol * Real(rates.co[speed_cls][ft]));
        add(Slot::hc, dist * vol * Real(rates.hc[speed_cls][ft]));
        add(Slot::nox, dist * vol * Real(rates.nox[speed_cls][ft]));
        add(Slot::fuel_gals, dist * vol * Real(rates.fuel[fuel_cls][ft]));
        add(Slot::new_lane_miles, f.new_lanes * Real(2) * dist * w);
        users_cost += dist * vol * Real(rates.users[fuel_cls][ft]);
        add(Slot::const_cost, w * dist * Real(rates.construction[static_cast<std::size_t>(c.cost_row)][ft]));
        maint_cost += w * dist * Real(rates.maintenance[static_cast<std::size_t>(c.k)][ft]);
      }
      add(Slot::delay, (time - ff_time) * vol / Real(60));
    }
  }

  void record(Link& link) {
    const int last_group = groups - 1;

    // GENCOST: the time field takes the alternative time, and the congested
    // time the free-flow time the entry held.
    if (gencost) {
      std::int16_t held = link.ff_time;
      link.ff_time = link.alt_time;
      link.congested[static_cast<std::size_t>(last_group)] = held;
    }

    AuxValues aux_values = aux.active() ? aux.lookup_aux(link.a_node, link.b_node, run.report) : AuxValues{};
    float vol = sum_volumes(link);
    if (eval.link_export != nullptr) export_link(link, aux_values.group_value, link.congested[static_cast<std::size_t>(last_group)], vol);

    if (profile_present ? (link.ft >= 50 && link.ft <= 59) : link.ft == 5) return;
    if (gls > 0 && aux_values.group_value != gls) return;

    const int i = ft_cell_of(link.ft);
    const int j = at_cell_of(link.area_type);
    if (i == 0 || j == 0) {
      eval.skip_file.skip_record(link.a_node, link.b_node, link.ft, link.area_type);
      if (eval.link_observer != nullptr)
        eval.link_observer->skip({link.a_node, link.b_node, link.ft, link.area_type, i != 0, j != 0});
      return;
    }

    const float dist = static_cast<float>(link.distance) * 0.01f;
    const float time = static_cast<float>(link.congested[static_cast<std::size_t>(last_group)]) * 0.01f;
    const float cnt = static_cast<float>(link.count);
    const float cap = static_cast<float>(link.capacity);
    const float ff_time = static_cast<float>(link.ff_time) * 0.01f;
    const std::int32_t screenline = aux_values.has_screenline ? aux_values.screenline : link.screenline;
    const float w = link.two_way ? 0.5f : 1.0f;
    int k = link.two_way ? 2 * link.lanes : link.lanes;
    if (k <= 0 || k > 9) k = 9;

    if (vol < 2.0f && (!link.two_way || link.a_node < link.b_node))
      eval.no_volume_list.push_back({link.a_node, link.b_node});

    if (link.check == 0 && time == 0.0f) return;

    Classes c;
    c.i = i;
    c.k = k;
    c.d_ok = dist <= 99.99f;
    c.t_ok = dist != 0.0f && time != 0.0f;
    c.f_ok = dist != 0.0f && ff_time != 0.0f;
    const bool t_ok = c.t_ok;
    float new_lanes = 0.0f;
    if (analysis) {
      if (dist != 0.0f && time != 0.0f) state.speed = dist / (time / 60.0f);
      c.speed_cls = speed_class(state.speed);
      c.fuel_cls = fuel_class(state.speed);
      const std::int32_t code = aux_values.construction_code;
      new_lanes = new_lanes_of_code(code);
      c.cost_row = cost_row_of_code(code);
      if (!construction_code_known(code) && !state.code_inconsistency) {
        state.code_inconsistency = true;
        run.console.message(" ***INFO*** CONSTRUCTION CODE INCONSISTENCY -- COST TABLE ZEROED");
      }
    }
    const int los = los_class_fast(vol, cap);
    c.los = los;

    add_measures(sums.cell(i, j, k), eval.los_miles, eval.users_cost, eval.maint_cost,
                 Figures<float>{dist, time, ff_time, vol, cnt, cap, w, static_cast<float>(link.lanes), new_lanes}, c);
    if (exact_sums) {
      // The same measures from the stored hundredths, in double precision.
      ExactTables& exact = eval.exact;
      add_measures(exact_sums->cell(i, j, k), exact.los_miles, exact.users_cost, exact.maint_cost,
                   Figures<double>{link.distance / 100.0, link.congested[static_cast<std::size_t>(last_group)] / 100.0,
                                   link.ff_time / 100.0, static_cast<double>(vol), static_cast<double>(link.count),
                                   static_cast<double>(link.capacity), static_cast<double>(w),
                                   static_cast<double>(link.lanes), static_cast<double>(new_lanes)},
                   c);
    }

    // The volumes of the rows of NXCOUNTS.CSV that count this evaluated record.
    if (period_volumes) period_volumes->take(link);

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
      evaluated.distance_hundredths = link.distance;
      evaluated.ff_time_hundredths = link.ff_time;
      evaluated.time_hundredths = link.congested[static_cast<std::size_t>(last_group)];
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
      form_link_figures(evaluated, hour_percent);
      evaluated.group_times = link.congested.data();
      evaluated.groups = groups;
      evaluated.stored_volumes = link.volumes.data();
      evaluated.values = values;
      evaluated.counted_values = counted;
      if (eval.observed_speeds != nullptr) {
        evaluated.speeds = eval.observed_speeds->find(link.a_node, link.b_node);
        if (evaluated.speeds != nullptr)
          for (const SpeedObservation& observation : *evaluated.speeds)
            if (observation.period < 0) evaluated.observed_speed = observation.speed_mph;
      }
      eval.link_observer->add(evaluated);
    }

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
      tally_screenline(eval.screenlines, crossing, analysis, run.report);
    }
  }
};

}  // namespace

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

int speed_class(float speed) {
  if (speed < 20.0f) return 1;
  if (speed >= 60.0f) return 10;
  // 20 up to 25 is class 2, and so on in steps of 5 mph: one class more for
  // every bound reached (counted without a branch per bound).
  return 2 + static_cast<int>(speed >= 25.0f) + static_cast<int>(speed >= 30.0f) + static_cast<int>(speed >= 35.0f) +
         static_cast<int>(speed >= 40.0f) + static_cast<int>(speed >= 45.0f) + static_cast<int>(speed >= 50.0f) +
         static_cast<int>(speed >= 55.0f);
}

int fuel_class(float speed) { return speed >= 65.0f ? 11 : speed_class(speed); }

void start_evaluation(Evaluation& eval, const TypeMaps& types) {
  eval.stats.resize(types.ft_rows, types.at_columns);
  eval.users_cost = 0.0f;
  eval.maint_cost = 0.0f;
  eval.accident_cost = 0.0f;
  eval.los_miles.clear();
  eval.los_percent.clear();
  eval.no_volume_list.clear();
  eval.screenlines.clear();
  eval.code_inconsistency = false;
  ExactTables& exact = eval.exact;
  exact.stats.resize(exact.wanted ? types.ft_rows : 0, exact.wanted ? types.at_columns : 0);
  exact.users_cost = 0.0;
  exact.maint_cost = 0.0;
  exact.los_miles.clear();
  exact.los_percent.clear();
}

void run_link_pass(const LinkPassInputs& inputs) {
  Evaluation& eval = inputs.eval;
  Pass pass(inputs);
  pass.aux.start_aux();
  pass.map_cells();
  LinkReader reader(inputs.network, inputs.header, inputs.settings.profile_present);
  Link link;
  // On a terminal, a pass that takes more than a second shows how far it has
  // come; the clock is looked at every 65536 entries.
  const auto started = std::chrono::steady_clock::now();
  bool progress_shown = false;
  std::int64_t entries = 0;
  while (reader.next(link)) {
    pass.record(link);
    if ((++entries & 0xFFFF) == 0 && inputs.console.err_is_terminal &&
        std::chrono::steady_clock::now() - started >= std::chrono::seconds(1)) {
      inputs.console.progress("norax: " + std::to_string(entries) + " link entries read");
      progress_shown = true;
    }
  }
  if (progress_shown) inputs.console.end_progress();
  if (pass.period_volumes) pass.period_volumes->finish();
  pass.sums.store_into(eval.stats);
  if (pass.exact_sums) pass.exact_sums->store_into(eval.exact.stats);
  eval.code_inconsistency = pass.state.code_inconsistency;
}

void finish_link_pass(Evaluation& eval, const TypeMaps& types, const Console& console) {
  eval.skip_file.finish_skip_file(console);
  finish_los(eval.los_miles, types.ft_rows - 1);
  if (eval.code_inconsistency) eval.stats.zero_slot(Slot::const_cost);
  if (!eval.exact.wanted) return;
  finish_los(eval.exact.los_miles, types.ft_rows - 1);
  if (eval.code_inconsistency) eval.exact.stats.zero_slot(Slot::const_cost);
}

}  // namespace norax
