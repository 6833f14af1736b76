#include "run_outputs.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <fstream>
#include <istream>
#include <system_error>

#include "base/run_files.h"
#include "csv_reader.h"
#include "base/difference_text.h"
#include "base/number_fields.h"
#include "eval/slots.h"
#include "eval/stats.h"
#include "base/code_page.h"
#include "base/report.h"
#include "base/utf8_text.h"
#include "export/csv_outputs.h"
#include "export/fit_csv.h"
#include "export/output_files.h"
#include "input/node_coordinates.h"
#include "input/node_map.h"
#include "base/fields.h"
#include "base/run_exit.h"

namespace norax::compare {
namespace {

std::atomic<std::size_t> g_replaced{0};

// Measures a validation run leaves at zero because it never adds them (delay,
// accidents, emissions, new lane miles, construction cost, fuel), and the
// one an analysis run never counts (links with counts): absent there, not 0.
bool analysis_only(int slot) {
  return slot == slot_number(Slot::delay) ||
         (slot >= slot_number(Slot::accidents) && slot <= slot_number(Slot::fuel_gals));
}
bool validation_only(int slot) { return slot == slot_number(Slot::links_cnt); }

// Slots set against counts in a validation run and against capacities in an
// analysis run, and their ratios.
bool mode_dependent(int slot) {
  for (Slot s : {Slot::vmt_vol_cnt, Slot::vmt_cnt, Slot::vht_cnt, Slot::vht_vol_cnt, Slot::vol_cnt, Slot::cnt,
                 Slot::vmt_ratio, Slot::vht_ratio, Slot::vol_ratio})
    if (slot_number(s) == slot) return true;
  return false;
}

std::string trim(std::string_view text) { return trim_blanks(text); }

struct StatsRow {
  std::string table;
  int ft_cell = 0, at_cell = 0, lane_class = 0, screenline = 0, slot = 0;
  std::string ft_label, screenline_name, name, label;
  std::optional<double> value;
  int decimals = 0;
};

void read_stats(RunOutputs& run) {
  const std::filesystem::path path = run.dir / k_stats_csv_file_name;
  CsvReader file(path, path.string());
  namespace c = stats_csv;
  const int c_table = file.required_column(c::table);
  const int c_ft_cell = file.required_column(c::ft_cell);
  const int c_ft_label = file.required_column(c::ft_label);
  const int c_at_cell = file.required_column(c::at_cell);
  const int c_lane_class = file.required_column(c::lane_class);
  const int c_screenline = file.required_column(c::screenline);
  const int c_screenline_name = file.required_column(c::screenline_name);
  const int c_slot = file.required_column(c::slot);
  const int c_name = file.required_column(c::name);
  const int c_label = file.required_column(c::label);
  const int c_value = file.required_column(c::value);
  auto whole = [&](int column) { return file.field(column).empty() ? 0 : static_cast<int>(file.whole_number(column)); };

  std::vector<StatsRow> rows;
  int ft_total = 0, at_total = 0;
  RunMode mode = RunMode::unknown;
  bool has_stats = false, has_los_percent = false;
  while (file.next()) {
    if (file.field(c_table) == c::run_table) {
      // What the run is: text values, read before any number.
      const std::string_view value = file.field(c_value);
      if (file.field(c_name) == c::mode_row) {
        if (value == c::validation_mode)
          mode = RunMode::validation;
        else if (value == c::analysis_mode)
          mode = RunMode::analysis;
        else
          file_error(file.where() + ": the run's mode is \"" + std::string(value) + "\", neither " +
                     std::string(c::validation_mode) + " nor " + std::string(c::analysis_mode));
      } else if (file.field(c_name) == c::version_row) {
        run.version = outside_text(value);
      }
      continue;
    }
    StatsRow row;
    row.table = file.field(c_table);
    row.ft_cell = whole(c_ft_cell);
    row.at_cell = whole(c_at_cell);
    row.lane_class = whole(c_lane_class);
    row.screenline = whole(c_screenline);
    row.slot = whole(c_slot);
    row.ft_label = outside_text(trim(file.field(c_ft_label)));
    row.screenline_name = outside_text(trim(file.field(c_screenline_name)));
    row.name = outside_text(file.field(c_name));
    row.label = outside_text(file.field(c_label));
    row.value = file.number(c_value);
    row.decimals = decimals_of(file.field(c_value));
    if (row.table == c::stats_table) {
      has_stats = true;
      ft_total = std::max(ft_total, row.ft_cell);
      at_total = std::max(at_total, row.at_cell);
    }
    if (row.table == c::los_percent_table) has_los_percent = true;
    rows.push_back(std::move(row));
  }

  // A file without the mode row (written before the program wrote one) is
  // settled by its tables: an analysis run has los_percent rows wherever it
  // has links.
  if (mode == RunMode::unknown && has_los_percent) mode = RunMode::analysis;
  if (mode == RunMode::unknown && has_stats) mode = RunMode::validation;
  run.mode = mode;

  for (const StatsRow& row : rows) {
    RunFigure figure;
    figure.table = row.table;
    figure.measure = row.name;
    figure.label = row.label;
    figure.value = row.value;
    figure.decimals = row.decimals;
    const char* basis = mode == RunMode::analysis ? "capacity" : "count";
    auto stratum = [&](int ft_cell, const std::string& label) {
      if (ft_cell == ft_total) {
        figure.stratum_kind = "system";
      } else {
        figure.stratum_kind = "facility_class";
        figure.stratum = label.empty() ? "facility type cell " + std::to_string(ft_cell) : label;
        figure.ft_cell = ft_cell;
      }
    };
    if (row.table == c::stats_table) {
      if (row.at_cell != at_total || row.lane_class != k_lane_classes) continue;
      if ((mode == RunMode::validation && analysis_only(row.slot)) ||
          (mode == RunMode::analysis && validation_only(row.slot)))
        continue;
      figure.slot = row.slot;
      if (mode_dependent(row.slot)) figure.basis = basis;
      stratum(row.ft_cell, row.ft_label);
    } else if (row.table == c::los_miles_table || row.table == c::los_percent_table) {
      stratum(row.ft_cell, row.ft_label);
    } else if (row.table == c::screenline_table) {
      figure.stratum_kind = "screenline";
      figure.stratum = std::to_string(row.screenline);
      figure.stratum_name = row.screenline_name;
      figure.basis = basis;
    } else {
      continue;
    }
    run.figures.push_back(std::move(figure));
  }
}

void read_fit(RunOutputs& run) {
  const std::filesystem::path path = run.dir / k_fit_csv_file_name;
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return;
  run.has_fit = true;
  CsvReader file(path, path.string());
  const int c_kind = file.required_column(fit_csv::stratum_kind);
  const int c_stratum = file.required_column(fit_csv::stratum);
  const int c_measure = file.required_column(fit_csv::measure);
  const int c_value = file.required_column(fit_csv::value);
  const int c_low = file.column(fit_csv::target_low);
  const int c_high = file.column(fit_csv::target_high);
  const int c_verdict = file.column(fit_csv::verdict);
  // A run written before the figures by period and class has no such columns.
  const int c_period = file.column(fit_csv::period);
  const int c_class = file.column(fit_csv::vehicle_class);
  while (file.next()) {
    // A setting given in words (the divisor of the RMSE, "n-1") is the same
    // in every run the program writes: it is not a figure to compare.
    const std::string_view value = file.field(c_value);
    double parsed = 0.0;
    if (file.field(c_kind) == stratum_kind_name(StratumKind::parameter) && !value.empty() &&
        !parse_decimal_number(value, parsed))
      continue;
    RunFigure figure;
    figure.table = "fit";
    figure.stratum_kind = outside_text(file.field(c_kind));
    figure.stratum = outside_text(file.field(c_stratum));
    figure.measure = outside_text(file.field(c_measure));
    figure.value = file.number(c_value);
    figure.decimals = decimals_of(file.field(c_value));
    figure.target_low = file.number(c_low);
    figure.target_high = file.number(c_high);
    figure.verdict = outside_text(file.field(c_verdict));
    figure.period = outside_text(file.field(c_period));
    figure.vehicle_class = outside_text(file.field(c_class));
    run.figures.push_back(std::move(figure));
  }
}

std::string columns(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return "";
  return std::string(line.substr(first - 1, last - first + 1));
}

}  // namespace

void append_outside_text(std::string& out, std::string_view text) {
  if (const std::size_t replaced = append_clean_utf8(out, text); replaced != 0) g_replaced += replaced;
}

std::string outside_text(std::string_view text) {
  std::string clean;
  append_outside_text(clean, text);
  return clean;
}

std::size_t replaced_characters() { return g_replaced; }
void reset_replaced_characters() { g_replaced = 0; }

const char* mode_name(RunMode mode) {
  switch (mode) {
    case RunMode::validation: return "validation";
    case RunMode::analysis: return "analysis";
    case RunMode::unknown: break;
  }
  return "unknown";
}

std::optional<ReportHeader> read_report_header(std::istream& report) {
  // The first page header: "PAGE NO." in columns 119-126, after the network's
  // text; the run title and the date on the line below; the subtitle and the
  // time on the next. Either of the first two may hold the title the planner
  // sees, so both are taken.
  constexpr int k_lines_searched = 2000;
  std::string line;
  for (int n = 0; n < k_lines_searched && std::getline(report, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (columns(line, 119, 126) != "PAGE NO.") continue;
    ReportHeader header;
    header.title = trim(columns(line, 27, 106));
    if (std::getline(report, line)) {
      const std::string title = trim(columns(line, 27, 106));
      if (!title.empty()) header.title += (header.title.empty() ? "" : " / ") + title;
      header.date = trim(columns(line, 126, 132));
    }
    if (std::getline(report, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      header.subtitle = trim(columns(line, 27, 106));
      header.time = trim(columns(line, 125, 132));
    }
    return header;
  }
  return std::nullopt;
}

RunOutputs read_run_outputs(const std::filesystem::path& dir, std::string name) {
  RunOutputs run;
  run.name = std::move(name);
  run.dir = dir;
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) file_error(dir.string() + ": no such folder");
  const struct {
    const char* file;
    const char* key;
  } needed[] = {{k_stats_csv_file_name, "STATCSV"}, {k_links_csv_file_name, "LINKCSV"}};
  for (const auto& n : needed)
    if (!std::filesystem::is_regular_file(dir / n.file, error))
      file_error(dir.string() + ": no " + n.file + " (run NORAX there with " + n.key +
                 " set to Y in PROFILE.MAS)");
  run.links_file = dir / k_links_csv_file_name;
  // Any failure while a file is read (exhausted memory too) names the file.
  for (const auto& [file, read] : {std::pair{k_stats_csv_file_name, &read_stats}, std::pair{k_fit_csv_file_name, &read_fit}}) {
    try {
      read(run);
    } catch (...) {
      rethrow_as_file_error((dir / file).string() + ": reading the file");
    }
  }
  // Only a validation run writes NXFIT.CSV.
  if (run.mode == RunMode::unknown && run.has_fit) run.mode = RunMode::validation;
  // Only a regular NORAX.OUT is read: anything else at its name is an error,
  // never a wait on a FIFO.
  std::ifstream report;
  if (input_present(dir / k_report_file_name, (dir / k_report_file_name).string()))
    report.open(dir / k_report_file_name, std::ios::binary);
  if (report) {
    if (std::optional<ReportHeader> header = read_report_header(report)) {
      // The report is in its code page.
      run.title = outside_text(cp437_to_utf8(header->title));
      run.subtitle = outside_text(cp437_to_utf8(header->subtitle));
      run.date = outside_text(cp437_to_utf8(header->date));
      run.time = outside_text(cp437_to_utf8(header->time));
    }
  }
  run.has_node_map = std::filesystem::is_regular_file(dir / k_node_map_file_name, error);
  if (std::filesystem::is_regular_file(dir / k_node_coordinates_file_name, error)) run.nodes_file = dir / k_node_coordinates_file_name;
  return run;
}

}  // namespace norax::compare
