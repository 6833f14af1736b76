#include "input/link_export.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "input/text_file.h"
#include "report/fields.h"
#include "run/profile.h"

namespace norax {
namespace {

// The seven-column fields of a VAVUZI.ASC record: from column 40 of its first
// line, and from column 1 of each continuation line, twelve to a line.
constexpr int k_wide_width = 7;
constexpr int k_wide_fields_per_line = 12;
constexpr int k_first_wide_column = 40;
// Columns 13-39 of a VAVUZI.ASC record go to VAVUZI2.ASC as they stand.
constexpr int k_copied_first_column = 13;
constexpr int k_copied_last_column = 39;
constexpr int k_copied_width = k_copied_last_column - k_copied_first_column + 1;

// The value columns appear only when there is more than one.
int exported_columns(int values) { return values > 1 ? values : 0; }

// Volume, capacity, the count with counts on, then the column volumes.
int leading_wide_fields(bool counts) { return counts ? 3 : 2; }

std::string rounded_field(float value, int width) {
  std::optional<std::int32_t> whole = nearest_whole(value);
  return whole ? int_field(*whole, width) : std::string(static_cast<std::size_t>(width), '*');
}

// Builds the lines of one record, starting a continuation line when the
// current one holds its twelve seven-column fields.
class RecordLines {
 public:
  RecordLines(TextOutput& file, std::string head) : m_file(file), m_line(std::move(head)) {}
  void wide(const std::string& field) {
    if (m_fields == k_wide_fields_per_line) {
      m_file.line(m_line);
      m_line.clear();
      m_fields = 0;
    }
    m_line += field;
    ++m_fields;
  }
  void finish() { m_file.line(m_line); }

 private:
  TextOutput& m_file;
  std::string m_line;
  int m_fields = 0;
};

// Reads the `count` seven-column fields of the record that starts at the
// current line, moving on to its continuation lines.
void read_wide_fields(TextFile& file, int count, std::vector<std::int32_t>& out) {
  out.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    int position = i % k_wide_fields_per_line;
    if (i > 0 && position == 0) file.expect_next("a continuation line of the record");
    int first = (i < k_wide_fields_per_line ? k_first_wide_column : 1) + k_wide_width * position;
    out[static_cast<std::size_t>(i)] = file.int_field(first, first + k_wide_width - 1);
  }
}

std::uint64_t node_pair_key(std::int32_t a_node, std::int32_t b_node) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a_node)) << 32 | static_cast<std::uint32_t>(b_node);
}

// The records of VAVUZI.ASC, one entry per record, in file order.
struct ExportTable {
  std::vector<std::int32_t> a_nodes, b_nodes, volumes, capacities, lanes;
  std::string copied;                  // columns 13-39 of each record, back to back
  std::vector<std::int32_t> columns;   // `columns_per_record` per record
  int columns_per_record = 0;
  std::size_t size() const { return a_nodes.size(); }
  const std::int32_t* columns_of(std::size_t record) const {
    return columns.data() + record * static_cast<std::size_t>(columns_per_record);
  }
};

ExportTable read_link_export(TextFile& file, int values, bool counts) {
  ExportTable table;
  table.columns_per_record = exported_columns(values);
  const int leading = leading_wide_fields(counts);
  std::vector<std::int32_t> wide;
  while (file.next()) {
    table.a_nodes.push_back(file.int_field(1, 6));
    table.b_nodes.push_back(file.int_field(7, 12));
    table.lanes.push_back(file.int_field(19, 21));
    table.copied += file.text(k_copied_first_column, k_copied_last_column);
    read_wide_fields(file, leading + table.columns_per_record, wide);
    table.volumes.push_back(wide[0]);
    table.capacities.push_back(wide[1]);
    table.columns.insert(table.columns.end(), wide.begin() + leading, wide.end());
  }
  return table;
}

