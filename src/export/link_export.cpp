#include "export/link_export.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fields.h"
#include "base/run_exit.h"
#include "base/run_files.h"
#include "base/number_fields.h"
#include "base/text_file.h"
#include "input/profile.h"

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

// VAVUZI.ASC read a line at a time from a block of the file: records are
// lines without their line end (LF, or CR LF), the last one also without a line
// end; fields by 1-based columns, a short line reading as if blank padded.
// It stands beside TextFile because the merge reads a file the run has just
// written, of millions of lines, twice: it hands out each line in place in
// its block and reads whole numbers without a copy, where TextFile keeps a
// copy of every record for its callers.
class ExportLines {
 public:
  explicit ExportLines(const std::filesystem::path& path) : m_name(k_link_export_file_name) {
    m_file = open_input(path, m_name, m_size);
    static_cast<void>(std::setvbuf(m_file, nullptr, _IONBF, 0));
  }
  ~ExportLines() { std::fclose(m_file); }
  ExportLines(const ExportLines&) = delete;
  ExportLines& operator=(const ExportLines&) = delete;

  std::uint64_t size() const { return m_size; }

  // Moves to the next record; false at the end of the file.
  bool next() {
    if (m_begin == m_end && !refill()) {
      ++m_line_number;
      return false;
    }
    std::size_t stop = find_line_end();
    while (stop == m_end && !m_eof) {  // the line goes on in the part not read yet
      refill();
      stop = find_line_end();
    }
    m_line = std::string_view(m_block.data() + m_begin, stop - m_begin);
    if (!m_line.empty() && m_line.back() == '\r') m_line.remove_suffix(1);
    m_begin = stop < m_end ? stop + 1 : stop;
    ++m_line_number;
    return true;
  }
  void expect_next(std::string_view what) {
    if (!next()) fail("end of file; expected " + std::string(what));
  }
  void rewind() {
    std::rewind(m_file);
    m_begin = m_end = 0;
    m_line_number = 0;
    m_eof = false;
  }

  // Columns first..last of the current record, blank padded, into `out`.
  std::string_view text(int first, int last, char* out) const {
    for (int column = first; column <= last; ++column) {
      const std::size_t at = static_cast<std::size_t>(column - 1);
      out[column - first] = at < m_line.size() ? m_line[at] : ' ';
    }
    return {out, static_cast<std::size_t>(last - first + 1)};
  }
  std::int32_t int_field(int first, int last) const {
    char buffer[16];
    std::string_view field = text(first, last, buffer);
    std::int32_t value = 0;
    if (!parse_int_field(field, value))
      fail("columns " + std::to_string(first) + "-" + std::to_string(last) + ": invalid whole number: \"" +
           std::string(field) + "\"");
    return value;
  }
  [[noreturn]] void fail(std::string_view what) const {
    file_error(m_name + ": line " + std::to_string(m_line_number) + ": " + std::string(what));
  }

 private:
  std::size_t find_line_end() const {
    const void* found = std::memchr(m_block.data() + m_begin, '\n', m_end - m_begin);
    return found == nullptr ? m_end : static_cast<std::size_t>(static_cast<const char*>(found) - m_block.data());
  }
  // Moves the unread bytes to the front and reads more behind them; false when
  // nothing is left to read.
  bool refill() {
    if (m_eof) return m_begin < m_end;
    if (m_begin > 0) {
      std::memmove(m_block.data(), m_block.data() + m_begin, m_end - m_begin);
      m_end -= m_begin;
      m_begin = 0;
    }
    if (m_block.size() < k_export_read_block_bytes) m_block.resize(k_export_read_block_bytes);
    if (m_end == m_block.size()) {
      ++m_line_number;
      fail("a line longer than " + std::to_string(k_export_read_block_bytes) +
           " characters; no record of the export is");
    }
    std::size_t got = std::fread(m_block.data() + m_end, 1, m_block.size() - m_end, m_file);
    if (got == 0) {
      if (std::ferror(m_file)) file_error(m_name + ": cannot read the file");
      m_eof = true;
    }
    m_end += got;
    return m_begin < m_end;
  }

