// The run profile PROFILE.MAS: the run's switches and values.
//
// An entry is two records: a key record (column 1 ignored, key in columns 2-12)
// and the value record right after it. The file is read twice: the first pass
// takes every key but GLS and GLT, the second pass only those two. In each pass
// every record that is not taken as a value is examined as a key record, so a
// key that matches nothing is in effect a comment.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text_file.h"

namespace norax {

inline constexpr const char* k_profile_file_name = "PROFILE.MAS";
inline constexpr const char* k_link_export_file_name = "VAVUZI.ASC";

// The eight dBASE field names, in the order of their keys.
enum class DbfField { a_node, b_node, seq, cc, sl, gl, zon, oneway, count };

struct RunSettings {
  bool gencost = false;
  bool counts = false;
  bool ascii = false;
  bool validation = true;
  bool analysis = false;
  bool twoway = false;
  std::int16_t noraxl = 0;
  std::string dbf_table_name = std::string("NONE") + std::string(76, ' ');  // 80 characters
  bool dbf_table_named = false;
  std::array<std::string, static_cast<int>(DbfField::count)> dbf_field_names;
  std::int32_t gls = -99;
  std::string subtitle = std::string(80, ' ');
  bool glt_given = false;
  bool profile_present = false;
  // Machine-readable outputs beside the report.
  bool stat_csv = false;     // NXSTATS.CSV
  bool link_csv = false;     // NXLINKS.CSV
  bool html_report = false;  // NORAX.HTML
  bool fit_csv = false;      // NXFIT.CSV (validation runs)
  bool link_geojson = false; // NXLINKS.GEOJSON
  bool period_csv = false;   // NXPERIODS.CSV (validation runs with NXCOUNTS.CSV)
  std::int32_t geh_percent = 10;  // design-hour share of a daily count, percent

  RunSettings() { dbf_field_names.fill(std::string("NONE") + std::string(7, ' ')); }
};

// First pass over the profile: every first-pass key. An ASCII entry with the
// value yes creates an empty VAVUZI.ASC in `dir` at once, replacing an old one.
void read_profile_first_pass(TextFile& profile, RunSettings& settings, const std::filesystem::path& dir);

// The first pass as above, writing nothing: the settings of a run that has
// not started (norax --check).
void read_profile_settings(TextFile& profile, RunSettings& settings);

// Second pass, from the first record again: GLS and GLT.
void read_profile_second_pass(TextFile& profile, RunSettings& settings);

// What the run makes of one line of the profile: a key it takes with its
// value, or a line that looks like a key but is none (the run passes over it
// as a comment) with the key it probably means.
struct ProfileFinding {
  int line = 0;         // the key line, from 1
  std::string key;      // the key taken, or the key meant
  std::string value;    // the value as written (blanks at the end cut), or empty
  std::string meaning;  // what the run takes the value for: "yes", "no", a number, a name
  std::string written;  // a near miss: the line as written, blanks at the end cut
  std::string reason;   // a near miss: why the run reads no key there; empty for a key
  bool near_miss() const { return !reason.empty(); }
};

// Every key line of the profile and every near miss, in line order. A near
// miss is a line whose first word, in upper case, is a key or within two
// letters of one (within one for the three-letter keys) while the run takes
// no key there: written in lower case, starting in another column than 2, or
// misspelt. Reads nothing but `profile` and never ends the run: a value the
// run would refuse is shown as written, and the settings reader says why.
std::vector<ProfileFinding> profile_findings(TextFile& profile);

// One finding as text, the same on the console and on the page, which give
// its line number beside it.
std::string profile_finding_text(const ProfileFinding& finding);

}  // namespace norax
