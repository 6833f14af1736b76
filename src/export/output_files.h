// Every file a run writes, in one table, and how the optional ones are made.
//
// The report and the legacy exports are created under their own names as the
// run reaches them. The optional outputs (the CSV files, the HTML page, the
// GeoJSON file) never mix runs: those of an earlier run are removed when a run
// starts, and each is written under a temporary name (its name and
// ".partial", k_partial_suffix) and renamed onto its name only when the run ends normally,
// all of them as one set (commit_pending_set). A run that fails, or is
// interrupted by SIGINT, SIGTERM or SIGHUP, removes them, those already
// renamed by a commit that fails part-way included.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/run_files.h"
#include "base/text_output.h"

namespace norax {

// The names of the outputs written above the evaluation. (The report, the link
// and screenline exports and the list of skipped links are named where the
// stages below write or open them.)
inline constexpr const char* k_two_way_export_file_name = "VAVUZI2.ASC";
inline constexpr const char* k_stats_csv_file_name = "NXSTATS.CSV";
inline constexpr const char* k_links_csv_file_name = "NXLINKS.CSV";
inline constexpr const char* k_fit_csv_file_name = "NXFIT.CSV";
inline constexpr const char* k_html_file_name = "NORAX.HTML";
inline constexpr const char* k_links_geojson_file_name = "NXLINKS.GEOJSON";
inline constexpr const char* k_periods_csv_file_name = "NXPERIODS.CSV";

struct OutputFile {
  const char* name;
  const char* what;  // for messages: "the link export"
  bool optional;     // written under a temporary name, kept only by a normal end
};

// Every output a run may write.
extern const OutputFile k_output_files[11];

// The output that `file_name` names, or its temporary name does (letter case
// aside, since the folder may be on a file system that ignores it); null when
// none does.
const OutputFile* find_output_file(std::string_view file_name);

// At the start of a run: removes the optional outputs of an earlier run and
// any temporary files left by one, where they are regular files.
void remove_earlier_optional_outputs(const std::filesystem::path& dir);

// Creates the optional output `name` (one of the table) in `dir` for `file`:
// under its temporary name, which the run renames onto `name` when it ends
// normally. Every writer of an optional output creates its file this way.
void create_optional_output(TextOutput& file, const std::filesystem::path& dir, std::string_view name);

}  // namespace norax
