/*
 * Writes the optional CSV outputs: a long-format statistics file, with one row per statistics
 * cell, level-of-service cell and screenline measure, and a links file written one row per
 * evaluated link. Rows are built with the local Row type, which puts commas between fields, quotes
 * text through csv_field and writes numbers in the shortest text std::to_chars gives. Every row
 * adds exactly one field per heading of its file's header line, using empty for the columns it
 * does not fill.
 */
#include "output/csv_outputs.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "base/fields.h"
#include "eval/evaluation.h"
#include "eval/stats.h"
#include "input/labels.h"
#include "eval/fit_statistics.h"
#include "output/output_files.h"

namespace norax {
namespace {

// Class m is at index m - 1; the seventh entry names the total column.
constexpr std::string_view k_los_names[k_los_classes] = {"A", "B", "C", "D", "E", "F", "TOTAL"};

template <typename T>
std::string shortest(T value) {
  // Infinite and NaN values become an empty field.
  if (!std::isfinite(value)) return "";
  char buffer[64];
  // Without a format, to_chars writes the shortest text that reads back to the same value, so 0.1f
  // is written as 0.1.
  std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// The comma-joined fields of one row.
class Row {
 public:
  Row& text(std::string_view field) {
    separate();
    m_line += csv_field(field);
    return *this;
  }
  Row& number(std::int64_t value) { return text(std::to_string(value)); }
  Row& value(float v) { return text(csv_number(v)); }
  Row& value(double v) { return text(csv_number(v)); }
  // Each call adds one blank field, so empty(2) after a field appends two commas.
  Row& empty(int fields = 1) {
    for (int n = 0; n < fields; ++n) text("");
    return *this;
  }
  const std::string& line() const { return m_line; }

 private:
  // The first field gets no comma before it.
  void separate() {
    if (m_started) m_line += ',';
    m_started = true;
  }
  std::string m_line;
  bool m_started = false;
};

}  // namespace


std::string csv_field(std::string_view text) {
  // A field is quoted when it starts or ends with a blank, or holds a comma, quote, CR or LF;
  // inside, each quote is doubled, so a"b becomes "a""b".
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  for (char c : text)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') quote = true;
  if (!quote) return std::string(text);
  std::string field = "\"";
  for (char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

std::string csv_number(double value) { return shortest(value); }
std::string csv_number(float value) { return shortest(value); }

void write_stats_csv(const std::filesystem::path& dir, const Evaluation& eval, const TypeMaps& types,
                     bool analysis) {
  TextOutput file;
  create_optional_output(file, dir, k_stats_csv_file_name);
  file.line(
      "table,ft_cell,ft_label,at_cell,at_label,lane_class,screenline,screenline_name,slot,name,label,value");
  const StatsBlock& stats = eval.stats;
  const int ft_cells = stats.ft_cells();
  const int at_cells = stats.at_cells();
  auto ft_label = [&](int i) { return trim_blanks(types.ft_labels[static_cast<std::size_t>(i)]); };
  // Analysis tables head their columns with the short area-class labels.
  auto at_label = [&](int j) {
    const std::size_t index = static_cast<std::size_t>(j);
    // The last area cell is the total column; it keeps its full label even in analysis runs.
    return trim_blanks(analysis && j < at_cells ? types.at_short_labels[index] : types.at_labels[index]);
  };

  // The facility-type cell varies fastest, then area cell, lane class and slot.
  for (int slot = 1; slot <= k_slot_count; ++slot) {
    const Slot s = static_cast<Slot>(slot);
    for (int k = 1; k <= k_lane_classes; ++k)
      for (int j = 1; j <= at_cells; ++j)
        for (int i = 1; i <= ft_cells; ++i) {
          Row row;
          row.text("stats").number(i).text(ft_label(i)).number(j).text(at_label(j)).number(k).empty(2);
          row.number(slot).text(slot_name(s)).text(slot_title(s, analysis)).value(stats.at(i, j, k, s));
          file.line(row.line());
        }
  }

  auto los_rows = [&](const char* table, const LosTable& los, const char* what) {
    for (int i = 1; i <= ft_cells; ++i)
      for (int m = 1; m <= k_los_classes; ++m) {
        const std::string_view name = k_los_names[m - 1];
        Row row;
        row.text(table).number(i).text(ft_label(i)).empty(6);
        // The seventh class is the total over all levels of service.
        row.text(name).text(std::string(what) + (m == k_los_classes ? "ALL LEVELS OF SERVICE"
                                                                    : "LEVEL OF SERVICE " + std::string(name)));
        row.value(los.at(i, m));
        file.line(row.line());
      }
  };
  los_rows("los_miles", eval.los_miles, "MILES OF ROADWAY AT ");
  // The percent table is only filled in analysis runs, so only those write its rows.
  if (analysis) los_rows("los_percent", eval.los_percent, "PERCENT OF MILEAGE AT ");

  const ScreenlineTables& sl = eval.screenlines;
  const char* reference = analysis ? "CAPACITY" : "COUNT";
  for (int s = 1; s <= k_screenlines; ++s) {
    const std::size_t index = static_cast<std::size_t>(s);
    // Screenlines that screenline_carries rejects write no rows.
    if (!screenline_carries(sl, s)) continue;
    const struct {
      const char* name;
      std::string label;
      float value;
    } values[] = {{"sl_vol", analysis ? "VOLUME ON CROSSING LINKS WITH CAPACITIES" : "VOLUME ON CROSSING LINKS WITH COUNTS",
                   sl.sl_vol[index]},
                  {"sl_ref", std::string(reference) + " OF CROSSING LINKS", sl.sl_ref[index]},
                  {"sl_ratio", std::string("RATIO OF VOLUME OVER ") + reference, sl.sl_ratio[index]}};
    for (const auto& v : values) {
      Row row;
      row.text("screenline").empty(5).number(s).text(trim_blanks(types.screenline_names[index])).empty();
      row.text(v.name).text(v.label).value(v.value);
      file.line(row.line());
    }
  }
  file.close();
}

LinkCsvWriter::LinkCsvWriter(const std::filesystem::path& dir, double hour_percent, const NodeMap& node_ids)
    : m_hour_percent(hour_percent), m_node_ids(node_ids) {
  create_optional_output(m_file, dir, k_links_csv_file_name);
  // The two id columns appear only with a non-empty node map; add applies the same test, so rows
  // line up with the header.
  m_file.line(std::string(m_node_ids.empty() ? "a_node,b_node," : "a_node,b_node,a_id,b_id,") +
      "ft_code,ft_cell,at_code,at_cell,lanes,lane_class,weight,miles,ff_minutes,minutes,speed,"
      "volume,count,capacity,volume_capacity,los,screenline,construction_code,group_value,volume_minus_count,"
      "volume_count,geh");
}

void LinkCsvWriter::add(const EvaluatedLink& link) {
  Row row;
  row.number(link.a_node).number(link.b_node);
  if (!m_node_ids.empty()) row.text(m_node_ids.id(link.a_node)).text(m_node_ids.id(link.b_node));
  row.number(link.ft_code).number(link.ft_cell);
  row.number(link.at_code).number(link.at_cell).number(link.lanes).number(link.lane_class);
  row.value(link.weight).value(link.miles).value(link.ff_minutes).value(link.minutes).value(link.speed);
  row.value(link.volume).value(link.count).value(link.capacity);
  // A zero capacity leaves volume_capacity blank instead of dividing by zero.
  if (link.capacity != 0.0f)
    row.value(static_cast<double>(link.volume) / static_cast<double>(link.capacity));
  else
    row.empty();
  // Only classes 1 to 6 get a letter; any other value gives a blank field.
  row.text(link.los_class >= 1 && link.los_class <= 6 ? k_los_names[link.los_class - 1] : "");
  row.number(link.screenline).number(link.construction_code).number(link.group_value);
  // Without a count the three comparison fields stay blank, so neither division nor GEH is taken.
  if (link.count != 0.0f) {
    const double v = static_cast<double>(link.volume);
    const double c = static_cast<double>(link.count);
    row.value(v - c).value(v / c).value(geh(v, c, m_hour_percent));
  } else {
    row.empty(3);
  }
  m_file.line(row.line());
}

}  // namespace norax
