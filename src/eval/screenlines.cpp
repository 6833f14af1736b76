/*
 * Tallies screenline records and writes the list of skipped links. Each record adds its volume and
 * reference (capacity in an analysis run, count otherwise) to its screenline's float and double
 * totals. It then joins a member list, merging into the reverse direction's entry when one is
 * found. Screenline 99 keeps its own list, in validation runs only. SkipFile needs remove_old()
 * first to set its directory and zero its count; skip_record() then creates the file lazily, and
 * finish_skip_file() closes it and reports.
 */
#include "eval/screenlines.h"

#include <string>
#include <system_error>

#include "base/run_files.h"
#include "input/labels.h"
#include "base/fields.h"
#include "base/console.h"
#include "base/report.h"

namespace norax {
namespace {

constexpr int k_screenline99 = 99;

// The count field is 4 wide for the 200-member lists and 5 wide for the 3000-entry list 99.
std::string limit_line(int limit, int width) {
  return " ******** FATAL ******** THERE ARE MORE THAN" + int_field(limit, width) +
         " LINKS IN THIS SCREENLINE (THAT IS A LIMIT PLACED BY THE PROGRAM).";
}

std::string quoted(const char* name) { return std::string("\"") + name + "\""; }

// The reverse direction of a two-way link is searched for only on the record
// whose A-node is above its B-node; the record with the lower A-node always
// opens an entry, so a link met B-A first gets two entries.
bool looks_for_reverse(const ScreenlineRecord& record) {
  return record.two_way && record.a_node > record.b_node;
}

template <typename Entry>
Entry* find_reverse(std::vector<Entry>& entries, const ScreenlineRecord& record) {
  // A linear scan that takes the first match, so each look-up costs up to the list's length.
  for (Entry& entry : entries)
    if (entry.a_node == record.b_node && entry.b_node == record.a_node) return &entry;
  return nullptr;
}

// Appends a fresh entry; a list already at its limit gets the FATAL line and
// its last entry is replaced instead.
template <typename Entry>
Entry& new_entry(std::vector<Entry>& entries, int limit, int limit_width, Report& report) {
  // Every overflowing record writes the FATAL line again. The list stays at `limit`, with the
  // newest link in the last place. limit must be above 0 so that back() exists.
  if (static_cast<int>(entries.size()) >= limit) {
    report.line(limit_line(limit, limit_width));
    entries.back() = Entry{};
    return entries.back();
  }
  return entries.emplace_back();
}

void tally_list99(ScreenlineTables& tables, const ScreenlineRecord& record, Report& report) {
  // A zero-count link still added to the totals in tally_screenline but never enters list 99.
  if (record.count == 0.0f) return;
  Screenline99Entry* entry = nullptr;
  if (looks_for_reverse(record) && !tables.list99.empty()) entry = find_reverse(tables.list99, record);
  if (entry != nullptr) {
    entry->volume += record.volume;
    entry->count += record.count;
  } else {
    entry = &new_entry(tables.list99, k_screenline99_members, 5, report);
    entry->a_node = record.a_node;
    entry->b_node = record.b_node;
    entry->volume = record.volume;
    entry->ft = record.ft;
    entry->count = record.count;
    entry->at = record.at;
  }
  // The ratio is recomputed from the running sums, so a merged two-way link shows the ratio of
  // both directions together.
  if (entry->count != 0.0f) entry->ratio = entry->volume / entry->count;
}

}  // namespace

void ScreenlineTables::clear() {
  sl_vol.fill(0.0f);
  sl_ref.fill(0.0f);
  sl_ratio.fill(0.0f);
  exact_vol.fill(0.0);
  exact_ref.fill(0.0);
  for (std::vector<ScreenlineMember>& list : members) list.clear();
  list99.clear();
}

void tally_screenline(ScreenlineTables& tables, const ScreenlineRecord& record, bool analysis, Report& report) {
  const std::int32_t s = record.screenline;
  // Screenline 0 means the record crosses none, so it is skipped without a notice.
  if (s == 0) return;
  if (s < 1 || s > k_screenlines) {
    report.line(" ***INFO*** LINK" + int_field(record.a_node, 6) + " -" + int_field(record.b_node, 6) +
                " SCREEN LINE" + int_field(s, 6) + " IS OUTSIDE 1-99 -- NOT TALLIED");
    return;
  }
  const auto slot = static_cast<std::size_t>(s);
  const float ref = analysis ? record.capacity : record.count;
  const float vol = record.volume;

  // Volume counts only where there is a reference, so the ratio compares like links. For example,
  // volume 500 with reference 0 adds nothing to sl_vol.
  if (ref != 0.0f) tables.sl_vol[slot] += vol;
  tables.sl_ref[slot] += ref;
  // The ratio stays 0 until some reference has accumulated.
  if (tables.sl_ref[slot] != 0.0f) tables.sl_ratio[slot] = tables.sl_vol[slot] / tables.sl_ref[slot];
  if (ref != 0.0f) tables.exact_vol[slot] += static_cast<double>(vol);
  tables.exact_ref[slot] += static_cast<double>(ref);

  // Screenline 99 has no member list. In analysis runs it keeps only its totals.
  if (s == k_screenline99) {
    if (!analysis) tally_list99(tables, record, report);
    return;
  }

  std::vector<ScreenlineMember>& list = tables.members[slot];
  // This flags a member that has volume but no reference, e.g. volume 300 with reference 0.
  const bool missing_reference = ref == 0.0f && vol != 0.0f;
  ScreenlineMember* entry = nullptr;
  if (looks_for_reverse(record) && !list.empty()) {
    entry = find_reverse(list, record);
    if (entry != nullptr) {
      entry->volume += vol;
      entry->reference += ref;
      if (missing_reference) entry->no_reference = true;
    } else {
      report.line(" ***INFO*** LINK" + int_field(record.a_node, 6) + " -" + int_field(record.b_node, 6) +
                  " IS TWOWAY -- SCREEN LINE" + int_field(s, 3) + " IS NOT THE SAME FOR LINK" +
                  int_field(record.b_node, 6) + " -" + int_field(record.a_node, 6));
    }
  }
  // Also reached when the reverse direction was not found, so the record opens an entry of its
  // own.
  if (entry == nullptr) {
    entry = &new_entry(list, k_screenline_members, 4, report);
    entry->a_node = record.a_node;
    entry->b_node = record.b_node;
    entry->ft = record.ft;
    entry->at = record.at;
    entry->volume = vol;
    entry->reference = ref;
    entry->no_reference = missing_reference;
  }
  if (entry->reference != 0.0f) entry->ratio = entry->volume / entry->reference;
}

void SkipFile::remove_old(const std::filesystem::path& dir) {
  // Closing the file and zeroing the count make the next skip_record() create a fresh file with
  // its header in `dir`.
  m_file.close();
  m_dir = dir;
  m_count = 0;
  remove_regular_file(m_dir / k_skip_file_name, k_skip_file_name);
}

void SkipFile::skip_record(std::int32_t a_node, std::int32_t b_node, std::int32_t ft, std::int32_t at) {
  // The header is written lazily, so no file exists when no link is skipped.
  if (m_count == 0) {
    m_file.create(m_dir / k_skip_file_name, k_skip_file_name);
    m_file.line(" LIST IS SKIPPED LINKS:");
    m_file.line("");
    m_file.line("  ANODE  BNODE  FT  AT");
    m_file.line("");
  }
  m_file.line(int_field(a_node, 7) + int_field(b_node, 7) + int_field(ft, 4) + int_field(at, 4));
  ++m_count;
}

void SkipFile::finish_skip_file(const Console& console) {
  if (m_count == 0) return;
  m_file.close();
  console.message(" ***INFO***" + int_field(m_count, 5) + " LINKS SKIPPED WITH FACILITY OR AREA TYPES NOT ON " +
                  quoted(k_labels_file_name));
  console.message(std::string(17, ' ') + "CHECK " + quoted(k_skip_file_name) + " FILE FOR LIST OF LINKS SKIPPED");
}

}  // namespace norax
