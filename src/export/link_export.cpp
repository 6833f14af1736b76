#include "export/link_export.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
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
#include "base/scratch_file.h"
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
// written, of millions of lines: it hands out each line in place in its block
// and reads whole numbers without a copy, where TextFile keeps a copy of
// every record for its callers.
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
  // Bytes of the file up to the end of the current record.
  std::uint64_t consumed() const { return m_read - (m_end - m_begin); }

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
    m_read += got;
    return m_begin < m_end;
  }

  std::string m_name;
  std::FILE* m_file = nullptr;
  std::uint64_t m_size = 0;
  std::uint64_t m_read = 0;  // bytes read from the file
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

// Node numbers are small and alike; every bit of a pair is spread over the
// hash.
std::uint64_t mix(std::uint64_t key) {
  key ^= key >> 33;
  key *= 0xFF51AFD7ED558CCDu;
  key ^= key >> 33;
  key *= 0xC4CEB9FE1A85EC53u;
  key ^= key >> 33;
  return key;
}

// What the merge keeps of a VAVUZI.ASC record, packed in a fixed number of
// bytes: its number in file order, the nodes, lanes, volume and capacity,
// columns 13-39 of its first line as they stand, and the column volumes.
class MergeRecords {
 public:
  explicit MergeRecords(int columns) : m_columns(columns) {}
  std::size_t size() const { return k_columns_at + 4 * static_cast<std::size_t>(m_columns); }
  int columns() const { return m_columns; }

  static std::uint64_t number(const char* r) { return get<std::uint64_t>(r + k_number_at); }
  static std::int32_t a_node(const char* r) { return get<std::int32_t>(r + k_a_at); }
  static std::int32_t b_node(const char* r) { return get<std::int32_t>(r + k_b_at); }
  static std::int32_t lanes(const char* r) { return get<std::int32_t>(r + k_lanes_at); }
  static std::int32_t volume(const char* r) { return get<std::int32_t>(r + k_volume_at); }
  static std::int32_t capacity(const char* r) { return get<std::int32_t>(r + k_capacity_at); }
  static const char* copied(const char* r) { return r + k_copied_at; }
  static std::int32_t column(const char* r, int v) { return get<std::int32_t>(r + k_columns_at + 4 * v); }

  // Reads the current record of `file` (and its continuation lines) into `r`:
  // the fields in the order of the record, so that the first one that cannot
  // be read is the one named.
  void read(ExportLines& file, std::uint64_t number, bool counts, std::int32_t* wide, char* r) const {
    put(r + k_number_at, number);
    put(r + k_a_at, file.int_field(1, 6));
    put(r + k_b_at, file.int_field(7, 12));
    file.text(k_copied_first_column, k_copied_last_column, r + k_copied_at);
    put(r + k_lanes_at, file.int_field(19, 21));
    const int leading = leading_wide_fields(counts);
    read_wide_fields(file, leading + m_columns, wide);
    put(r + k_volume_at, wide[0]);
    put(r + k_capacity_at, wide[1]);
    std::memcpy(r + k_columns_at, wide + leading, 4 * static_cast<std::size_t>(m_columns));
  }

 private:
  template <typename T>
  static T get(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
  }
  template <typename T>
  static void put(char* at, T value) {
    std::memcpy(at, &value, sizeof value);
  }
  static constexpr std::size_t k_number_at = 0, k_a_at = 8, k_b_at = 12, k_lanes_at = 16, k_volume_at = 20,
                               k_capacity_at = 24, k_copied_at = 28, k_columns_at = k_copied_at + k_copied_width;
  int m_columns;
};

// The length of a VAVUZI2.ASC line.
std::size_t two_way_line_bytes(int columns) {
  return 6 + 6 + k_copied_width + 6 * k_wide_width + 3 + 3 + static_cast<std::size_t>(columns) * k_wide_width;
}

