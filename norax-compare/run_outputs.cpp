#include "run_outputs.h"

#include <algorithm>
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
#include "export/csv_outputs.h"
#include "base/fields.h"
#include "base/run_exit.h"

namespace norax::compare {
namespace {

// Measures a validation run leaves at zero because it never adds them (delay,
// accidents, emissions, new lane miles, construction cost, fuel), and the
// one an analysis run never counts (links with counts): absent there, not 0.
bool analysis_only(int slot) {
  return slot == slot_number(Slot::delay) ||
         (slot >= slot_number(Slot::accidents) && slot <= slot_number(Slot::fuel_gals));
}
bool validation_only(int slot) { return slot == slot_number(Slot::links_cnt); }

// Slots whose label names counts in a validation run and capacities in an
// analysis run.
constexpr Slot k_mode_labelled[] = {Slot::vmt_vol_cnt, Slot::vmt_cnt, Slot::vht_cnt,
                                    Slot::vht_vol_cnt, Slot::vol_cnt, Slot::cnt};

// Slots set against counts in a validation run and against capacities in an
// analysis run: those above and their ratios.
bool mode_dependent(int slot) {
  for (Slot s : k_mode_labelled)
    if (slot_number(s) == slot) return true;
  return slot == slot_number(Slot::vmt_ratio) || slot == slot_number(Slot::vht_ratio) ||
         slot == slot_number(Slot::vol_ratio);
}

RunMode mode_of_label(int slot, const std::string& label) {
  for (Slot s : k_mode_labelled) {
    if (slot_number(s) != slot) continue;
    if (label == slot_title(s, true)) return RunMode::analysis;
    if (label == slot_title(s, false)) return RunMode::validation;
  }
  return RunMode::unknown;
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
  CsvReader file(run.dir / k_stats_file, (run.dir / k_stats_file).string());
  const int c_table = file.required_column("table");
  const int c_ft_cell = file.required_column("ft_cell");
  const int c_ft_label = file.required_column("ft_label");
  const int c_at_cell = file.required_column("at_cell");
  const int c_lane_class = file.required_column("lane_class");
  const int c_screenline = file.required_column("screenline");
  const int c_screenline_name = file.required_column("screenline_name");
  const int c_slot = file.required_column("slot");
  const int c_name = file.required_column("name");
  const int c_label = file.required_column("label");
  const int c_value = file.required_column("value");
  auto whole = [&](int column) { return file.field(column).empty() ? 0 : static_cast<int>(file.whole_number(column)); };

  std::vector<StatsRow> rows;
  int ft_total = 0, at_total = 0;
  while (file.next()) {
    StatsRow row;
    row.table = file.field(c_table);
    row.ft_cell = whole(c_ft_cell);
    row.at_cell = whole(c_at_cell);
    row.lane_class = whole(c_lane_class);
    row.screenline = whole(c_screenline);
    row.slot = whole(c_slot);
    row.ft_label = trim(file.field(c_ft_label));
    row.screenline_name = trim(file.field(c_screenline_name));
    row.name = file.field(c_name);
    row.label = file.field(c_label);
    row.value = file.number(c_value);
    row.decimals = decimals_of(file.field(c_value));
    if (row.table == "stats") {
      ft_total = std::max(ft_total, row.ft_cell);
      at_total = std::max(at_total, row.at_cell);
    }
    rows.push_back(std::move(row));
  }

  // The mode first: it decides which measures the run has.
  RunMode mode = RunMode::unknown;
  for (const StatsRow& row : rows) {
    if (row.table == "stats") mode = mode_of_label(row.slot, row.label);
    if (row.table == "los_percent") mode = RunMode::analysis;
    if (row.table == "screenline" && row.label.find("CAPACITY") != std::string::npos) mode = RunMode::analysis;
    if (mode != RunMode::unknown) break;
  }
  std::error_code error;
  if (mode == RunMode::unknown && std::filesystem::exists(run.dir / k_fit_file, error)) mode = RunMode::validation;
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
    if (row.table == "stats") {
      if (row.at_cell != at_total || row.lane_class != k_lane_classes) continue;
      if ((mode == RunMode::validation && analysis_only(row.slot)) ||
          (mode == RunMode::analysis && validation_only(row.slot)))
        continue;
      figure.slot = row.slot;
      if (mode_dependent(row.slot)) figure.basis = basis;
      stratum(row.ft_cell, row.ft_label);
    } else if (row.table == "los_miles" || row.table == "los_percent") {
      stratum(row.ft_cell, row.ft_label);
    } else if (row.table == "screenline") {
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
  const std::filesystem::path path = run.dir / k_fit_file;
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return;
  run.has_fit = true;
  CsvReader file(path, path.string());
  const int c_kind = file.required_column("stratum_kind");
  const int c_stratum = file.required_column("stratum");
  const int c_measure = file.required_column("measure");
  const int c_value = file.required_column("value");
  const int c_low = file.column("target_low");
  const int c_high = file.column("target_high");
  const int c_verdict = file.column("verdict");
  while (file.next()) {
    // A setting given in words (the divisor of the RMSE, "n-1") is the same
    // in every run the program writes: it is not a figure to compare.
    const std::string_view value = file.field(c_value);
    double parsed = 0.0;
    if (file.field(c_kind) == "parameter" && !value.empty() && !parse_decimal_number(value, parsed))
      continue;
    RunFigure figure;
    figure.table = "fit";
    figure.stratum_kind = file.field(c_kind);
    figure.stratum = file.field(c_stratum);
    figure.measure = file.field(c_measure);
    figure.value = file.number(c_value);
    figure.decimals = decimals_of(file.field(c_value));
    figure.target_low = file.number(c_low);
    figure.target_high = file.number(c_high);
    figure.verdict = file.field(c_verdict);
    run.figures.push_back(std::move(figure));
  }
}

std::string columns(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return "";
  return std::string(line.substr(first - 1, last - first + 1));
}

}  // namespace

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
  } needed[] = {{k_stats_file, "STATCSV"}, {k_links_file, "LINKCSV"}};
  for (const auto& n : needed)
    if (!std::filesystem::is_regular_file(dir / n.file, error))
      file_error(dir.string() + ": no " + n.file + " (run NORAX there with " + n.key +
                 " set to Y in PROFILE.MAS)");
  run.links_file = dir / k_links_file;
  read_stats(run);
  read_fit(run);
  if (run.mode == RunMode::unknown && run.has_fit) run.mode = RunMode::validation;
  // Only a regular NORAX.OUT is read: anything else at its name is an error,
  // never a wait on a FIFO.
  std::ifstream report;
  if (input_present(dir / k_report_file, (dir / k_report_file).string()))
    report.open(dir / k_report_file, std::ios::binary);
  if (report) {
    if (std::optional<ReportHeader> header = read_report_header(report)) {
      run.title = header->title;
      run.subtitle = header->subtitle;
      run.date = header->date;
      run.time = header->time;
    }
  }
  run.has_node_map = std::filesystem::is_regular_file(dir / k_node_map_file, error);
  if (std::filesystem::is_regular_file(dir / k_nodes_file, error)) run.nodes_file = dir / k_nodes_file;
  return run;
}

}  // namespace norax::compare
