// What a finished run left in its folder, as the comparison needs it.
//
// A run folder must hold NXSTATS.CSV (profile key STATCSV) and NXLINKS.CSV
// (profile key LINKCSV); NXFIT.CSV (validation runs with FITCSV), NORAX.OUT
// (title and date from its first page header), NXNODEMAP.CSV (original node
// ids) and NXNODES.CSV (node coordinates) are used when present. Every file
// is read by column name.
//
// The figures taken from NXSTATS.CSV: the system totals (the cells that total
// every facility type, every area type and every lane class: the highest
// facility-type and area-type cells and lane class 10), the facility-class
// totals (a facility-type cell over every area type and lane class), the
// miles and percent of mileage at each level of service (system and by
// facility class) and the screenline totals.
//
// The run's mode comes from NXSTATS.CSV: its "run" row named "mode" says
// "validation" or "analysis". A file written before the program wrote that
// row settles it by its tables: only an analysis run has a los_percent table
// (it has rows wherever it has links), so a file with stats rows and no
// los_percent table is a validation run's. The wording of labels decides
// nothing. PROFILE.MAS is not read.
//
// File and column names are the writers' own (export/output_files.h,
// export/csv_outputs.h, export/fit_csv.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norax::compare {

enum class RunMode { validation, analysis, unknown };
const char* mode_name(RunMode mode);

// One figure of a run.
struct RunFigure {
  std::string table;         // stats, los_miles, los_percent, screenline, fit
  std::string stratum_kind;  // system, facility_class, screenline, or the kind NXFIT.CSV gives
  std::string stratum;       // facility-class label, screenline number, NXFIT.CSV stratum
  int ft_cell = 0;           // facility class: its facility-type cell
  std::string stratum_name;  // screenline name
  std::string measure;       // the name the run's file gives
  std::string label;         // the title the report prints it under
  int slot = 0;              // slot of the statistics block (stats only)
  // What a volume is set against, for measures whose meaning depends on the
  // mode: "count" (validation) or "capacity" (analysis); empty otherwise.
  std::string basis;
  std::optional<double> value;
  int decimals = 0;  // shown by the value's text
  std::optional<double> target_low, target_high;  // fit only
  std::string verdict;                            // fit only
  // The time period and vehicle class of a fit figure by period and class;
  // empty for the whole day (and in NXFIT.CSV written without the columns).
  std::string period, vehicle_class;
};

struct RunOutputs {
  std::string name;
  std::filesystem::path dir;
  std::string title, subtitle, date, time;  // empty without NORAX.OUT
  RunMode mode = RunMode::unknown;
  std::string version;  // the program's version the run gives; empty when it gives none
  std::vector<RunFigure> figures;
  bool has_fit = false;
  bool has_node_map = false;
  std::filesystem::path links_file;
  std::optional<std::filesystem::path> nodes_file;
};

// Reads the outputs of the run in `dir`. A folder without NXSTATS.CSV or
// NXLINKS.CSV is a file error that names the folder and the profile key.
RunOutputs read_run_outputs(const std::filesystem::path& dir, std::string name);

// Text of a run folder or of the command line (run names, node ids, labels)
// as the comparison writes it: each byte that is not UTF-8 and each control
// character replaced by U+FFFD (base/utf8_text.h), and counted.
std::string outside_text(std::string_view text);
void append_outside_text(std::string& out, std::string_view text);
// The replacements since the last reset, for the line on standard error.
std::size_t replaced_characters();
void reset_replaced_characters();

// Page-header fields of a report's first page: title, subtitle, date and time.
struct ReportHeader {
  std::string title, subtitle, date, time;
};
std::optional<ReportHeader> read_report_header(std::istream& report);

}  // namespace norax::compare
