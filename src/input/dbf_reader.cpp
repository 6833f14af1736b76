#include "input/dbf_reader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "base/record_file.h"
#include "base/run_files.h"
#include "base/number_fields.h"
#include "base/fields.h"
#include "base/run_exit.h"

namespace norax {
namespace {

constexpr std::size_t k_file_name_width = 80;
constexpr const char* k_missing_prompt = " Input file does not exist -- Respecify? (Y/N)>";
constexpr const char* k_name_prompt = " Enter the \"DBF\" file name>";

// One line of the console input, without its line end; a file-layer error at
// the end of the input.
// The table is the one the prompt asks about.
std::string read_console_line(const Console& console, const std::string& table, std::string_view expected) {
  std::string line;
  if (!std::getline(console.in, line))
    file_error(table + ": file not found, and the console input ended; expected " + std::string(expected));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The run reads only its own folder: the profile and the prompt name a file
// there, never a path that leads elsewhere.
void check_plain_name(const std::string& name) {
  if (name.find('/') != std::string::npos)
    file_error(name + ": the dBASE table is named by a path; ZARNAUXDBF and the prompt take a file name: place "
               "the table, or a link to it, in the run folder");
}

bool file_exists(const std::filesystem::path& dir, const std::string& name) {
  // An empty name would test the directory itself.
  if (name.empty()) return false;
  return input_present(dir / name, name);
}

}  // namespace

std::string dbf_name_as_opened(std::string_view file_name) {
  std::string name(file_name);
  std::replace(name.begin(), name.end(), '\0', ' ');
  return trim_trailing_blanks(name);
}

DbfFile open_dbf_file(const std::filesystem::path& dir, std::string& file_name, const Console& console) {
  std::replace(file_name.begin(), file_name.end(), '\0', ' ');
  DbfFile file;
  file.name = dbf_name_as_opened(file_name);
  check_plain_name(file.name);
  while (!file_exists(dir, file.name)) {
    console.prompt(k_missing_prompt);
    std::string answer = read_console_line(console, file.name, "an answer Y or N");
    if (!answer.empty() && (answer[0] == 'N' || answer[0] == 'n')) abnormal_completion("VEVARO Abnormal Completion");
    console.prompt(k_name_prompt);
    file_name = text_field(read_console_line(console, file.name, "a file name"), static_cast<int>(k_file_name_width));
    std::replace(file_name.begin(), file_name.end(), '\0', ' ');
    file.name = dbf_name_as_opened(file_name);
    check_plain_name(file.name);
  }
  const std::filesystem::path path = dir / file.name;
  file.stream.open(path, std::ios::binary);
  if (!file.stream) file_error(file.name + ": cannot read the file");
  return file;
}

namespace {

namespace f = dbf_format;

constexpr int k_field_count = static_cast<int>(DbfField::count);


std::size_t read_bytes(std::istream& in, std::uint8_t* into, std::size_t count, const std::string& file_name) {
  in.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(count));
  if (in.bad()) file_error(file_name + ": read error");
  return static_cast<std::size_t>(in.gcount());
}

// A column the loader reads: where it lies in a record (from 0, the deletion
// flag being byte 0) and the profile's name for it.
struct ColumnUse {
  bool used = false;
  std::size_t offset = 0;
  std::size_t width = 0;
  std::string profile_name;  // 11 characters, blank padded
};

// An entry before the merge. Entries sort by (A-node, B-node, |sequence|),
// compared as numbers: the order of a combined key B-node x 1024 + |sequence|
// wherever that key is in range, without its overflow for large nodes or
// sequences.
struct Entry {
  std::int32_t a_node;
  std::int32_t b_node;
  std::int64_t sequence;  // absolute value
  std::int32_t construction_code;
  std::int32_t screenline;
  std::int32_t group_value;
  std::int32_t zone;
};

bool names_no_column(const std::string& name) {
  std::string_view first(name.data(), std::min<std::size_t>(name.size(), 4));
  return first == "NONE" || first == "none";
}

// The first column whose 11 name bytes equal the profile's name with its
// blanks read as NUL bytes; the run ends when there is none.
ColumnUse find_column(const DbfHeader& header, const std::string& profile_name, const Console& console) {
  std::string wanted = profile_name;
  std::replace(wanted.begin(), wanted.end(), ' ', '\0');
  std::size_t offset = f::k_deletion_flag_bytes;
  for (const DbfColumn& column : header.columns) {
    if (column.name == wanted) return {true, offset, static_cast<std::size_t>(column.width), profile_name};
    offset += static_cast<std::size_t>(column.width);
  }
  console.message(" ***CRITICAL*** FIELD NAME > " + profile_name + " -- NOT FOUND ON THE DBF FILE");
  abnormal_completion(" NORAX Abnormal Completion");
}

class RecordDecoder {
 public:
  RecordDecoder(const std::string& file_name, const std::vector<std::uint8_t>& record)
      : m_file_name(file_name), m_record(record) {}