// Merges the records of one part, in file order, each with its reverse
// record among them (the pair of a record and its reverse is always in the
// same part): hands each line of VAVUZI2.ASC to `line(number, text)`. A
// record's reverse record is the first one with the nodes exchanged, found
// through an open-addressing index of record positions.
template <typename Line>
void merge_part(const MergeRecords& layout, const char* records, std::size_t count, std::vector<std::uint32_t>& slots,
                std::vector<std::uint64_t>& keys, std::vector<char>& text, Line&& line) {
  const std::size_t size = layout.size();
  std::size_t slot_count = 16;
  while (slot_count < count + count / 2) slot_count *= 2;
  const std::size_t mask = slot_count - 1;
  slots.assign(slot_count, 0);  // record position + 1; 0 for none
  // The keys side by side, so that a probe reads 8 bytes, not a record.
  keys.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    const char* r = records + k * size;
    keys[k] = node_pair_key(MergeRecords::a_node(r), MergeRecords::b_node(r));
  }
  // Slots are asked for this many records ahead: a part's index is larger
  // than the caches, and each probe would otherwise wait for memory.
  constexpr std::size_t k_ahead = 16;
  auto reverse_key = [&](std::size_t k) { return keys[k] << 32 | keys[k] >> 32; };
  for (std::size_t k = 0; k < count; ++k) {
    if (k + k_ahead < count) __builtin_prefetch(slots.data() + (mix(keys[k + k_ahead]) & mask));
    const std::uint64_t key = keys[k];
    for (std::size_t slot = mix(key) & mask;; slot = (slot + 1) & mask) {
      if (slots[slot] == 0) {
        slots[slot] = static_cast<std::uint32_t>(k + 1);
        break;
      }
      if (keys[slots[slot] - 1] == key) break;  // the first one stays
    }
  }
  auto find = [&](std::uint64_t key) -> const char* {
    for (std::size_t slot = mix(key) & mask;; slot = (slot + 1) & mask) {
      if (slots[slot] == 0) return nullptr;
      if (keys[slots[slot] - 1] == key) return records + (slots[slot] - 1) * size;
    }
  };
  const int columns = layout.columns();
  text.resize(two_way_line_bytes(columns));
  for (std::size_t k = 0; k < count; ++k) {
    const char* r = records + k * size;
    const std::int32_t a_node = MergeRecords::a_node(r);
    const std::int32_t b_node = MergeRecords::b_node(r);
    if (k + k_ahead < count) __builtin_prefetch(slots.data() + (mix(reverse_key(k + k_ahead)) & mask));
    const char* reverse = find(node_pair_key(b_node, a_node));
    // A pair is written once, from its record whose A node is below its B node
    // (a link from a node to itself is written too: it pairs with itself).
    if (reverse != nullptr && b_node < a_node) continue;
    std::int64_t reverse_volume = 0, reverse_capacity = 0, reverse_lanes = 0;
    if (reverse != nullptr) {
      reverse_volume = MergeRecords::volume(reverse);
      reverse_capacity = MergeRecords::capacity(reverse);
      reverse_lanes = MergeRecords::lanes(reverse);
    }
    const std::int64_t volume = MergeRecords::volume(r), capacity = MergeRecords::capacity(r);
    char* p = text.data();
    p = put_int_field(p, a_node, 6);
    p = put_int_field(p, b_node, 6);
    std::memcpy(p, MergeRecords::copied(r), k_copied_width);
    p += k_copied_width;
    p = put_int_field(p, volume, 7);
    p = put_int_field(p, capacity, 7);
    p = put_int_field(p, reverse_volume, 7);
    p = put_int_field(p, reverse_capacity, 7);
    p = put_int_field(p, volume + reverse_volume, 7);
    p = put_int_field(p, capacity + reverse_capacity, 7);
    p = put_int_field(p, reverse_lanes, 3);
    p = put_int_field(p, MergeRecords::lanes(r) + reverse_lanes, 3);
    for (int v = 0; v < columns; ++v)
      p = put_int_field(p,
                        std::int64_t{MergeRecords::column(r, v)} + (reverse ? MergeRecords::column(reverse, v) : 0),
                        7);
    line(MergeRecords::number(r), std::string_view(text.data(), static_cast<std::size_t>(p - text.data())));
  }
}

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

