// norax-net dump: a loaded-network file back to the CSV link table and the
// options file of `build`.
#include <iostream>

#include "input/network.h"
#include "base/record_file.h"
#include "base/fixed_text.h"
#include "net_csv.h"
#include "net_network_csv.h"
#include "net_verbs.h"
#include "base/output_set.h"
#include "base/run_exit.h"

namespace norax::tools {

// Usage text of the dump verb. The losses it lists are the ones dump_verb counts and notes after
// writing: header bytes that do not encode back the same, entries with unread bits, words after
// the last whole entry, and records that are not LINK records.
const char* const k_dump_help =
    "usage: norax-net dump NETWORK LINKS.CSV OPTIONS [--coding profile|empty]\n"
    "\n"
    "Writes the link entries of a loaded network as the CSV link table of\n"
    "`norax-net build` (one row per entry, in file order) and its header\n"
    "settings into OPTIONS, one option per line, so that\n"
    "\n"
    "    norax-net build LINKS.CSV NETWORK2 --options OPTIONS\n"
    "\n"
    "writes NETWORK2 byte for byte like NETWORK. The column `record` appears when\n"
    "a LINK record holds more than one entry; with one group the congested time\n"
    "is the column congested_time, with more one column per group. OPTIONS holds\n"
    "--keep-order when the entries are not in ascending (A node, B node) order.\n"
    "--coding says which type field is FT (default profile: the 8-bit field).\n"
    "\n"
    "What the CSV cannot carry is left out and counted on standard error: header\n"
    "bytes the program does not read, unread bits of an entry (E0 bits 28-31 with\n"
    "narrow packing, E4 bits 12-23, the upper half of a congested-time word),\n"
    "NODE and TURN records, words after the last whole entry of a LINK record,\n"
    "and everything after the end of the link data.\n";

namespace {

namespace nf = network_format;

// Distances and times of an entry are whole numbers of hundredths. This writes one as the decimal
// text of a CSV cell.
std::string hundredths(std::int64_t value) { return hundredths_text(value, Zeros::kept); }

// One data record of the network file. `words` holds the record's count words in order, and its
// first word is the tag again, so the entries of a LINK record start at words[1].
struct DataRecord {
  std::uint32_t tag = 0;
  std::vector<std::uint32_t> words;  // W(1)..W(N)
};

}  // namespace

// Runs in three passes. It reads the whole network into header bytes and LINK records, rebuilds
// the header to find bytes the program does not read, then decodes each entry into a CSV row. Both
// outputs are written as one set, and the losses are noted only after the set is committed.
int dump_verb(const Arguments& args) {
  // The only shapes accepted are the three files alone, or the three files followed by "--coding
  // VALUE" as two arguments.
  if (args.size() != 3 && args.size() != 5) throw Failure{"usage: norax-net dump NETWORK LINKS.CSV OPTIONS (see --help)"};
  NetworkSettings settings;
  if (args.size() == 5) {
    if (args[3] != "--coding") throw Failure{"unknown option " + args[3]};
    apply_header_option(args[3], args[4], settings);
  }
  RecordFile file;
  NetworkHeader read_header;
  std::vector<std::uint8_t> header_bytes;
  std::vector<DataRecord> records;
  int not_kept_records = 0;
  // Names the stage for the line that exhausted memory ends the verb with.
  set_stage("reading " + args[0]);
  try {
    file.open(args[0], args[0]);
    if (!file.next(header_bytes)) file.fail("no header record");
    read_header = decode_network_header(header_bytes, file);
    std::vector<std::uint8_t> data;
    // Turns false at the first record that is none of LINK, NODE or TURN. Every record after it is
    // counted as not kept without being parsed.
    bool link_data = true;
    while (file.next(data)) {
      if (!link_data) {
        ++not_kept_records;
        continue;
      }
      // A data record needs at least its word count and its tag.
      if (data.size() < 2 * nf::k_word_bytes) file.fail("a data record without a word count and a tag");
      std::int64_t count = load_i32(data.data());
      // The count includes the tag and must fit after the count word. With count 3, four words are
      // needed. Because the count is widened to 64 bits before adding 1, a negative or huge count
      // cannot wrap.
      if (count < 1 || static_cast<std::uint64_t>(count + 1) * nf::k_word_bytes > data.size())
        file.fail("word count " + std::to_string(count) + " does not fit in the record of " +
                  std::to_string(data.size()) + " bytes");
      DataRecord record;
      record.tag = load_u32(data.data() + nf::k_word_bytes);
      // NODE and TURN records are counted and passed over. Any other tag ends the link data.
      if (record.tag != nf::k_tag_link) {
        ++not_kept_records;
        if (record.tag != nf::k_tag_node && record.tag != nf::k_tag_turn) link_data = false;
        continue;
      }
      for (std::int64_t w = 1; w <= count; ++w)
        record.words.push_back(load_u32(data.data() + w * nf::k_word_bytes));
      records.push_back(std::move(record));
    }
  } catch (const RunExit& error) {
    throw Failure{error.what()};
  }

  HeaderSpec& header = settings.header;
  header.groups = read_header.groups;
  header.values = read_header.values;
  header.style_flag = read_header.style_flag;
  header.weighting_flag = read_header.weighting_flag;
  header.packing_flag = read_header.packing_flag;
  header.node_range = read_header.node_range;
  header.group_values = read_header.group_values;
  header.group_value_texts = read_header.group_value_texts;
  header.text = read_header.text;
  header.date = read_header.date_field;
  header.time = read_header.time_field;
  // The header is copied field by field into the options, then encoded again. Any byte that
  // differs from the file's header is one the options cannot carry.
  std::vector<std::uint8_t> rebuilt = encode_header(header);
  bool header_kept = header_bytes.size() == rebuilt.size() && header_bytes == rebuilt;

  const int groups = header.groups;
  const int values = header.values;
  const std::size_t entry_words = static_cast<std::size_t>(nf::entry_words(groups, values));
  // Bit 0 of the packing flag picks the wide or the narrow layout of the A and B node fields in
  // E0.
  const bool wide = (header.packing_flag & 1) != 0;
  bool record_column = false;
  // A record of two or more whole entries has at least 1 + 2 × entry_words words, because the tag
  // comes first. Only then is the record column written, so build can keep the entries together.
  for (const DataRecord& record : records) record_column = record_column || record.words.size() >= 1 + 2 * entry_words;

  std::string csv = "from_node_id,to_node_id,facility_type,area_type,lanes,length,ff_time,";
  if (groups == 1) csv += "congested_time,";
  else
    for (int g = 1; g <= groups; ++g) csv += congested_column(g) + ",";
  csv += "alt_time,capacity,count,screenline,twoway,check";
  for (int g = 1; g <= groups; ++g)
    for (int v = 1; v <= values; ++v) csv += "," + volume_column(g, v);
  if (record_column) csv += ",record";
  csv += "\n";

  long entries_changed = 0;
  std::pair<std::uint32_t, std::uint32_t> previous_pair{0, 0};
  long words_left_over = 0;
  // Starts at 1 and is raised before each LINK record, so the first LINK record is numbered 2.
  // Records passed over take no number.
  int record_number = 1;
  for (const DataRecord& record : records) {
    ++record_number;
    std::size_t k = 1;  // 0-based index of the entry's first word in W
    // Steps one whole entry at a time. When the loop ends, k indexes the first word that is not
    // part of a whole entry.
    for (; k + entry_words <= record.words.size(); k += entry_words) {
      const std::uint32_t* e = record.words.data() + k;
      LinkSpec link;
      link.a_node = (wide ? nf::k_wide_a_node : nf::k_narrow_a_node).get(e[0]);
      link.b_node = (wide ? nf::k_wide_b_node : nf::k_narrow_b_node).get(e[0]);
      link.ff_time = nf::k_ff_time.get(e[1]);
      link.capacity = nf::k_capacity.get(e[1]);
      link.alt_time = nf::k_alt_time.get(e[2]);
      link.count = nf::k_count.get(e[2]);
      link.two_way = nf::k_two_way.get(e[2]) != 0;
      link.distance = nf::k_distance.get(e[3]);
      link.type4 = nf::k_type4.get(e[3]);
      link.screenline = nf::k_screenline.get(e[3]);
      link.type8 = nf::k_type8.get(e[3]);
      link.check = nf::k_check.get(e[4]);
      link.area_type = nf::k_area_type.get(e[4]);
      const std::uint32_t* group_word = e + nf::k_entry_fixed_words;
      for (int g = 0; g < groups; ++g, group_word += values + 1) {
        // The congested time is the field's low 16 bits read as a signed value.
        link.congested_times.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(nf::k_congested_time.get(group_word[0]))));
        for (int v = 1; v <= values; ++v) link.volumes.push_back(static_cast<std::int32_t>(group_word[v]));
      }
      // An entry that does not encode back to the same words holds bits the LinkSpec does not
      // carry.
      std::vector<std::uint32_t> again = encode_link(link, header);
      if (!std::equal(again.begin(), again.end(), e)) ++entries_changed;

      // A network out of ascending order is built back in its own order.
      std::pair<std::uint32_t, std::uint32_t> pair{link.a_node, link.b_node};
      // Only a strict decrease sets keep_order. Since node numbers are unsigned, the first entry
      // is never below {0, 0}, and a repeated pair does not count.
      if (pair < previous_pair) settings.keep_order = true;
      previous_pair = pair;

      // The coding option decides which of the two type fields goes to facility_type and which to
      // lanes.
      std::uint32_t ft = settings.profile_coding ? link.type8 : link.type4;
      std::uint32_t lanes = settings.profile_coding ? link.type4 : link.type8;
      csv += std::to_string(link.a_node) + "," + std::to_string(link.b_node) + "," + std::to_string(ft) + "," +
             std::to_string(link.area_type) + "," + std::to_string(lanes) + "," + hundredths(link.distance) + "," +
             hundredths(link.ff_time) + ",";
      for (std::int16_t time : link.congested_times) csv += hundredths(time) + ",";
      csv += hundredths(link.alt_time) + "," + std::to_string(link.capacity) + "," + std::to_string(link.count) + "," +
             std::to_string(link.screenline) + "," + (link.two_way ? "1" : "0") + "," + std::to_string(link.check);
      for (std::int32_t volume : link.volumes) csv += "," + std::to_string(volume);
      if (record_column) csv += "," + std::to_string(record_number);
      csv += "\n";
    }
    // For example, with entry_words 10 and a record of 25 words, entries start at 1 and 11. k ends
    // at 21, which leaves 4 words over.
    words_left_over += static_cast<long>(record.words.size() - k);
  }

  // The two files are one set, and neither replaces the network read.
  OutputSet outputs({args[0]});
  outputs.check(args[1], args[1]);
  outputs.check(args[2], args[2]);
  set_stage("writing " + args[1]);
  outputs.write(args[1], args[1], csv);
  set_stage("writing " + args[2]);
  outputs.write(args[2], args[2], options_file_text(settings));
  outputs.commit();

  // Notes go out only after both files are written, so a failed write reports the error alone.
  if (!header_kept) NoteLine() << args[0] << ": header bytes the program does not read are left out\n";
  if (entries_changed != 0)
    NoteLine() << args[0] << ": " << entries_changed
              << " entries carry bits the program does not read; they are left out\n";
  if (words_left_over != 0)
    NoteLine() << args[0] << ": " << words_left_over
              << " words after the last whole entry of a LINK record are left out\n";
  if (not_kept_records != 0)
    NoteLine() << args[0] << ": " << not_kept_records
              << " records that are not LINK records are left out\n";
  return 0;
}

}  // namespace norax::tools