  std::string m_name;
  std::FILE* m_file = nullptr;
  std::uint64_t m_size = 0;
  std::vector<char> m_block;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
  bool m_eof = false;
  std::string_view m_line;
  int m_line_number = 0;
};

// Reads the `count` seven-column fields of the record that starts at the
// current line, moving on to its continuation lines.
void read_wide_fields(ExportLines& file, int count, std::int32_t* out) {
  for (int i = 0; i < count; ++i) {
    int position = i % k_wide_fields_per_line;
    if (i > 0 && position == 0) file.expect_next("a continuation line of the record");
    int first = (i < k_wide_fields_per_line ? k_first_wide_column : 1) + k_wide_width * position;
    out[i] = file.int_field(first, first + k_wide_width - 1);
  }
}

std::uint64_t node_pair_key(std::int32_t a_node, std::int32_t b_node) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a_node)) << 32 | static_cast<std::uint32_t>(b_node);
}

// What the merge keeps of each VAVUZI.ASC record, in file order: 20 bytes and
// the column volumes. Columns 13-39 are taken from the file again when the
// record is written.
struct ExportTable {
  std::vector<std::uint64_t> keys;  // node_pair_key(A, B)
  std::vector<std::int32_t> volumes, capacities, lanes;
  std::vector<std::int32_t> columns;  // `columns_per_record` per record
  int columns_per_record = 0;
  std::size_t size() const { return keys.size(); }
  std::int32_t a_node(std::size_t record) const { return static_cast<std::int32_t>(keys[record] >> 32); }
  std::int32_t b_node(std::size_t record) const { return static_cast<std::int32_t>(keys[record] & 0xFFFFFFFFu); }
  const std::int32_t* columns_of(std::size_t record) const {
    return columns.data() + record * static_cast<std::size_t>(columns_per_record);
  }
};

// Lines a record takes: twelve seven-column fields to a line.
int record_lines(int wide_fields) { return 1 + (wide_fields - 1) / k_wide_fields_per_line; }

ExportTable read_link_export(ExportLines& file, int values, bool counts) {
  ExportTable table;
  table.columns_per_record = exported_columns(values);
  const int leading = leading_wide_fields(counts);
  const int wide_count = leading + table.columns_per_record;
  // A record the link pass wrote takes at least 53 characters and a line end;
  // room for that many keeps the tables from growing by copies (room never
  // used is never touched, so it costs no memory).
  const std::size_t expected = static_cast<std::size_t>(file.size() / 54 + 1);
  table.keys.reserve(expected);
  table.volumes.reserve(expected);
  table.capacities.reserve(expected);
  table.lanes.reserve(expected);
  table.columns.reserve(expected * static_cast<std::size_t>(table.columns_per_record));
  std::vector<std::int32_t> wide(static_cast<std::size_t>(wide_count));
  while (file.next()) {
    const std::int32_t a_node = file.int_field(1, 6);
    const std::int32_t b_node = file.int_field(7, 12);
    table.keys.push_back(node_pair_key(a_node, b_node));
    table.lanes.push_back(file.int_field(19, 21));
    read_wide_fields(file, wide_count, wide.data());
    table.volumes.push_back(wide[0]);
    table.capacities.push_back(wide[1]);
    table.columns.insert(table.columns.end(), wide.begin() + leading, wide.end());
  }
  return table;
}

