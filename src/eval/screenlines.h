// Screenline tallies and the list of skipped links (NXSKIP.LNK).
//
// During the link pass every record that crosses a screenline adds its volume
// and reference value (the count in a validation run, the capacity in an
// analysis run) to the screenline's totals and to its member list; screenline
// 99 keeps its own list of single links in validation runs.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/text_output.h"

namespace norax {

class Report;
struct Console;

inline constexpr int k_screenlines = 99;
inline constexpr int k_screenline_members = 200;
inline constexpr int k_screenline99_members = 3000;
inline constexpr const char* k_skip_file_name = "NXSKIP.LNK";

struct ScreenlineMember {
  std::int32_t a_node = 0;
  std::int32_t b_node = 0;
  std::int16_t ft = 0;  // codes as read
  std::int16_t at = 0;
  float volume = 0.0f;
  float reference = 0.0f;
  bool no_reference = false;
  float ratio = 0.0f;
};

struct Screenline99Entry {
  std::int32_t a_node = 0;
  std::int32_t b_node = 0;
  std::int16_t ft = 0;
  std::int16_t at = 0;
  float volume = 0.0f;
  float count = 0.0f;
  float ratio = 0.0f;
};

// One record as the screenline tally sees it.
struct ScreenlineRecord {
  std::int32_t a_node = 0;
  std::int32_t b_node = 0;
  std::int16_t ft = 0;
  std::int16_t at = 0;
  bool two_way = false;
  std::int32_t screenline = 0;
  float volume = 0.0f;
  float count = 0.0f;     // cnt
  float capacity = 0.0f;  // cap
};

struct ScreenlineTables {
  // Index 1..99; index 0 unused.
  std::array<float, k_screenlines + 1> sl_vol{};
  std::array<float, k_screenlines + 1> sl_ref{};
  std::array<float, k_screenlines + 1> sl_ratio{};
  // sl_vol and sl_ref summed in double precision, for the outputs beside the
  // report (their ratio is formed where it is shown).
  std::array<double, k_screenlines + 1> exact_vol{};
  std::array<double, k_screenlines + 1> exact_ref{};
  // Member lists of screenlines 1..98 (index 0 and 99 unused), at most 200 each.
  std::array<std::vector<ScreenlineMember>, k_screenlines + 1> members;
  // Screenline 99's list, validation runs only, at most 3000.
  std::vector<Screenline99Entry> list99;

  // Empties every tally and member list.
  void clear();
};

// Whether screenline `index` (1..99) carries anything: a volume or a
// reference. The pages and the CSV file leave out one that does not.
inline bool screenline_carries(const ScreenlineTables& tables, int index) {
  const auto slot = static_cast<std::size_t>(index);
  return tables.sl_vol[slot] != 0.0f || tables.sl_ref[slot] != 0.0f;
}

// Tallies one record whose screenline is not 0. Writes its
// notices (reverse direction not found, limits, screenline outside 1..99) to
// the report.
void tally_screenline(ScreenlineTables& tables, const ScreenlineRecord& record, bool analysis, Report& report);

// The list of links dropped because their facility or area type is not
// selected.
class SkipFile {
 public:
  // Deletes an old NXSKIP.LNK in `dir`.
  void remove_old(const std::filesystem::path& dir);
  // Creates the file and its header on the first call; then one line.
  void skip_record(std::int32_t a_node, std::int32_t b_node, std::int32_t ft, std::int32_t at);
  // Closes the file and writes the two console lines when
  // links were skipped.
  void finish_skip_file(const Console& console);
  std::int32_t count() const { return m_count; }

 private:
  std::filesystem::path m_dir;
  TextOutput m_file;
  std::int32_t m_count = 0;
};

}  // namespace norax
