/*
 * Holds the table of every output a run writes, and manages the optional outputs. find_output_file
 * matches a name against the table with letter case ignored, and for an optional output its
 * temporary name matches too. create_optional_output accepts only the exact name of an optional
 * entry and creates that file under its temporary name. remove_earlier_optional_outputs deletes
 * both the final and the temporary names of the optional outputs from a folder.
 */
#include "export/output_files.h"

#include "base/report.h"
#include "base/run_exit.h"
#include "base/run_files.h"
#include "eval/evaluation.h"
#include "eval/screenlines.h"
#include "input/profile.h"

namespace norax {

// Five legacy outputs come first, then six optional ones. The size 11 must agree with the extern
// declaration.
const OutputFile k_output_files[11] = {
    {k_report_file_name, "the report", false},
    {k_link_export_file_name, "the link export", false},
    {k_two_way_export_file_name, "the two-way export", false},
    {k_screenline_export_file_name, "the screenline export", false},
    {k_skip_file_name, "the list of skipped links", false},
    {k_stats_csv_file_name, "the statistics table", true},
    {k_links_csv_file_name, "the link table", true},
    {k_html_file_name, "the HTML page", true},
    {k_fit_csv_file_name, "the fit statistics table", true},
    {k_links_geojson_file_name, "the link map", true},
    {k_periods_csv_file_name, "the table of counts by period and class", true},
};

namespace {

// Only ASCII a-z are folded to upper case; every other byte must match exactly. For example,
// "nxlinks.csv" equals "NXLINKS.CSV", but a different length fails at once.
bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
    if (x != y) return false;
  }
  return true;
}

// This is an exact, case-sensitive match against optional entries only, so a legacy output's name
// gives null here.
const OutputFile* optional_output(std::string_view name) {
  for (const OutputFile& file : k_output_files)
    if (file.optional && name == file.name) return &file;
  return nullptr;
}

// A non-empty kind from non_regular_kind leaves the entry in place. Otherwise any error from
// remove is caught in ec and ignored, so a name with nothing at it does not end the run.
void remove_if_regular(const std::filesystem::path& path) {
  std::string_view kind = non_regular_kind(path, false);
  if (!kind.empty()) return;
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

const OutputFile* find_output_file(std::string_view file_name) {
  for (const OutputFile& file : k_output_files) {
    if (same_letters(file_name, file.name)) return &file;
    // Only optional outputs have a temporary name, so a legacy name followed by the suffix matches
    // nothing.
    if (file.optional && same_letters(file_name, std::string(file.name) + k_partial_suffix)) return &file;
  }
  return nullptr;
}

void remove_earlier_optional_outputs(const std::filesystem::path& dir) {
  for (const OutputFile& file : k_output_files) {
    if (!file.optional) continue;
    // Both the final name and the temporary name are cleared, so a run cut short before its rename
    // leaves nothing for the next run to mistake.
    remove_if_regular(dir / file.name);
    remove_if_regular(dir / (std::string(file.name) + k_partial_suffix));
  }
}

void create_optional_output(TextOutput& file, const std::filesystem::path& dir, std::string_view name) {
  const OutputFile* output = optional_output(name);
  // A name that is not an optional entry, such as VAVUZI2.ASC, is refused before any file is made.
  if (output == nullptr) file_error(std::string(name) + ": not an optional output of the run");
  // Something other than a regular file at the name stops the run before any
  // of the file is written, as it would at the rename.
  file.create_pending(dir / output->name, output->name);
}

}  // namespace norax