// The first record of each node pair, through an open-addressing index: a
// slot holds a record number and 32 more bits of the key's hash, so that a
// look-up reads the record's key only when those match (8 bytes a slot, at
// most two thirds of the slots used).
class PairIndex {
 public:
  explicit PairIndex(const ExportTable& table) : m_table(table) {
    std::size_t slots = 16;
    m_shift = 60;
    while (slots < table.size() + table.size() / 2) {
      slots *= 2;
      --m_shift;
    }
    m_mask = slots - 1;
    m_slots.assign(slots, k_empty);
    for (std::size_t k = 0; k < table.size(); ++k) {
      if (k + k_prefetch_distance < table.size()) prefetch(table.keys[k + k_prefetch_distance]);
      const std::uint64_t key = table.keys[k];
      const std::uint64_t hash = mix(key);
      const std::uint64_t tag = hash << 32;
      for (std::size_t slot = home(hash);; slot = (slot + 1) & m_mask) {
        const std::uint64_t held = m_slots[slot];
        if (held == k_empty) {
          m_slots[slot] = tag | k;
          break;
        }
        if ((held & k_tag_bits) == tag && table.keys[held & k_record_bits] == key) break;  // the first one stays
      }
    }
  }
  // Asks for the home slot of a key that is looked up a little later.
  void prefetch(std::uint64_t key) const { __builtin_prefetch(m_slots.data() + home(mix(key))); }
  // The first record with this key, or -1.
  std::int64_t find(std::uint64_t key) const {
    const std::uint64_t hash = mix(key);
    const std::uint64_t tag = hash << 32;
    for (std::size_t slot = home(hash);; slot = (slot + 1) & m_mask) {
      const std::uint64_t held = m_slots[slot];
      if (held == k_empty) return -1;
      if ((held & k_tag_bits) == tag && m_table.keys[held & k_record_bits] == key)
        return static_cast<std::int64_t>(held & k_record_bits);
    }
  }

 private:
  static constexpr std::uint64_t k_empty = ~std::uint64_t{0};
  // Slots are asked for this many records ahead: the index is far larger than
  // the caches, and each look-up would otherwise wait for memory.
  static constexpr std::size_t k_prefetch_distance = 16;
  static constexpr std::uint64_t k_record_bits = 0xFFFFFFFFu;
  static constexpr std::uint64_t k_tag_bits = ~k_record_bits;
  // Node numbers are small and alike; every bit of the pair is spread over
  // the hash. The slot comes from its top bits, the tag from its low 32.
  static std::uint64_t mix(std::uint64_t key) {
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDu;
    key ^= key >> 33;
    key *= 0xC4CEB9FE1A85EC53u;
    key ^= key >> 33;
    return key;
  }
  std::size_t home(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> m_shift); }

  const ExportTable& m_table;
  std::vector<std::uint64_t> m_slots;
  std::size_t m_mask = 0;
  int m_shift = 60;
};

}  // namespace

void write_link_export(TextOutput& file, const LinkExportRecord& record, bool counts) {
  // A first line holds columns 1-39 and twelve seven-column fields.
  char line[k_first_wide_column - 1 + k_wide_fields_per_line * k_wide_width];
  char* out = line;
  out = put_int_field(out, record.a_node, 6);
  out = put_int_field(out, record.b_node, 6);
  out = put_int_field(out, record.ft, 3);
  out = put_int_field(out, record.at, 3);
  out = put_int_field(out, record.lanes, 3);
  out = put_int_field(out, record.group_value, 3);
  out = put_int_field(out, record.distance, 5);
  out = put_int_field(out, record.ff_time, 5);
  out = put_int_field(out, record.congested_time, 5);
  int fields = 0;
  // Starts a continuation line when the current one holds its twelve fields.
  auto next_field = [&]() {
    if (fields == k_wide_fields_per_line) {
      file.line(std::string_view(line, static_cast<std::size_t>(out - line)));
      out = line;
      fields = 0;
    }
    ++fields;
  };
  auto rounded = [&](float value) {
    std::optional<std::int32_t> whole = nearest_whole(value);
    out = whole ? put_int_field(out, *whole, k_wide_width) : put_stars(out, k_wide_width);
  };
  next_field();
  rounded(record.volume);
  next_field();
  out = put_int_field(out, record.capacity, k_wide_width);
  if (counts) {
    next_field();
    out = put_int_field(out, record.count, k_wide_width);
  }
  for (int v = 0; v < exported_columns(record.values); ++v) {
    next_field();
    rounded(record.column_volumes[v]);
  }
  file.line(std::string_view(line, static_cast<std::size_t>(out - line)));
}