// For each record, the index of its reverse record, or -1: the first record in
// file order that has the two nodes exchanged.
std::vector<std::int64_t> find_reverse_records(const ExportTable& table) {
  std::unordered_map<std::uint64_t, std::int64_t> first_of_pair;
  first_of_pair.reserve(table.size());
  for (std::size_t k = 0; k < table.size(); ++k)
    first_of_pair.emplace(node_pair_key(table.a_nodes[k], table.b_nodes[k]), static_cast<std::int64_t>(k));
  std::vector<std::int64_t> reverse(table.size(), -1);
  for (std::size_t k = 0; k < table.size(); ++k) {
    auto found = first_of_pair.find(node_pair_key(table.b_nodes[k], table.a_nodes[k]));
    if (found != first_of_pair.end()) reverse[k] = found->second;
  }
  return reverse;
}

}  // namespace

void write_link_export(TextOutput& file, const LinkExportRecord& record, bool counts) {
  std::string head = int_field(record.a_node, 6);
  head += int_field(record.b_node, 6);
  head += int_field(record.ft, 3);
  head += int_field(record.at, 3);
  head += int_field(record.lanes, 3);
  head += int_field(record.group_value, 3);
  head += int_field(record.distance, 5);
  head += int_field(record.ff_time, 5);
  head += int_field(record.congested_time, 5);
  RecordLines lines(file, std::move(head));
  lines.wide(rounded_field(record.volume, k_wide_width));
  lines.wide(int_field(record.capacity, k_wide_width));
  if (counts) lines.wide(int_field(record.count, k_wide_width));
  for (int v = 0; v < exported_columns(record.values); ++v)
    lines.wide(rounded_field(record.column_volumes[v], k_wide_width));
  lines.finish();
}

void write_two_way_export(const std::filesystem::path& dir, int values, bool counts) {
  TextFile in = TextFile::open(dir / k_link_export_file_name, k_link_export_file_name);
  // The old VAVUZI2.ASC goes before VAVUZI.ASC is read: a record that cannot be
  // read ends the run with an empty file, never with the previous run's.
  TextOutput out;
  out.create(dir / k_two_way_export_file_name, k_two_way_export_file_name);
  const ExportTable table = read_link_export(in, values, counts);
  const std::vector<std::int64_t> reverse = find_reverse_records(table);

  const std::size_t columns = static_cast<std::size_t>(table.columns_per_record);
  std::string line;
  for (std::size_t k = 0; k < table.size(); ++k) {
    const bool paired = reverse[k] >= 0;
    // A pair is written once, from its record whose A node is below its B node
    // (a link from a node to itself is written too: it pairs with itself).
    if (paired && table.b_nodes[k] < table.a_nodes[k]) continue;
    std::int64_t reverse_volume = 0, reverse_capacity = 0, reverse_lanes = 0;
    const std::int32_t* reverse_columns = nullptr;
    if (paired) {
      const std::size_t r = static_cast<std::size_t>(reverse[k]);
      reverse_volume = table.volumes[r];
      reverse_capacity = table.capacities[r];
      reverse_lanes = table.lanes[r];
      reverse_columns = table.columns_of(r);
    }
    line = int_field(table.a_nodes[k], 6);
    line += int_field(table.b_nodes[k], 6);
    line.append(table.copied, k * k_copied_width, k_copied_width);
    line += int_field(table.volumes[k], 7);
    line += int_field(table.capacities[k], 7);
    line += int_field(reverse_volume, 7);
    line += int_field(reverse_capacity, 7);
    line += int_field(table.volumes[k] + reverse_volume, 7);
    line += int_field(table.capacities[k] + reverse_capacity, 7);
    line += int_field(reverse_lanes, 3);
    line += int_field(table.lanes[k] + reverse_lanes, 3);
    const std::int32_t* own_columns = table.columns_of(k);
    for (std::size_t v = 0; v < columns; ++v)
      line += int_field(std::int64_t{own_columns[v]} + (reverse_columns ? reverse_columns[v] : 0), 7);
    out.line(line);
  }
  out.close();
}

}  // namespace norax
