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
#include "input/network_format.h"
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

  static std::uint32_t number(const char* r) { return get<std::uint32_t>(r + k_number_at); }
  static std::int32_t a_node(const char* r) { return get<std::int32_t>(r + k_a_at); }
  static std::int32_t b_node(const char* r) { return get<std::int32_t>(r + k_b_at); }
  static std::int32_t lanes(const char* r) { return get<std::int32_t>(r + k_lanes_at); }
  static std::int32_t volume(const char* r) { return get<std::int32_t>(r + k_volume_at); }
  static std::int32_t capacity(const char* r) { return get<std::int32_t>(r + k_capacity_at); }
  static const char* copied(const char* r) { return r + k_copied_at; }
  static std::int32_t column(const char* r, int v) { return get<std::int32_t>(r + k_columns_at + 4 * v); }

  static void set_number(char* r, std::uint32_t number) { put(r + k_number_at, number); }
  // Everything but the number, from values at hand: `copied` holds columns
  // 13-39, `wide` the volume, capacity, count (with counts on) and columns.
  void pack(char* r, std::int32_t a_node, std::int32_t b_node, std::int32_t lanes, const char* copied,
            const std::int32_t* wide, bool counts) const {
    put(r + k_a_at, a_node);
    put(r + k_b_at, b_node);
    put(r + k_lanes_at, lanes);
    put(r + k_volume_at, wide[0]);
    put(r + k_capacity_at, wide[1]);
    std::memcpy(r + k_copied_at, copied, k_copied_width);
    std::memcpy(r + k_columns_at, wide + leading_wide_fields(counts), 4 * static_cast<std::size_t>(m_columns));
  }

  // Reads the current record of `file` (and its continuation lines) into `r`:
  // the fields in the order of the record, so that the first one that cannot
  // be read is the one named.
  void read(ExportLines& file, bool counts, std::int32_t* wide, char* r) const {
    const std::int32_t a_node = file.int_field(1, 6);
    const std::int32_t b_node = file.int_field(7, 12);
    char copied[k_copied_width];
    file.text(k_copied_first_column, k_copied_last_column, copied);
    const std::int32_t lanes = file.int_field(19, 21);
    read_wide_fields(file, leading_wide_fields(counts) + m_columns, wide);
    pack(r, a_node, b_node, lanes, copied, wide, counts);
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
  static constexpr std::size_t k_number_at = 0, k_a_at = 4, k_b_at = 8, k_lanes_at = 12, k_volume_at = 16,
                               k_capacity_at = 20, k_copied_at = 24, k_columns_at = k_copied_at + k_copied_width;
  int m_columns;
};

// The length of a VAVUZI2.ASC line, and with its line end.
std::size_t two_way_line_bytes(int columns) {
  return 6 + 6 + k_copied_width + 6 * k_wide_width + 3 + 3 + static_cast<std::size_t>(columns) * k_wide_width;
}
constexpr std::size_t k_line_end_bytes = 2;

// Merges the records of one part, in file order, each with its reverse
// record among them (the pair of a record and its reverse is always in the
// same part): forms each line of VAVUZI2.ASC, with its line end, at
// `place(number)` (room for the line of the record of that number). A
// record's reverse record is the first one with the nodes exchanged, found
// through an open-addressing index of record positions.
template <typename Place>
void merge_part(const MergeRecords& layout, const char* records, std::size_t count, std::vector<std::uint32_t>& slots,
                std::vector<std::uint64_t>& keys, Place&& place) {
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
  for (std::size_t k = 0; k < count; ++k) {
    const char* r = records + k * size;
    const std::int32_t a_node = MergeRecords::a_node(r);
    const std::int32_t b_node = MergeRecords::b_node(r);
    if (k + k_ahead < count) __builtin_prefetch(slots.data() + (mix(reverse_key(k + k_ahead)) & mask));
    const char* reverse = find(reverse_key(k));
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
    char* p = place(MergeRecords::number(r));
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
    *p++ = '\r';
    *p = '\n';
  }
}

// Bytes the VAVUZI.ASC lines of a record hold: the line for the whole record
// (columns 1-39 and its seven-column fields), as write_link_export forms it.
constexpr std::size_t k_export_line_bytes = k_first_wide_column - 1 + k_wide_fields_per_line * k_wide_width;

