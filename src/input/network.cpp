/*
 * Finds and decodes the loaded-network file. network_file_name builds the padded file name and the
 * year part of its extension, and decode_network_header turns record 1 into a NetworkHeader after
 * checking its size and the ranges of G and V. LinkReader then walks the data records and hands
 * out link entries. Its cursor (the record view, N and k) is shared by the inline next() fast path
 * within one record and next_record_entry, which moves on to later LINK records. The first call
 * rewinds, passes over the header and caches the layout. The end of the link data rewinds the file
 * and resets the first-call flag.
 */
#include "input/network.h"

#include "input/control_file.h"
#include "base/run_exit.h"

namespace norax {

namespace nf = network_format;

std::string NetworkName::file_name() const {
  std::string name = padded;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

NetworkName network_file_name(const std::filesystem::path& dir) {
  std::string padded = k_network_base_name;
  // The name is padded to 32 blanks before the control file's extension is applied.
  padded.resize(32, ' ');
  padded = apply_control_extension(dir, padded);
  NetworkName name;
  name.padded = padded;
  std::size_t stop = padded.find('.');
  // year_alt is the three characters after the first full stop, or three blanks when there is
  // none; resize pads a shorter result with blanks.
  name.year_alt = stop == std::string::npos ? std::string(3, ' ') : padded.substr(stop + 1, 3);
  name.year_alt.resize(3, ' ');
  return name;
}

NetworkHeader decode_network_header(const std::vector<std::uint8_t>& data, const RecordFile& file) {
  // The record must hold both header blocks (880 + 120 bytes) before any offset is read.
  if (data.size() < static_cast<std::size_t>(nf::k_header_bytes))
    file.fail("header record holds " + std::to_string(data.size()) + " bytes, " + std::to_string(nf::k_header_bytes) +
              " expected");
  const std::uint8_t* p = data.data();
  auto chars = [p](int offset, int count) {
    return std::string(reinterpret_cast<const char*>(p + offset), static_cast<std::size_t>(count));
  };
  NetworkHeader header;
  header.date_field = chars(nf::k_date_offset, nf::k_clock_field_chars);
  header.time_field = chars(nf::k_time_offset, nf::k_clock_field_chars);
  header.text = chars(nf::k_text_offset, nf::k_text_chars);
  // All 48 group texts are read whatever G is; the last lies at 344 + 8 * 47 = 720, inside block
  // P.
  for (int g = 0; g < nf::k_max_groups; ++g)
    header.group_value_texts[static_cast<std::size_t>(g)] =
        chars(nf::k_group_text_offset + nf::k_group_text_chars * g, nf::k_group_text_chars);
  header.node_range = load_i32(p + nf::k_node_range_offset);
  for (int g = 0; g < nf::k_header_group_values; ++g)
    header.group_values[static_cast<std::size_t>(g)] = load_i16(p + nf::k_group_values_offset + 2 * g);
  header.groups = load_i16(p + nf::k_groups_offset);
  header.values = load_i16(p + nf::k_values_offset);
  header.style_flag = load_i16(p + nf::k_style_flag_offset);
  header.weighting_flag = load_i16(p + nf::k_weighting_flag_offset);
  header.packing_flag = load_i16(p + nf::k_packing_flag_offset);
  // G and V are checked only after decoding, and their bounds keep g * V + v inside the 48 * 50
  // volume array.
  if (header.groups < 1 || header.groups > nf::k_max_groups || header.values < 1 || header.values > nf::k_max_values)
    file.fail("header gives " + std::to_string(header.groups) + " groups (G) and " + std::to_string(header.values) +
              " value columns (V); G must lie in 1..48 and V in 1..50");
  return header;
}

NetworkHeader read_network_header(RecordFile& file) {
  std::vector<std::uint8_t> data;
  if (!file.next(data)) file_error(file.name() + ": record 1 at byte 0: the file is empty; a header record was expected");
  return decode_network_header(data, file);
}

LinkReader::LinkReader(RecordFile& file, const NetworkHeader& header, bool profile_present)
    : m_file(file), m_header(header), m_profile_present(profile_present) {}

bool LinkReader::read_data_record() {
  // Reads records until a LINK record; false at the end of the link data.
  for (;;) {
    if (!m_file.next_view(m_data, m_data_size)) return false;
    if (m_data_size < static_cast<std::size_t>(nf::k_word_bytes))
      m_file.fail("data record of " + std::to_string(m_data_size) + " bytes holds no word count");
    std::int32_t count = load_i32(m_data);
    if (count < 0) m_file.fail("negative word count " + std::to_string(count));
    // The count is widened to 64 bits before adding one, and N words plus the count word need (N +
    // 1) * 4 bytes; for example, N=12 needs 52.
    std::uint64_t needed = (static_cast<std::uint64_t>(count) + 1) * nf::k_word_bytes;
    if (needed > m_data_size)
      m_file.fail("word count " + std::to_string(count) + " needs " + std::to_string(needed) + " bytes, the record holds " +
                  std::to_string(m_data_size));
    if (count == 0) return false;  // no tag
    m_word_count = count;
    std::uint32_t tag = load_u32(m_data + nf::k_word_bytes);
    if (tag == nf::k_tag_node || tag == nf::k_tag_turn) continue;
    if (tag != nf::k_tag_link) return false;
    // W(2) is the first entry word; its byte offset is 2 * 4 because the count word takes bytes
    // 0-3.
    m_position = 2;
    return true;
  }
}

bool LinkReader::next_record_entry(Link& link) {
  if (m_first_call) {
    m_first_call = false;
    // The header record is passed over without decoding; the layout comes from the header given to
    // the constructor.
    m_file.rewind();
    const std::uint8_t* header = nullptr;
    std::size_t header_size = 0;
    if (!m_file.next_view(header, header_size))
      file_error(m_file.name() + ": record 1 at byte 0: the file is empty; a header record was expected");
    // With both at 0, the addition of S below and the loop that follows read the first data
    // record.
    m_word_count = 0;
    m_position = 0;
    m_groups = m_header.groups;
    m_values = m_header.values;
    m_entry_words = nf::entry_words(m_header.groups, m_header.values);
    m_wide_nodes = (m_header.packing_flag & 1) != 0;
    // Volumes are treated as summed over groups only when weighting bit 0 is clear, G is between 2
    // and 10, and the first header group value is below 100.
    m_cumulative = (m_header.weighting_flag & 1) == 0 && m_header.groups != 1 && m_header.groups <= 10 &&
                   m_header.group_values[0] < 100;
  }
  // Entries lie at k = 2, 2 + S, ... while k < N, so a LINK record whose N
  // leaves no room past the tag (N of 1 or 2) holds none and is passed over.
  m_position += m_entry_words;
  while (m_position >= m_word_count) {
    if (!read_data_record()) {
      // Rewinding and setting the flag make the next call start again from the first entry.
      m_file.rewind();
      m_first_call = true;
      return false;
    }
  }
  // The entry occupies words k .. k + S - 1, all within the N words.
  if (m_position + m_entry_words - 1 > m_word_count)
    m_file.fail("LINK record of " + std::to_string(m_word_count) + " words ends inside the link entry at word " +
                std::to_string(m_position) + " (entries of " + std::to_string(m_entry_words) + " words)");
  unpack(m_data + m_position * nf::k_word_bytes, link);
  return true;
}

void LinkReader::unpack_groups(const std::uint8_t* entry, Link& link) const {
  const int groups = m_groups;
  const int values = m_values;
  // Group words start after E0..E4, at byte 20 of the entry.
  const std::uint8_t* p = entry + nf::k_entry_fixed_words * nf::k_word_bytes;
  for (int g = 0; g < groups; ++g) {
    // The low 16 bits are kept as a signed 16-bit congested time.
    link.congested[static_cast<std::size_t>(g)] = static_cast<std::int16_t>(load_u32(p) & 0xFFFFu);
    p += nf::k_word_bytes;
    for (int v = 0; v < values; ++v, p += nf::k_word_bytes)
      link.volumes[static_cast<std::size_t>(g * values + v)] = load_i32(p);
  }
  if (m_cumulative) {
    // The file holds volumes summed over the groups so far; each group's own
    // volume is its difference from the group before (32-bit wrap-around).
    for (int g = groups - 1; g >= 1; --g)
      for (int v = 0; v < values; ++v) {
        auto& here = link.volumes[static_cast<std::size_t>(g * values + v)];
        auto before = static_cast<std::uint32_t>(link.volumes[static_cast<std::size_t>((g - 1) * values + v)]);
        // The subtraction is done in unsigned 32-bit arithmetic, so it wraps modulo 2^32 instead
        // of overflowing.
        here = static_cast<std::int32_t>(static_cast<std::uint32_t>(here) - before);
      }
  }
}

}  // namespace norax
