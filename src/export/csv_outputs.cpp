/*
 * Writes the CSV files that sit beside the report. write_stats_csv emits NXSTATS.CSV in long form,
 * one value per row, from the evaluation's exact tables. LinkCsvWriter emits NXLINKS.CSV one row
 * at a time, as the link pass calls add. Both build each line in a string the caller owns and
 * reuse it across rows. Row joins fields with commas as they are appended. CsvRowSink instead
 * writes each field in place with its own trailing comma and trims the last one. link_attributes
 * fixes the link columns and drops the id columns when there are no ids.
 */
#include "export/csv_outputs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "base/code_page.h"
#include "base/fields.h"
#include "eval/evaluation.h"
#include "eval/stats.h"
#include "input/labels.h"
#include "eval/link_figures.h"
#include "eval/totals.h"
#include "export/link_values.h"
#include "export/output_files.h"
#include "base/fixed_text.h"
#include "base/shortest_text.h"

namespace norax {
namespace {

// The comma-joined fields of one row.
// Numbers go straight into the line; the line's storage is the caller's, so
// a writer of millions of rows reuses one.
class Row {
 public:
  // Clearing the borrowed line here is what allows it to be reused, so a new Row may be built only
  // after the previous row's line has been handed to the file.
  explicit Row(std::string& line) : m_line(line) { m_line.clear(); }
  Row& text(std::string_view field) {
    separate();
    append_csv_field(m_line, field);
    return *this;
  }
  Row& number(std::int64_t value) {
    separate();
    char buffer[24];
    // 24 bytes fit any int64 in decimal (19 digits and a sign), so to_chars cannot run out of room
    // and its error code is not checked.
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_line.append(buffer, r.ptr);
    return *this;
  }
  Row& value(float v) {
    separate();
    append_csv_number(m_line, v);
    return *this;
  }
  Row& value(double v) {
    separate();
    append_csv_number(m_line, v);
    return *this;
  }
  // Each step adds one separator, so empty(2) leaves two blank columns between the fields around
  // it.
  Row& empty(int fields = 1) {
    for (int n = 0; n < fields; ++n) separate();
    return *this;
  }
  const std::string& line() const { return m_line; }