// Writes the VAVUZI.ASC lines of `record`. With `kept`, also packs the record
// there (but its number) as the merge reads it back from those lines, and
// returns false when a field the merge reads shows asterisks.
bool write_export_lines(TextOutput& file, const LinkExportRecord& record, bool counts, const MergeRecords* layout,
                        char* kept) {
  // A first line holds columns 1-39 and twelve seven-column fields.
  char line[k_export_line_bytes];
  char copied[k_copied_width];
  std::int32_t wide[3 + network_format::k_max_values];
  bool readable = true;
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
  if (kept != nullptr) {
    // A field that does not fit is all asterisks, and only then starts with one.
    readable = line[0] != '*' && line[6] != '*' && line[18] != '*';
    std::memcpy(copied, line + k_copied_first_column - 1, k_copied_width);
  }
  int fields = 0, taken = 0;
  // Starts a continuation line when the current one holds its twelve fields.
  auto next_field = [&]() {
    if (fields == k_wide_fields_per_line) {
      file.line(std::string_view(line, static_cast<std::size_t>(out - line)));
      out = line;
      fields = 0;
    }
    ++fields;
  };
  auto whole = [&](std::int64_t value) {
    out = put_int_field(out, value, k_wide_width);
    if (*(out - k_wide_width) == '*') readable = false;
    wide[taken++] = static_cast<std::int32_t>(value);
  };
  auto rounded = [&](float value) {
    std::optional<std::int32_t> number = nearest_whole(value);
    if (number) {
      whole(*number);
    } else {
      out = put_stars(out, k_wide_width);
      readable = false;
      wide[taken++] = 0;
    }
  };
  next_field();
  rounded(record.volume);
  next_field();
  whole(record.capacity);
  if (counts) {
    next_field();
    whole(record.count);
  }
  for (int v = 0; v < exported_columns(record.values); ++v) {
    next_field();
    rounded(record.column_volumes[v]);
  }
  file.line(std::string_view(line, static_cast<std::size_t>(out - line)));
  if (kept != nullptr && readable) layout->pack(kept, record.a_node, record.b_node, record.lanes, copied, wide, counts);
  return readable;
}

}  // namespace

// The records of the merge, gathered one at a time: held in memory while they
// take no more than the part size; past that, each goes to the part of its
// node pair (either order), gathered in blocks in a working file, as many
// parts as the records to come need, so that each takes about the part size
// (as the pairs' hashes spread them). `write` merges each part in memory and
// sets down its lines (with their record numbers, in file order) after the
// parts, then merges the parts' lines by record number into VAVUZI2.ASC.
struct TwoWayRecords::Parts {
  // Records to come, from the number gathered so far.
  using Estimate = std::function<std::uint64_t(std::uint64_t)>;

  // `first_bytes`: about the bytes the records will take, to make room for
  // those held in memory at once.
  Parts(const std::filesystem::path& folder, int columns, std::size_t bytes, std::uint64_t first_bytes,
        Estimate estimate_records)
      : dir(folder), layout(columns), size(layout.size()), part_bytes(bytes), estimate(std::move(estimate_records)),
        record(size) {
    records.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(part_bytes, first_bytes)) + size);
  }

  // Room for the next record, which `add` then takes.
  char* next() { return record.data(); }
  void add() {
    MergeRecords::set_number(record.data(), static_cast<std::uint32_t>(count++));
    if (scratch) {
      to_part(record.data());
      return;
    }
    records.insert(records.end(), record.begin(), record.end());
    if (records.size() > part_bytes) split();
  }

  // Into parts, as many as the estimate of the records asks for.
  void split() {
    const std::uint64_t expected = std::max(count, estimate(count));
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

  void write_block(std::size_t part) {
    std::vector<char>& block = gathering[part];
    if (block.empty()) return;
    blocks[part].emplace_back(scratch->size(), block.size());
    scratch->append(block.data(), block.size());
    block.clear();
  }
  void to_part(const char* r) {
    const std::int32_t a = MergeRecords::a_node(r), b = MergeRecords::b_node(r);
    const std::uint64_t pair = a < b ? node_pair_key(a, b) : node_pair_key(b, a);
    // The part from the high half of the hash: the index of a part takes its
    // slots from the low bits, which would otherwise be alike in every key of
    // the part (a forward record's key is its pair) and crowd the slots.
    const std::size_t part = static_cast<std::size_t>((mix(pair) >> 32) * part_count >> 32);
    std::vector<char>& block = gathering[part];
    if (block.capacity() == 0) block.reserve(block_records * size);
    block.insert(block.end(), r, r + size);
    ++part_records[part];
    if (block.size() >= block_records * size) write_block(part);
  }

  void too_many() const {
    if (count >= 0xFFFFFFFFu) file_error(std::string(k_link_export_file_name) + ": too many records");
  }

  // Merges the records into VAVUZI2.ASC.
  void write(TextOutput& out) {
    too_many();
    const std::size_t line_bytes = two_way_line_bytes(layout.columns()) + k_line_end_bytes;
    if (!scratch) {
      char* at = nullptr;
      merge_part(layout, records.data(), static_cast<std::size_t>(count), slots, keys, [&](std::uint32_t) {
        if (at != nullptr) out.commit(at + line_bytes);
        return at = out.room(line_bytes);
      });
      if (at != nullptr) out.commit(at + line_bytes);
      return;
    }
    ScratchFile& work = *scratch;
    for (std::size_t part = 0; part < part_count; ++part) {
      write_block(part);
      std::vector<char>().swap(gathering[part]);
    }
    work.flush();

    const std::size_t numbered_bytes = sizeof(std::uint32_t) + line_bytes;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> lines_of(part_count);  // begin, end in the file
    std::vector<char> text(numbered_bytes);
    for (std::size_t part = 0; part < part_count; ++part) {
      records.resize(static_cast<std::size_t>(part_records[part]) * size);
      std::size_t at = 0;
      for (const auto& [offset, bytes] : blocks[part]) {
        work.read(offset, records.data() + at, bytes);
        at += bytes;
      }
      lines_of[part].first = work.size();
      bool pending = false;
      merge_part(layout, records.data(), static_cast<std::size_t>(part_records[part]), slots, keys,
                 [&](std::uint32_t number) {
                   if (pending) work.append(text.data(), numbered_bytes);
                   pending = true;
                   std::memcpy(text.data(), &number, sizeof number);
                   return text.data() + sizeof number;
                 });
      if (pending) work.append(text.data(), numbered_bytes);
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
    const std::size_t read_block =
        std::max(numbered_bytes, k_two_way_gather_bytes / part_count / numbered_bytes * numbered_bytes);
    using Next = std::pair<std::uint32_t, std::size_t>;  // record number, part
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
      char* at = out.room(line_bytes);
      std::memcpy(at, current[part] + sizeof(std::uint32_t), line_bytes);
      out.commit(at + line_bytes);
      if ((current[part] = readers[part].next(numbered_bytes)) != nullptr)
        next.emplace(MergeRecords::number(current[part]), part);
    }
  }

  std::filesystem::path dir;
  MergeRecords layout;
  std::size_t size;
  std::size_t part_bytes;
  Estimate estimate;
  std::vector<char> record;
  std::uint64_t count = 0;
  bool complete = true;
  std::vector<char> records;
  std::unique_ptr<ScratchFile> scratch;
  std::size_t part_count = 0, block_records = 0;
  std::vector<std::vector<char>> gathering;
  std::vector<std::vector<std::pair<std::uint64_t, std::size_t>>> blocks;  // offset, bytes
  std::vector<std::uint64_t> part_records;
  std::vector<std::uint32_t> slots;
  std::vector<std::uint64_t> keys;
};

