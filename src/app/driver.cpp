#include "app/driver.h"

#include <memory>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/fields.h"
#include "base/run_exit.h"
#include "base/run_files.h"
#include "base/text_file.h"
#include "eval/data_checks.h"
#include "input/control_file.h"
#include "eval/fit_statistics.h"
#include "eval/fit_table.h"
#include "eval/link_pass.h"
#include "eval/speed_fit.h"
#include "eval/vmt_fit.h"
#include "input/inventory.h"
#include "input/observed_speeds.h"
#include "input/period_map.h"
#include "eval/totals.h"
#include "input/network_format.h"
#include "input/node_coordinates.h"
#include "input/link_names.h"
#include "input/node_map.h"
#include "input/period_counts.h"
#include "export/csv_outputs.h"
#include "report/dbf_listing.h"
#include "export/fit_csv.h"
#include "export/period_csv.h"
#include "report/front_pages.h"
#include "page/html_map.h"
#include "report/label_pages.h"
#include "export/link_export.h"
#include "export/link_geojson.h"
#include "export/output_files.h"
#include "report/rate_pages.h"
#include "report/report_driver.h"

namespace norax {
namespace {

// Hands every evaluated record to each of the optional outputs that want it.
class LinkFanOut : public LinkObserver {
 public:
  void attach(LinkObserver& observer) { m_observers.push_back(&observer); }
  bool empty() const { return m_observers.empty(); }
  void add(const EvaluatedLink& link) override {
    for (LinkObserver* observer : m_observers) observer->add(link);
  }
  void skip(const SkippedLink& link) override {
    for (LinkObserver* observer : m_observers) observer->skip(link);
  }