 private:
  // A comma precedes every field but the first: text("a").empty(2).text("b") gives "a,,,b".
  void separate() {
    if (m_started) m_line += ',';
    m_started = true;
  }
  std::string& m_line;
  bool m_started = false;
};

}  // namespace


void write_stats_csv(const std::filesystem::path& dir, const Evaluation& eval, const TypeMaps& types,
                     bool analysis) {
  TextOutput file;
  create_optional_output(file, dir, k_stats_csv_file_name);
  std::string line;
  {
    Row header(line);
    for (std::string_view column : stats_csv::columns) header.text(column);
    file.line(header.line());
  }
  // What the run is, before its figures.
  const struct {
    std::string_view name, label, value;
  } run_rows[] = {{stats_csv::mode_row, "RUN MODE", analysis ? stats_csv::analysis_mode : stats_csv::validation_mode},
                  {stats_csv::version_row, "PROGRAM VERSION", NORAX_VERSION}};
  for (const auto& run_row : run_rows) {
    Row row(line);
    // The 8 empties span ft_cell through slot, so name, label and value land in the last three of
    // the twelve columns.
    row.text(stats_csv::run_table).empty(8).text(run_row.name).text(run_row.label).text(run_row.value);
    file.line(row.line());
  }
  // The exact tables: sums in double precision over the links.
  const ExactStatsBlock& stats = eval.exact.stats;
  const int ft_cells = stats.ft_cells();
  const int at_cells = stats.at_cells();
  // Labels come from the run's input files, in the code page of the report.
  auto ft_label = [&](int i) { return cp437_to_utf8(trim_blanks(ft_whole_label(types, i))); };
  // Analysis tables head their columns with the short area-class labels.
  auto at_label = [&](int j) {
    const std::size_t index = static_cast<std::size_t>(j);
    // The last area cell (j == at_cells) always takes the full label, even in analysis runs.
    return cp437_to_utf8(trim_blanks(analysis && j < at_cells ? types.at_short_labels[index] : types.at_labels[index]));
  };

  // Only cells that hold a link are written; a derived figure whose divisor
  // is 0 there is left empty.
  for (int slot = 1; slot <= k_slot_count; ++slot) {
    const Slot s = static_cast<Slot>(slot);
    for (int k = 1; k <= k_lane_classes; ++k)
      for (int j = 1; j <= at_cells; ++j)
        for (int i = 1; i <= ft_cells; ++i) {
          // A cell without links gets no row in any slot.
          if (stats.at(i, j, k, Slot::links) == 0.0) continue;
          Row row(line);
          // empty(2) skips screenline and screenline_name before the slot fields.
          row.text(stats_csv::stats_table).number(i).text(ft_label(i)).number(j).text(at_label(j)).number(k).empty(2);
          row.number(slot).text(slot_name(s)).text(slot_title(s, analysis));
          if (derived_figure_defined(stats, i, j, k, s))
            row.value(stats.at(i, j, k, s));
          else
            row.empty();
          file.line(row.line());
        }
  }

  auto los_rows = [&](std::string_view table, const ExactLosTable& los, const char* what) {
    for (int i = 1; i <= ft_cells; ++i)
      for (int m = 1; m <= k_los_classes; ++m) {
        // Level-of-service rows for a facility cell are written only when its last area cell and
        // last lane class hold links.
        if (stats.at(i, at_cells, k_lane_classes, Slot::links) == 0.0) continue;
        const std::string_view name = k_los_names[static_cast<std::size_t>(m - 1)];
        Row row(line);
        // empty(6) skips at_cell through slot, so the level name falls in the name column.
        row.text(table).number(i).text(ft_label(i)).empty(6);
        // The last class is labelled with all levels; for example, class A gets "MILES OF ROADWAY
        // AT LEVEL OF SERVICE A".
        row.text(name).text(std::string(what) + (m == k_los_classes ? "ALL LEVELS OF SERVICE"
                                                                    : "LEVEL OF SERVICE " + std::string(name)));
        row.value(los.at(i, m));
        file.line(row.line());
      }
  };
  los_rows(stats_csv::los_miles_table, eval.exact.los_miles, "MILES OF ROADWAY AT ");
  if (analysis) los_rows(stats_csv::los_percent_table, eval.exact.los_percent, "PERCENT OF MILEAGE AT ");

  const ScreenlineTables& sl = eval.screenlines;
  const char* reference = analysis ? "CAPACITY" : "COUNT";
  for (int s = 1; s <= k_screenlines; ++s) {
    const std::size_t index = static_cast<std::size_t>(s);
    if (!screenline_carries(sl, s)) continue;
    const double volume = sl.exact_vol[index], ref = sl.exact_ref[index];
    const struct {
      const char* name;
      std::string label;
      std::optional<double> value;
    } values[] = {{"sl_vol", analysis ? "VOLUME ON CROSSING LINKS WITH CAPACITIES" : "VOLUME ON CROSSING LINKS WITH COUNTS",
                   volume},
                  {"sl_ref", std::string(reference) + " OF CROSSING LINKS", ref},
                  {"sl_ratio", std::string("RATIO OF VOLUME OVER ") + reference,
                   ref != 0.0 ? std::optional<double>(volume / ref) : std::nullopt}};
    for (const auto& v : values) {
      Row row(line);
      // empty(5) skips ft_cell through lane_class, and the trailing empty() skips slot.
      row.text(stats_csv::screenline_table).empty(5).number(s).text(cp437_to_utf8(trim_blanks(types.screenline_names[index]))).empty();
      row.text(v.name).text(v.label);
      if (v.value)
        row.value(*v.value);
      else
        row.empty();
      file.line(row.line());
    }
  }
  file.close();
}

// Without ids, the k_id_attributes entries starting at k_id_attributes_at are left out; the rest
// keep their order.
std::vector<LinkAttribute> link_attributes(bool with_ids) {
  std::vector<LinkAttribute> attributes;
  for (std::size_t i = 0; i < std::size(k_all_link_attributes); ++i)
    if (with_ids || i < k_id_attributes_at || i >= k_id_attributes_at + k_id_attributes)
      attributes.push_back(k_all_link_attributes[i]);
  return attributes;
}

namespace {

// Room for a whole row of numbers, each with its comma.
constexpr std::size_t k_row_room = std::size(k_all_link_attributes) * (k_shortest_text_bytes + 1);

// A row of NXLINKS.CSV formed in place in the writer's storage: each field
// followed by a comma, the last one dropped at the end. The storage always
// keeps room for the fields still to come.
class CsvRowSink {
 public:
  // The storage always has k_row_room spare, so numbers are written straight at number_room()
  // without a size check.
  CsvRowSink(std::string& storage, std::string& field) : m_storage(storage), m_field(field) {
    if (m_storage.size() < k_row_room) m_storage.resize(k_row_room);
    m_end = m_storage.data();
  }
  char* number_room() { return m_end; }
  // The caller has put the digits between number_room() and `end`; the comma goes right after
  // them.
  void number(const LinkAttribute&, char* end) {
    *end = ',';
    m_end = end + 1;
  }
  void text(const LinkAttribute& attribute, std::string_view text) {
    std::string_view field = text;
    if (!attribute.number) {
      m_field.clear();
      append_csv_field(m_field, text);
      field = m_field;
    }
    const std::size_t used = static_cast<std::size_t>(m_end - m_storage.data());
    // Growth keeps a full k_row_room free after this field and its comma. Because resize may move
    // the buffer, m_end is rebuilt from its offset.
    if (m_storage.size() - used < field.size() + 1 + k_row_room) {
      m_storage.resize(used + field.size() + 1 + k_row_room);
      m_end = m_storage.data() + used;
    }
    m_end = std::copy(field.begin(), field.end(), m_end);
    *m_end++ = ',';
  }
  // The final comma is dropped, which assumes at least one field was written.
  std::string_view row() const { return {m_storage.data(), static_cast<std::size_t>(m_end - m_storage.data()) - 1}; }

 private:
  std::string& m_storage;
  std::string& m_field;
  char* m_end;
};

}  // namespace

LinkCsvWriter::LinkCsvWriter(const std::filesystem::path& dir, const NodeMap& node_ids, const LinkNames& link_names)
    : m_node_ids(node_ids), m_link_names(link_names) {
  create_optional_output(m_file, dir, k_links_csv_file_name);
  Row header(m_line);
  // Id columns appear in the header only when the node map is not empty.
  for (const LinkAttribute& attribute : link_attributes(!m_node_ids.empty())) header.text(attribute.name);
  m_file.line(header.line());
}

void LinkCsvWriter::add(const EvaluatedLink& link) {
  CsvRowSink row(m_line, m_field);
  for_each_link_value(link, m_node_ids, m_link_names, row);
  m_file.line(row.row());
}

}  // namespace norax