void write_link_export(TextOutput& file, const LinkExportRecord& record, bool counts) {
  write_export_lines(file, record, counts, nullptr, nullptr);
}

void LinkExportWriter::create(const std::filesystem::path& dir) {
  m_file.create(dir / k_link_export_file_name, k_link_export_file_name);
}

void LinkExportWriter::add(const LinkExportRecord& record) {
  TwoWayRecords::Parts* parts = m_two_way != nullptr ? m_two_way->m_parts.get() : nullptr;
  if (parts == nullptr) {
    write_export_lines(m_file, record, m_counts, nullptr, nullptr);
    return;
  }
  const bool readable = write_export_lines(m_file, record, m_counts, &parts->layout, parts->next());
  // What cannot be gathered is read from VAVUZI.ASC by the merge: a field it
  // cannot read, more records than it numbers, a working file that fails or
  // memory that runs out (the merge then meets them where they stand).
  if (!readable || parts->count >= 0xFFFFFFFFu) {
    m_two_way->m_parts.reset();
    return;
  }
  try {
    parts->add();
  } catch (const std::exception&) {
    m_two_way->m_parts.reset();
  }
}

TwoWayRecords::TwoWayRecords(const std::filesystem::path& dir, int values, std::uint64_t most_records,
                             std::size_t part_bytes)
    : m_parts(std::make_unique<Parts>(dir, exported_columns(values), part_bytes,
                                      most_records * MergeRecords(exported_columns(values)).size(),
                                      [most_records](std::uint64_t) { return most_records; })) {}

TwoWayRecords::~TwoWayRecords() = default;

bool TwoWayRecords::complete() const { return m_parts != nullptr; }

void write_two_way_export(const std::filesystem::path& dir, int values, bool counts, std::size_t part_bytes) {
  ExportLines in(dir / k_link_export_file_name);
  // The old VAVUZI2.ASC goes before VAVUZI.ASC is read: a record that cannot be
  // read ends the run with an empty file, never with the previous run's.
  TextOutput out;
  out.create(dir / k_two_way_export_file_name, k_two_way_export_file_name);
  // Parts for a quarter more records than the share of the file read so far
  // promises.
  TwoWayRecords::Parts parts(dir, exported_columns(values), part_bytes, in.size(), [&in](std::uint64_t count) {
    return count * in.size() / std::max<std::uint64_t>(1, in.consumed()) + count / 4 + 1;
  });
  std::vector<std::int32_t> wide(static_cast<std::size_t>(leading_wide_fields(counts) + parts.layout.columns()));
  while (in.next()) {
    parts.layout.read(in, counts, wide.data(), parts.next());
    parts.add();
  }
  parts.write(out);
  out.close();
}

void write_gathered_two_way_export(const std::filesystem::path& dir, int values, bool counts,
                                   TwoWayRecords* gathered) {
  if (gathered == nullptr || !gathered->complete()) {
    if (gathered != nullptr) gathered->m_parts.reset();
    write_two_way_export(dir, values, counts);
    return;
  }
  TextOutput out;
  out.create(dir / k_two_way_export_file_name, k_two_way_export_file_name);
  gathered->m_parts->write(out);
  gathered->m_parts.reset();
  out.close();
}

}  // namespace norax
