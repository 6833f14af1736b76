#include "run/driver.h"

#include <memory>
#include <vector>

#include "engine/engine.h"
#include "input/link_export.h"
#include "input/node_coordinates.h"
#include "input/text_file.h"
#include "report/csv_outputs.h"
#include "report/fields.h"
#include "report/fit_statistics.h"
#include "report/html_report.h"
#include "output/html_map.h"
#include "output/link_geojson.h"
#include "run/clock.h"
#include "run/run_exit.h"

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

 private:
  std::vector<LinkObserver*> m_observers;
};

void settle_title(Run& run) {
  std::filesystem::path path = run.env.dir / k_title_file_name;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    TextFile title = TextFile::open(path, k_title_file_name);
    title.expect_next("the run title record");
    run.title = title.record(80);
  } else {
    run.title = text_field(run.header.text, 80);
  }
}

}  // namespace

std::string memory_requirement_line(std::int64_t bytes) {
  return " DATA ARRAY MEMORY REQUIREMENT --" + int_field(bytes, 8) + " BYTES";
}

void run_driver(Run& run) {
  const std::filesystem::path& dir = run.env.dir;

  // Steps 1-2: the page-header state starts at page 0, increment 1; the report
  // file is created anew.
  run.report.state() = PageState{};
  run.report.create(dir);

  // Steps 3-5: defaults, then the first pass over the profile.
  run.settings = RunSettings{};
  TextFile profile = TextFile::open(dir / k_profile_file_name, k_profile_file_name);
  read_profile_first_pass(profile, run.settings, dir);

  // Steps 6-7: the network file name and its header.
  run.network_name = network_file_name(dir);
  run.network.open(dir / run.network_name.file_name(), run.network_name.file_name());
  run.header = read_network_header(run.network);
  run.report.heading().network_text = run.header.text;
  run.report.heading().style_flag = run.header.style_flag;

  // Step 8.
  if (run.settings.noraxl == 0) run.settings.noraxl = run.header.values;

  // Step 9: the run's date and time replace those of the header.
  RunClock clock = take_run_clock(run.env.source_date_epoch);
  run.header.date_field = clock.date;
  run.header.time_field = clock.time;
  run.report.heading().date = clock.date;
  run.report.heading().time = clock.time;

  // Step 10: the label file.
  read_labels(dir, run.settings, run.header.style_flag, run.report, run.env.console, run.types);

  // Step 11: the second pass over the profile.
  read_profile_second_pass(profile, run.settings);

  // Steps 12-13: the title and subtitle; the header's text is blanked.
  settle_title(run);
  run.header.text = std::string(80, ' ');
  if (!run.settings.glt_given) run.settings.subtitle = std::string(80, ' ');
  run.report.heading().network_text = run.header.text;
  run.report.heading().title = run.title;
  run.report.heading().subtitle = run.settings.subtitle;

  // Step 14: the statistics area must hold one cell accumulator per cell.
  std::int64_t required = static_cast<std::int64_t>(k_cell_bytes) * run.types.ft_rows * run.types.at_columns;
  run.env.console.message(memory_requirement_line(required));
  if (required > k_statistics_area_bytes) {
    run.env.console.message(" Requirement exceeds maximum of" + int_field(k_statistics_area_bytes, 8) + " bytes");
    abnormal_completion("NORAX -- Abnormal Completion");
  }

  // Step 15: the evaluation writes every report page. The optional
  // machine-readable outputs watch the link pass and are written after it,
  // from the completed tables; they never touch the report.
  const RunSettings& settings = run.settings;
  const NodeCoordinates nodes = NodeCoordinates::load(dir);
  if (settings.link_geojson && !nodes.present())
    file_error(std::string(k_node_coordinates_file_name) + ": file not found; " + k_links_geojson_file_name +
               " (LINKGEO) needs the node coordinates");
  std::unique_ptr<LinkCsvWriter> link_csv;
  std::unique_ptr<LinkGeoJsonWriter> link_geojson;
  std::unique_ptr<HtmlLinkCollector> html_links;
  std::unique_ptr<LinkMap> link_map;
  LinkFanOut observers;
  if (settings.link_csv) {
    link_csv = std::make_unique<LinkCsvWriter>(dir, settings.geh_percent);
    observers.attach(*link_csv);
  }
  if (settings.link_geojson) {
    link_geojson = std::make_unique<LinkGeoJsonWriter>(dir, nodes, settings.geh_percent);
    observers.attach(*link_geojson);
  }
  if (settings.html_report) {
    html_links = std::make_unique<HtmlLinkCollector>(settings.analysis, run.eval.rates);
    observers.attach(*html_links);
    if (!nodes.empty()) {
      link_map = std::make_unique<LinkMap>(nodes, settings.analysis, settings.geh_percent);
      observers.attach(*link_map);
    }
  }
  if (!observers.empty()) run.eval.link_observer = &observers;
  evaluate(run);
  run.eval.link_observer = nullptr;
  if (link_csv) link_csv->close();
  if (link_geojson) link_geojson->close();
  if (settings.stat_csv) write_stats_csv(dir, run.eval, run.types, settings.analysis);
  if (html_links) write_html_report(run, *html_links, load_fit_targets(dir), link_map.get());

  // Step 16: the two-way export.
  if (run.settings.ascii && run.settings.twoway)
    write_two_way_export(dir, run.header.values, run.settings.counts);

  // Step 17: the caller writes "NORAX -- Normal Completion".
}

}  // namespace norax