 private:
  std::vector<LinkObserver*> m_observers;
};

void settle_title(Run& run) {
  std::filesystem::path path = run.env.dir / k_title_file_name;
  if (input_present(path, k_title_file_name)) {
    TextFile title = TextFile::open(path, k_title_file_name);
    title.expect_next("the run title record");
    run.title = title.record(80);
  } else {
    run.title = text_field(run.header.text, 80);
  }
}

void enter_stage(Run& run, const char* what, std::string file) {
  run.stage.what = what;
  run.stage.file = std::move(file);
}

// The periods of the period map; without one, those the counts name, in the
// order first named.
std::vector<PeriodEntry> map_periods(const PeriodMap& periods, const PeriodCounts& counts) {
  if (periods.present) return periods.periods;
  std::vector<PeriodEntry> named;
  for (const CountStratum& stratum : counts.strata) {
    if (stratum.period.empty()) continue;
    bool seen = false;
    for (const PeriodEntry& entry : named) seen = seen || entry.name == stratum.period;
    if (!seen)
      named.push_back({stratum.period, stratum.group < 0 ? std::nullopt : std::optional<int>(stratum.group + 1),
                       std::nullopt, 0});
  }
  return named;
}

constexpr const char* k_labels_abnormal_end = "NORAX Abnormal Completion";
constexpr const char* k_type_missing_message = " ***CRITICAL*** NO \"FT\" OR \"AT\" ON NXLABELS.SYN FILE";

}  // namespace

void read_label_pages(const std::filesystem::path& dir, const RunSettings& settings, std::int16_t& header_style_flag,
                      Report& report, const Console& console, TypeMaps& maps) {
  const LabelFile labels = read_labels(dir, settings.analysis, maps);
  if (!labels.present) return;
  header_style_flag = 1;
  report.heading().style_flag = 1;
  write_label_echo(report, labels);
  if (labels.type_missing) {
    console.message(k_type_missing_message);
    abnormal_completion(k_labels_abnormal_end);
  }
  if (labels.error) throw *labels.error;
  write_type_lists(report, settings.analysis, maps);
  if (labels.failed) abnormal_completion(k_labels_abnormal_end);
}

void refuse_network_named_as_output(const NetworkName& name) {
  if (const OutputFile* output = find_output_file(name.file_name()))
    file_error(name.file_name() + ": the network file has the name of " + output->what + " " + output->name +
               ", which the run would write over; give the network another extension in " + k_control_file_name +
               " (FILEO)");
}

void refuse_table_named_as_output(const std::string& table_name) {
  // The table is read whole before the exports are made, and one of them
  // under its name would take its place.
  const std::filesystem::path table(table_name);
  if (!table.has_parent_path())
    if (const OutputFile* output = find_output_file(table.filename().string()))
      file_error(table_name + ": the dBASE table has the name of " + output->what + " " + output->name +
                 ", which the run would write over; give the table another name in " + k_profile_file_name +
                 " (ZARNAUXDBF)");
}

void require_node_coordinates(const RunSettings& settings, const NodeCoordinates& nodes) {
  if (settings.link_geojson && !nodes.present())
    file_error(std::string(k_node_coordinates_file_name) + ": file not found; " + k_links_geojson_file_name +
               " (LINKGEO) needs the node coordinates");
  // GeoJSON holds longitude and latitude; coordinates of a projected system
  // would put the network in the wrong place in every GIS program.
  if (settings.link_geojson && !nodes.empty() && !nodes.lon_lat())
    file_error(std::string(k_node_coordinates_file_name) + ": the coordinates are not longitude and latitude, which " +
               k_links_geojson_file_name + " (LINKGEO) holds; build the network with norax-net build --crs EPSG:N");
}

std::int64_t statistics_area_requirement(const TypeMaps& types) {
  return static_cast<std::int64_t>(k_cell_bytes) * types.ft_rows * types.at_columns;
}

DbfLinkTable load_dbf_link_table(const std::filesystem::path& dir, const RunSettings& settings, Report& report,
                                 const Console& console) {
  std::string file_name = settings.dbf_table_name;
  DbfFile file = open_dbf_file(dir, file_name, console);
  refuse_table_named_as_output(file.name);
  const DbfHeader header = read_dbf_header(file.stream, file.name);
  list_dbf_header(header, report);
  return read_dbf_link_table(file, header, settings, console);
}

void prepare_auxiliary(AuxSource& aux, const std::filesystem::path& dir, const RunSettings& settings, Report& report,
                       const Console& console) {
  if (settings.dbf_table_named)
    aux.use_table(load_dbf_link_table(dir, settings, report, console), settings);
  else
    aux.name_aux_file(dir);
}

void evaluate(Run& run, TwoWayRecords* two_way) {
  Evaluation& eval = run.eval;
  const std::filesystem::path& dir = run.env.dir;
  const RunSettings& settings = run.settings;
  start_evaluation(eval, run.types);
  enter_stage(run, "reading the auxiliary link data",
              settings.dbf_table_named ? dbf_name_as_opened(settings.dbf_table_name) : k_aux_base_name);

  // The rates file must be there before anything else is read.
  if (!input_present(dir / k_rates_file_name, k_rates_file_name))
    file_error(std::string(k_rates_file_name) + ": file not found");

  prepare_auxiliary(eval.aux, dir, settings, run.report, run.env.console);
  eval.skip_file.remove_old(dir);
  if (!settings.dbf_table_named) eval.aux.open_aux(dir, run.header.node_range, run.report);
  enter_stage(run, "reading the rates", k_rates_file_name);
  eval.rates = read_rates(dir);

  // In an analysis run the cells are facility and area classes.
  eval.run_type = settings.analysis ? 2 : 1;
  if (settings.analysis) {
    run.types.ft_map = run.types.ft_class_map;
    run.types.at_map = run.types.at_class_map;
  }

  write_front_pages(run.report, run.header.date_field, run.header.time_field, settings.analysis);
  if (settings.analysis) write_rate_pages(run.report, eval.rates);

  LinkExportWriter link_export(settings.counts, two_way);
  if (settings.ascii) {
    link_export.create(dir);
    eval.link_export = &link_export;
  }
  enter_stage(run, "evaluating the links", run.network_name.file_name());
  run_link_pass({settings, run.header, run.types, run.network, run.report, run.env.console, eval});
  eval.link_export = nullptr;
  if (settings.ascii) {
    link_export.close();
    eval.screenline_export.create(dir / k_screenline_export_file_name, k_screenline_export_file_name);
  }
  finish_link_pass(eval, run.types, run.env.console);
  complete_evaluation(eval, settings.analysis);
  enter_stage(run, "writing the report", k_report_file_name);
  write_reports(run.report, eval, settings, run.network_name.year_alt, run.types);
}

HtmlRun html_run(const Run& run) {
  return {run.env.dir, run.settings, run.network_name, run.header, run.types, run.title, run.eval};
}

std::string memory_requirement_line(std::int64_t bytes) {
  return " DATA ARRAY MEMORY REQUIREMENT --" + int_field(bytes, 8) + " BYTES";
}

void run_driver(Run& run) {
  const std::filesystem::path& dir = run.env.dir;

  // The page-header state starts at page 0, increment 1; the report file is
  // created anew. It is locked first, and nothing is written while the
  // network's name could still make it an output of the run.
  run.report.state() = PageState{};
  run.report.lock(dir);
  enter_stage(run, "reading the control file", k_control_file_name);
  run.network_name = network_file_name(dir);
  refuse_network_named_as_output(run.network_name);
  run.report.start();
  remove_earlier_optional_outputs(dir);

  // Defaults, then the first pass over the profile.
  run.settings = RunSettings{};
  enter_stage(run, "reading the run profile", k_profile_file_name);
  TextFile profile = TextFile::open(dir / k_profile_file_name, k_profile_file_name);
  read_profile_first_pass(profile, run.settings, dir);

  // The network file (named above) and its header.
  enter_stage(run, "reading the network header", run.network_name.file_name());
  run.network.open(dir / run.network_name.file_name(), run.network_name.file_name());
  run.header = read_network_header(run.network);
  run.report.heading().network_text = run.header.text;
  run.report.heading().style_flag = run.header.style_flag;

  // Without NORAXL in the profile every value column makes up the link volume.
  if (run.settings.noraxl == 0) run.settings.noraxl = run.header.values;

  // The run's date and time replace those of the header.
  RunClock clock = take_run_clock(run.env.source_date_epoch);
  run.header.date_field = clock.date;
  run.header.time_field = clock.time;
  run.report.heading().date = clock.date;
  run.report.heading().time = clock.time;

  // The label file.
  enter_stage(run, "reading the labels", k_labels_file_name);
  read_label_pages(dir, run.settings, run.header.style_flag, run.report, run.env.console, run.types);

  // The second pass over the profile; the page lists what the run made of it.
  enter_stage(run, "reading the run profile", k_profile_file_name);
  read_profile_second_pass(profile, run.settings);
  const std::vector<ProfileFinding> findings =
      run.settings.html_report ? profile_findings(profile) : std::vector<ProfileFinding>{};

  // The title and subtitle; the header's text is blanked.
  enter_stage(run, "reading the run title", k_title_file_name);
  settle_title(run);
  run.header.text = std::string(80, ' ');
  if (!run.settings.glt_given) run.settings.subtitle = std::string(80, ' ');
  run.report.heading().network_text = run.header.text;
  run.report.heading().title = run.title;
  run.report.heading().subtitle = run.settings.subtitle;

  // The statistics area must hold one cell accumulator per cell.
  std::int64_t required = statistics_area_requirement(run.types);
  run.env.console.message(memory_requirement_line(required));
  if (required > k_statistics_area_bytes) {
    run.env.console.message(" Requirement exceeds maximum of" + int_field(k_statistics_area_bytes, 8) + " bytes");
    abnormal_completion("NORAX -- Abnormal Completion");
  }

  // The evaluation and every report page after the label pages. The optional
  // machine-readable outputs watch the link pass and are written after it,
  // from the completed tables; they never touch the report.
  const RunSettings& settings = run.settings;
  enter_stage(run, "reading the node coordinates", k_node_coordinates_file_name);
  const NodeCoordinates nodes = NodeCoordinates::load(dir);
  require_node_coordinates(settings, nodes);
  std::unique_ptr<LinkCsvWriter> link_csv;
  std::unique_ptr<LinkGeoJsonWriter> link_geojson;
  std::unique_ptr<HtmlLinkCollector> html_links;
  std::unique_ptr<LinkMap> link_map;
  std::unique_ptr<FitCollector> fit_links;
  std::unique_ptr<SpeedCollector> speed_links;
  std::unique_ptr<VmtCollector> vmt_links;
  LinkFanOut observers;
  NodeMap node_ids;
  LinkNames link_names;
  const bool ids_wanted = settings.link_csv || settings.link_geojson || settings.html_report;
  if (ids_wanted) {
    // The outputs say they are UTF-8, and are: what was replaced is said.
    auto say_replaced = [&](const char* file, const char* texts, std::size_t bytes) {
      if (bytes > 0)
        run.env.console.error(std::string(file) + ": replaced by U+FFFD in " + texts + ": " + std::to_string(bytes) +
                              " (bytes that are not UTF-8 text, and control characters)");
    };
    enter_stage(run, "reading the node map", k_node_map_file_name);
    node_ids = read_node_map(dir);
    say_replaced(k_node_map_file_name, "node ids", node_ids.replaced_bytes());
    enter_stage(run, "reading the link map", k_link_names_file_name);
    link_names = read_link_names(dir);
    say_replaced(k_link_names_file_name, "link texts", link_names.replaced_bytes());
  }
  if (settings.link_csv) {
    link_csv = std::make_unique<LinkCsvWriter>(dir, node_ids, link_names);
    observers.attach(*link_csv);
  }
  if (settings.link_geojson) {
    link_geojson = std::make_unique<LinkGeoJsonWriter>(dir, nodes, node_ids, link_names);
    observers.attach(*link_geojson);
  }
  // The targets are read before the link pass, so a faulty NXTARGET.SYN stops
  // the run before any page is written.
  const bool fit_wanted = !settings.analysis && (settings.html_report || settings.fit_csv);
  enter_stage(run, "reading the fit targets", k_target_file_name);
  const FitTargets targets = fit_wanted ? load_fit_targets(dir) : FitTargets{};
  // The counts by period and class go into the fit table, NXPERIODS.CSV and
  // the page of a validation run; the observed speeds into NXLINKS.CSV, the
  // fit table and NXPERIODS.CSV. Both find their periods' groups in the one
  // period map, read once for both (and for the page's map).
  const bool periods_wanted = !settings.analysis && (fit_wanted || settings.period_csv);
  const bool counts_present = periods_wanted && input_present(dir / k_counts_file_name, k_counts_file_name);
  const bool speeds_present = (settings.link_csv || settings.link_geojson || fit_wanted || counts_present) &&
                              input_present(dir / k_speeds_file_name, k_speeds_file_name);
  PeriodMap periods;
  if (speeds_present || counts_present || (settings.html_report && !nodes.empty())) {
    enter_stage(run, "reading the period map", k_period_map_file_name);
    periods = read_period_map(dir, run.header.groups);
  }
  ObservedSpeeds speeds;
  if (speeds_present) {
    enter_stage(run, "reading the observed speeds", k_speeds_file_name);
    speeds = read_observed_speeds(dir, periods);
    if (speeds.present()) run.eval.observed_speeds = &speeds;
  }
  // The road inventory, with the functional systems of the facility types and
  // the links' geographies.
  Inventory inventory;
  FunctionalSystems systems;
  if (fit_wanted) {
    enter_stage(run, "reading the road inventory", k_inventory_file_name);
    inventory = read_inventory(dir);
    enter_stage(run, "reading the functional systems", k_functional_systems_file_name);
    if (inventory.present) systems = load_functional_systems(dir, true);
    // The geographies come from the link map, read above when the links are named.
    enter_stage(run, "reading the link map", k_link_names_file_name);
    if (inventory.present && !ids_wanted) link_names = read_link_names(dir);
  }
  // The data checks' speed limit is NXTARGET.SYN's in a validation run.
  DataChecks checks(fit_wanted ? targets.speed_limit_mph : k_default_speed_limit_mph);
  if (settings.html_report || (fit_wanted && settings.fit_csv)) observers.attach(checks);
  if (settings.html_report) {
    if (settings.analysis) {
      html_links = std::make_unique<HtmlLinkCollector>(run.eval.rates);
      observers.attach(*html_links);
    }
    if (!nodes.empty()) {
      link_map = std::make_unique<LinkMap>(nodes, settings.analysis, node_ids, link_names, checks.speed_limit());
      observers.attach(*link_map);
    }
  }
  if (fit_wanted) {
    fit_links = std::make_unique<FitCollector>(targets);
    observers.attach(*fit_links);
    if (speeds.present()) {
      speed_links = std::make_unique<SpeedCollector>(speeds);
      observers.attach(*speed_links);
    }
    if (inventory.present) {
      vmt_links = std::make_unique<VmtCollector>(inventory, systems, link_names);
      observers.attach(*vmt_links);
    }
  }
  // The counts by period and class: a faulty file stops the run before the
  // pass.
  enter_stage(run, "reading the counts by period and class", k_counts_file_name);
  const PeriodCounts period_counts =
      counts_present ? read_period_counts(dir, run.header.groups, run.header.values, periods) : PeriodCounts{};
  if (!period_counts.empty()) run.eval.period_counts = &period_counts;
  // The page's map can be coloured by each period of the period map (or of
  // the counts, without one).
  if (link_map) link_map->set_periods(map_periods(periods, period_counts));
  if (!observers.empty()) run.eval.link_observer = &observers;
  // NXSTATS.CSV and the page show the sums in double precision.
  run.eval.exact.wanted = settings.stat_csv || settings.html_report;
  // The two-way merge takes VAVUZI.ASC's records as the link pass writes
  // them, planned for as many as the network file could hold.
  std::unique_ptr<TwoWayRecords> two_way;
  if (settings.ascii && settings.twoway) {
    std::error_code error;
    const std::uintmax_t network_bytes = std::filesystem::file_size(dir / run.network_name.file_name(), error);
    const auto entry_bytes =
        static_cast<std::uintmax_t>(network_format::entry_words(run.header.groups, run.header.values)) *
        network_format::k_word_bytes;
    two_way = std::make_unique<TwoWayRecords>(dir, run.header.values, error ? 0 : network_bytes / entry_bytes + 1);
  }
  evaluate(run, two_way.get());
  run.eval.link_observer = nullptr;
  run.eval.observed_speeds = nullptr;
  enter_stage(run, "writing the link table", k_links_csv_file_name);
  if (link_csv) link_csv->close();
  enter_stage(run, "writing the link map", k_links_geojson_file_name);
  if (link_geojson) link_geojson->close();
  enter_stage(run, "writing the statistics table", k_stats_csv_file_name);
  if (settings.stat_csv) write_stats_csv(dir, run.eval, run.types, settings.analysis);
  run.eval.period_counts = nullptr;
  std::optional<PeriodComparisons> comparisons;
  if (!period_counts.empty()) comparisons.emplace(period_counts, run.eval.period_volumes);
  enter_stage(run, "writing the table of counts by period and class", k_periods_csv_file_name);
  if (comparisons && settings.period_csv)
    write_period_csv(dir, period_counts, run.eval.period_volumes, *comparisons,
                     speeds.present() ? &speeds : nullptr);
  std::optional<FitReport> fit;
  enter_stage(run, "writing the fit table", k_fit_csv_file_name);
  if (fit_links) fit = fit_links->report(run.eval.screenlines);
  if (fit && comparisons) fit->periods = period_fits(period_counts, *comparisons, targets);
  std::optional<SpeedReport> speed_report;
  if (speed_links) speed_report = speed_links->report();
  std::optional<VmtReport> vmt_report;
  if (vmt_links) vmt_report = vmt_links->report();
  const FitExtras extras{&checks, speed_report ? &*speed_report : nullptr, vmt_report ? &*vmt_report : nullptr};
  if (fit && settings.fit_csv) write_fit_csv(dir, fit_figures(*fit, targets, settings.geh_percent, extras));
  enter_stage(run, "writing the page", k_html_file_name);
  if (link_map && comparisons) link_map->add_period_counts(period_counts, run.eval.period_volumes, *comparisons);
  if (settings.html_report) {
    PageInputs inputs{checks,   html_links.get(), fit ? &*fit : nullptr, &targets, &node_ids, &link_names,
                      link_map.get(), &findings, extras};
    write_html_report(html_run(run), inputs);
  }

  // The two-way export.
  enter_stage(run, "writing the two-way export", k_two_way_export_file_name);
  if (run.settings.ascii && run.settings.twoway)
    write_gathered_two_way_export(dir, run.header.values, run.settings.counts, two_way.get());
  two_way.reset();

  // The caller writes "NORAX -- Normal Completion".
}

}  // namespace norax