  void next_record() { ++m_record_number; }

  // The column's text as a whole number: optional sign, blanks ignored, all
  // blank is 0. 0 for a column that is not used.
  std::int32_t number(const ColumnUse& column) const {
    if (!column.used) return 0;
    std::string_view text = column_text(column);
    std::int32_t value = 0;
    if (!parse_int_field(text, value))
      fail("column " + trim_trailing_blanks(column.profile_name) + ": invalid whole number: \"" + std::string(text) + "\"");
    return value;
  }

  // The first character of the column; blank when the column is not used or
  // has no bytes.
  char first_character(const ColumnUse& column) const {
    return column.used && column.width > 0 ? static_cast<char>(m_record[column.offset]) : ' ';
  }

  [[noreturn]] void fail(const std::string& what) const {
    file_error(m_file_name + ": record " + std::to_string(m_record_number) + ": " + what);
  }

 private:
  std::string_view column_text(const ColumnUse& column) const {
    return {reinterpret_cast<const char*>(m_record.data()) + column.offset, column.width};
  }

  const std::string& m_file_name;
  const std::vector<std::uint8_t>& m_record;
  int m_record_number = 0;
};

bool entry_less(const Entry& left, const Entry& right) {
  if (left.a_node != right.a_node) return left.a_node < right.a_node;
  if (left.b_node != right.b_node) return left.b_node < right.b_node;
  return left.sequence < right.sequence;
}

// Shell's sort with the gaps n/2, n/4, ..., 1. Entries with equal keys are
// never exchanged, but the order they end in is that of this exact sequence of
// exchanges, and the merge depends on it.
void shell_sort(std::vector<Entry>& entries) {
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(entries.size());
  for (std::ptrdiff_t gap = n / 2; gap > 0; gap /= 2) {
    for (std::ptrdiff_t i = 0; i < n - gap; ++i) {
      for (std::ptrdiff_t t = i; t >= 0; t -= gap) {
        if (!entry_less(entries[t + gap], entries[t])) break;
        std::swap(entries[t + gap], entries[t]);
      }
    }
  }
}

void fold_value(std::int32_t& kept, std::int32_t folded) {
  if (kept == 0) kept = folded;
}

}  // namespace

DbfHeader read_dbf_header(std::istream& file, std::string_view file_name) {
  const std::string name(file_name);
  std::vector<std::uint8_t> bytes(f::k_file_header_bytes);
  std::size_t got = read_bytes(file, bytes.data(), bytes.size(), name);
  if (got < bytes.size())
    file_error(name + ": file holds " + std::to_string(got) + " bytes, fewer than the 32-byte file header");

  DbfHeader header;
  header.version = bytes[f::k_version_offset];
  header.year = bytes[f::k_date_offset];
  header.month = bytes[f::k_date_offset + 1];
  header.day = bytes[f::k_date_offset + 2];
  header.record_count = load_u32(&bytes[f::k_record_count_offset]);
  header.header_length = load_u16(&bytes[f::k_header_length_offset]);
  header.record_length = load_u16(&bytes[f::k_record_length_offset]);
  const std::size_t header_length = header.header_length;
  if (header_length < bytes.size())
    file_error(name + ": header length " + std::to_string(header_length) + " is below the 32-byte file header");

  bytes.resize(header_length);
  got = read_bytes(file, bytes.data() + f::k_file_header_bytes, header_length - f::k_file_header_bytes, name);
  if (got < header_length - f::k_file_header_bytes)
    file_error(name + ": header length " + std::to_string(header_length) + " but the file holds only " +
               std::to_string(f::k_file_header_bytes + got) + " bytes");

  // Bytes of a descriptor that lie past the header read as NUL.
  auto byte_at = [&bytes](std::size_t offset) -> std::uint8_t { return offset < bytes.size() ? bytes[offset] : 0; };
  const std::size_t descriptor_count = (header_length - 2) / f::k_descriptor_bytes;
  for (std::size_t k = 1; k <= descriptor_count; ++k) {
    const std::size_t at = k * f::k_descriptor_bytes;
    DbfColumn column;
    column.name.resize(f::k_name_bytes);
    for (std::size_t i = 0; i < column.name.size(); ++i) column.name[i] = static_cast<char>(byte_at(at + i));
    column.type = static_cast<char>(byte_at(at + f::k_type_offset));
    column.width = byte_at(at + f::k_width_offset);
    column.decimals = column.type == 'N' ? byte_at(at + f::k_decimals_offset) : 0;
    header.columns.push_back(std::move(column));
  }

  return header;
}

DbfLinkTable read_dbf_link_table(DbfFile& file, const DbfHeader& header, const RunSettings& settings,
                              const Console& console) {
  std::array<std::string, k_field_count> names;
  for (int i = 0; i < k_field_count; ++i)
    names[i] = text_field(settings.dbf_field_names[i], f::k_name_bytes);
  auto name_of = [&names](DbfField field) -> const std::string& { return names[static_cast<int>(field)]; };

  auto required = [&](DbfField field) { return find_column(header, name_of(field), console); };
  auto optional = [&](DbfField field) {
    return names_no_column(name_of(field)) ? ColumnUse{} : required(field);
  };
  const ColumnUse a_node = required(DbfField::a_node);
  const ColumnUse b_node = required(DbfField::b_node);
  const ColumnUse sequence = required(DbfField::seq);
  const ColumnUse construction_code = optional(DbfField::cc);
  const ColumnUse screenline = optional(DbfField::sl);
  // The group column goes with the screenline column; its own name is not
  // tested for "NONE".
  const ColumnUse group = screenline.used ? required(DbfField::gl) : ColumnUse{};
  const ColumnUse zone = optional(DbfField::zon);
  const ColumnUse oneway = optional(DbfField::oneway);

  // Only the columns read must lie within a record; columns past the record
  // length that are not read do no harm.
  for (const ColumnUse* column : {&a_node, &b_node, &sequence, &construction_code, &screenline, &group, &zone, &oneway}) {
    if (column->used && column->offset + column->width > header.record_length)
      file_error(file.name + ": record length " + std::to_string(header.record_length) + " ends before column " +
                 trim_trailing_blanks(column->profile_name) + " (bytes " + std::to_string(column->offset + 1) + "-" +
                 std::to_string(column->offset + column->width) + ")");
  }

  // A number column must hold at least one byte: a column of width 0 has no
  // number in it, and reading it as blank would quietly drop every record.
  for (const ColumnUse* column : {&a_node, &b_node, &sequence, &construction_code, &screenline, &group, &zone}) {
    if (column->used && column->width == 0)
      file_error(file.name + ": column " + trim_trailing_blanks(column->profile_name) +
                 " has width 0; a number column needs at least 1 byte");
  }

  std::vector<std::uint8_t> record(header.record_length);
  RecordDecoder decoder(file.name, record);
  std::vector<Entry> entries;
  // A record cut short by the end of the file (or the end-of-file byte) ends
  // the loop; the header's record count is not consulted.
  while (read_bytes(file.stream, record.data(), record.size(), file.name) == record.size()) {
    decoder.next_record();
    const std::int32_t a = decoder.number(a_node);
    if (a == 0) continue;
    const std::int32_t b = decoder.number(b_node);
    const std::int64_t seq = std::abs(static_cast<std::int64_t>(decoder.number(sequence)));
    Entry entry{a,
                b,
                seq,
                decoder.number(construction_code),
                decoder.number(screenline),
                decoder.number(group),
                decoder.number(zone)};
    entries.push_back(entry);
    // Only "R" and "F" mark a one-way link; any other code, lower case
    // included, gives the opposite direction too.
    const char code = decoder.first_character(oneway);
    if (code != 'R' && code != 'F') {
      entry.a_node = b;
      entry.b_node = a;
      entries.push_back(entry);
    }
  }
  file.stream.close();

  shell_sort(entries);

  // Entries of one link are adjacent now, the lowest sequence first; for every
  // column the first non-zero value wins.
  DbfLinkTable table;
  for (const Entry& entry : entries) {
    const std::int32_t b = entry.b_node;
    if (!table.links.empty() && table.links.back().a_node == entry.a_node && table.links.back().b_node == b) {
      DbfLink& kept = table.links.back();
      fold_value(kept.construction_code, entry.construction_code);
      fold_value(kept.screenline, entry.screenline);
      fold_value(kept.group_value, entry.group_value);
      fold_value(kept.zone, entry.zone);
    } else {
      table.links.push_back({entry.a_node, b, entry.construction_code, entry.screenline, entry.group_value, entry.zone});
    }
  }
  return table;
}

}  // namespace norax