void write_two_way_export(const std::filesystem::path& dir, int values, bool counts, std::size_t part_bytes) {
  ExportLines in(dir / k_link_export_file_name);
  // The old VAVUZI2.ASC goes before VAVUZI.ASC is read: a record that cannot be
  // read ends the run with an empty file, never with the previous run's.
  TextOutput out;
  out.create(dir / k_two_way_export_file_name, k_two_way_export_file_name);
  const MergeRecords layout(exported_columns(values));
  const std::size_t size = layout.size();
  std::vector<std::int32_t> wide(static_cast<std::size_t>(leading_wide_fields(counts) + layout.columns()));
  auto too_many = [](std::uint64_t records) {
    if (records >= 0xFFFFFFFFu) file_error(std::string(k_link_export_file_name) + ": too many records");
  };
  std::vector<std::uint32_t> slots;
  std::vector<std::uint64_t> keys;
  std::vector<char> text;

  // The records are held in memory while they take no more than
  // `part_bytes`, and merged there. Past that, each record goes to the part of
  // its node pair (either order), gathered in blocks in a working file; each
  // part is merged in memory, its lines (with their record numbers, in file
  // order) written after the parts; the parts' lines are then merged by
  // record number. The parts are as many as the share of the file read so far
  // shows the records will need, so that each takes about `part_bytes` (as
  // the pairs' hashes spread them).
  std::vector<char> records;
  std::uint64_t count = 0;
  std::unique_ptr<ScratchFile> scratch;
  std::size_t part_count = 0, block_records = 0;
  std::vector<std::vector<char>> gathering;
  std::vector<std::vector<std::pair<std::uint64_t, std::size_t>>> blocks;  // offset, bytes
  std::vector<std::uint64_t> part_records;
  auto write_block = [&](std::size_t part) {
    std::vector<char>& block = gathering[part];
    if (block.empty()) return;
    blocks[part].emplace_back(scratch->size(), block.size());
    scratch->append(block.data(), block.size());
    block.clear();
  };
  auto to_part = [&](const char* record) {
    const std::int32_t a = MergeRecords::a_node(record), b = MergeRecords::b_node(record);
    const std::uint64_t pair = a < b ? node_pair_key(a, b) : node_pair_key(b, a);
    const std::size_t part = static_cast<std::size_t>(mix(pair) % part_count);
    std::vector<char>& block = gathering[part];
    if (block.capacity() == 0) block.reserve(block_records * size);
    block.insert(block.end(), record, record + size);
    ++part_records[part];
    if (block.size() >= block_records * size) write_block(part);
  };
  std::vector<char> record(size);
  records.reserve(std::min<std::uint64_t>(part_bytes, in.size()) + size);
  while (in.next()) {
    if (scratch) {
      layout.read(in, count++, counts, wide.data(), record.data());
      to_part(record.data());
      continue;
    }
    records.resize(records.size() + size);
    layout.read(in, count++, counts, wide.data(), records.data() + records.size() - size);
    if (records.size() <= part_bytes) continue;
    // Into parts, with a quarter more records than the file read so far
    // promises.
    const std::uint64_t expected =
        count * in.size() / std::max<std::uint64_t>(1, in.consumed()) + count / 4 + 1;
    part_count = static_cast<std::size_t>(
        std::clamp<std::uint64_t>((expected * size + part_bytes - 1) / part_bytes, 2, k_most_two_way_parts));
    block_records = std::max<std::size_t>(1, k_two_way_gather_bytes / part_count / size);
    gathering.resize(part_count);
    blocks.resize(part_count);
    part_records.assign(part_count, 0);
    scratch = std::make_unique<ScratchFile>(dir, k_two_way_export_file_name);
    for (std::size_t at = 0; at < records.size(); at += size) to_part(records.data() + at);
    std::vector<char>().swap(records);
  }
  if (!scratch) {
    too_many(count);
    merge_part(layout, records.data(), static_cast<std::size_t>(count), slots, keys, text,
               [&](std::uint64_t, std::string_view line) { out.line(line); });
    out.close();
    return;
  }
  ScratchFile& work = *scratch;
  too_many(count);
  for (std::size_t part = 0; part < part_count; ++part) {
    write_block(part);
    std::vector<char>().swap(gathering[part]);
  }
  work.flush();

  const std::size_t line_bytes = two_way_line_bytes(layout.columns());
  const std::size_t numbered_bytes = sizeof(std::uint64_t) + line_bytes;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> lines_of(part_count);  // begin, end in the file
  for (std::size_t part = 0; part < part_count; ++part) {
    records.resize(static_cast<std::size_t>(part_records[part]) * size);
    std::size_t at = 0;
    for (const auto& [offset, bytes] : blocks[part]) {
      work.read(offset, records.data() + at, bytes);
      at += bytes;
    }
    lines_of[part].first = work.size();
    merge_part(layout, records.data(), static_cast<std::size_t>(part_records[part]), slots, keys, text,
               [&](std::uint64_t number, std::string_view line) {
                 work.append(&number, sizeof number);
                 work.append(line.data(), line.size());
               });
    lines_of[part].second = work.size();
  }
  std::vector<char>().swap(records);
  std::vector<std::uint32_t>().swap(slots);
  std::vector<std::uint64_t>().swap(keys);
  work.flush();

  // The lines in file order: the part whose next line has the lowest record
  // number goes first.
  std::vector<ScratchReader> readers;
  readers.reserve(part_count);
  const std::size_t read_block = std::max(numbered_bytes, k_two_way_gather_bytes / part_count / numbered_bytes * numbered_bytes);
  using Next = std::pair<std::uint64_t, std::size_t>;  // record number, part
  std::priority_queue<Next, std::vector<Next>, std::greater<Next>> next;
  std::vector<const char*> current(part_count, nullptr);
  for (std::size_t part = 0; part < part_count; ++part) {
    readers.emplace_back(work, lines_of[part].first, lines_of[part].second, read_block);
    if ((current[part] = readers[part].next(numbered_bytes)) != nullptr)
      next.emplace(MergeRecords::number(current[part]), part);
  }
  while (!next.empty()) {
    const std::size_t part = next.top().second;
    next.pop();
    out.line(std::string_view(current[part] + sizeof(std::uint64_t), line_bytes));
    if ((current[part] = readers[part].next(numbered_bytes)) != nullptr)
      next.emplace(MergeRecords::number(current[part]), part);
  }
  out.close();
}

}  // namespace norax