void LinkExportWriter::create(const std::filesystem::path& dir) {
  m_file.create(dir / k_link_export_file_name, k_link_export_file_name);
}

void write_two_way_export(const std::filesystem::path& dir, int values, bool counts) {
  ExportLines in(dir / k_link_export_file_name);
  // The old VAVUZI2.ASC goes before VAVUZI.ASC is read: a record that cannot be
  // read ends the run with an empty file, never with the previous run's.
  TextOutput out;
  out.create(dir / k_two_way_export_file_name, k_two_way_export_file_name);
  const ExportTable table = read_link_export(in, values, counts);
  if (table.size() >= 0xFFFFFFFFu) file_error(std::string(k_link_export_file_name) + ": too many records");
  const PairIndex index(table);

  // The second reading takes columns 13-39 of each record's first line and
  // passes over its continuation lines.
  in.rewind();
  const int continuation_lines = record_lines(leading_wide_fields(counts) + table.columns_per_record) - 1;
  const std::size_t columns = static_cast<std::size_t>(table.columns_per_record);
  constexpr std::size_t k_lookahead = 16;  // records between asking for a slot and reading it
  std::vector<char> line(6 + 6 + k_copied_width + 6 * k_wide_width + 3 + 3 + columns * k_wide_width);
  for (std::size_t k = 0; k < table.size(); ++k) {
    in.next();
    char copied[k_copied_width];
    in.text(k_copied_first_column, k_copied_last_column, copied);
    for (int skip = 0; skip < continuation_lines; ++skip) in.next();

    const std::int32_t a_node = table.a_node(k);
    const std::int32_t b_node = table.b_node(k);
    if (k + k_lookahead < table.size())
      index.prefetch(node_pair_key(table.b_node(k + k_lookahead), table.a_node(k + k_lookahead)));
    const std::int64_t reverse = index.find(node_pair_key(b_node, a_node));
    const bool paired = reverse >= 0;
    // A pair is written once, from its record whose A node is below its B node
    // (a link from a node to itself is written too: it pairs with itself).
    if (paired && b_node < a_node) continue;
    std::int64_t reverse_volume = 0, reverse_capacity = 0, reverse_lanes = 0;
    const std::int32_t* reverse_columns = nullptr;
    if (paired) {
      const std::size_t r = static_cast<std::size_t>(reverse);
      reverse_volume = table.volumes[r];
      reverse_capacity = table.capacities[r];
      reverse_lanes = table.lanes[r];
      reverse_columns = table.columns_of(r);
    }
    char* p = line.data();
    p = put_int_field(p, a_node, 6);
    p = put_int_field(p, b_node, 6);
    std::memcpy(p, copied, k_copied_width);
    p += k_copied_width;
    p = put_int_field(p, table.volumes[k], 7);
    p = put_int_field(p, table.capacities[k], 7);
    p = put_int_field(p, reverse_volume, 7);
    p = put_int_field(p, reverse_capacity, 7);
    p = put_int_field(p, table.volumes[k] + reverse_volume, 7);
    p = put_int_field(p, table.capacities[k] + reverse_capacity, 7);
    p = put_int_field(p, reverse_lanes, 3);
    p = put_int_field(p, table.lanes[k] + reverse_lanes, 3);
    const std::int32_t* own_columns = table.columns_of(k);
    for (std::size_t v = 0; v < columns; ++v)
      p = put_int_field(p, std::int64_t{own_columns[v]} + (reverse_columns ? reverse_columns[v] : 0), 7);
    out.line(std::string_view(line.data(), static_cast<std::size_t>(p - line.data())));
  }
  out.close();
}

}  // namespace norax
