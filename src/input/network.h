// The loaded-network file: its name, its header and its link entries.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "input/network_format.h"
#include "base/record_file.h"

namespace norax {

inline constexpr const char* k_network_base_name = "VAVUZI.XXX";

// The fields of the header record that the program reads.
struct NetworkHeader {
  std::string date_field;  // 8 characters; replaced by the run date
  std::string time_field;  // 8 characters; replaced by the run time
  std::string text;        // 80 characters
  std::array<std::string, network_format::k_max_groups> group_value_texts;  // 8 characters each
  std::int32_t node_range = 0;
  std::array<std::int16_t, network_format::k_header_group_values> group_values{};
  std::int16_t groups = 0;  // G
  std::int16_t values = 0;  // V
  std::int16_t style_flag = 0;
  std::int16_t weighting_flag = 0;
  std::int16_t packing_flag = 0;
};

// The name of the network file: VAVUZI.XXX padded to 32 characters, with its
// extension replaced from the control file.
struct NetworkName {
  std::string padded;    // 32 characters
  std::string year_alt;  // the three characters after the first full stop
  std::string file_name() const;  // without trailing blanks
};
NetworkName network_file_name(const std::filesystem::path& dir);

// Decodes the header from the first record's data; the file names the record in
// errors. A record shorter than 1000 bytes, or G outside 1..48, or V outside
// 1..50, rejects the file.
NetworkHeader decode_network_header(const std::vector<std::uint8_t>& data, const RecordFile& file);

// Reads record 1 of an open network file and decodes it.
NetworkHeader read_network_header(RecordFile& file);

// One link entry, unpacked. Times are in hundredths of a minute, distance in
// hundredths of a mile.
struct Link {
  std::int32_t a_node = 0;
  std::int32_t b_node = 0;
  std::int16_t ff_time = 0;
  std::int32_t capacity = 0;
  std::int16_t alt_time = 0;
  std::int32_t count = 0;
  bool two_way = false;
  std::int16_t distance = 0;
  std::int16_t type4 = 0;  // the 4-bit type field
  std::int16_t screenline = 0;
  std::int16_t type8 = 0;  // the 8-bit type field
  std::int16_t check = 0;
  std::int16_t area_type = 0;
  // FT and lanes under the facility-type coding of the run: with a profile that
  // held a record, FT is the 8-bit field and lanes the 4-bit field; with an
  // empty profile the other way round.
  std::int16_t ft = 0;
  std::int16_t lanes = 0;
  std::array<std::int16_t, network_format::k_max_groups> congested{};  // per group
  // Volumes of group g (0-based) and value column v (0-based) at g * V + v.
  std::array<std::int32_t, network_format::k_max_groups * network_format::k_max_values> volumes{};

  std::int32_t volume(int group, int value, int values_per_group) const {
    return volumes[static_cast<std::size_t>(group * values_per_group + value)];
  }
};

// Hands out the link entries of the network file in file order. The first call
// rewinds the file and passes over the header; NODE and TURN records are passed
// over; any other tag, a record without a tag, or the end of the file ends the
// link data, and the file is left rewound (a later first call reads it again).
class LinkReader {
 public:
  LinkReader(RecordFile& file, const NetworkHeader& header, bool profile_present);

  // The next entry into `link`; false at the end of the link data.
  bool next(Link& link) {
    // Within the current LINK record: entries lie at k = 2, 2 + S, ... and the
    // whole entry (words k .. k + S - 1) lies within the N words.
    const std::int64_t k = m_position + m_entry_words;
    if (!m_first_call && k < m_word_count && k + m_entry_words - 1 <= m_word_count) {
      m_position = k;
      unpack(m_data + k * network_format::k_word_bytes, link);
      return true;
    }
    return next_record_entry(link);
  }
  // Starts over with the next call, as at the first call.
  void restart() { m_first_call = true; }

 private:
  bool next_record_entry(Link& link);
  void unpack(const std::uint8_t* entry, Link& link) const {
    const std::uint32_t e0 = load_u32(entry);
    const std::uint32_t e1 = load_u32(entry + 4);
    const std::uint32_t e2 = load_u32(entry + 8);
    const std::uint32_t e3 = load_u32(entry + 12);
    const std::uint32_t e4 = load_u32(entry + 16);
    if (m_wide_nodes) {
      link.a_node = static_cast<std::int32_t>(e0 & 0xFFFFu);
      link.b_node = static_cast<std::int32_t>(e0 >> 16);
    } else {
      link.a_node = static_cast<std::int32_t>(e0 & 0x3FFFu);
      link.b_node = static_cast<std::int32_t>((e0 >> 14) & 0x3FFFu);
    }
    link.ff_time = static_cast<std::int16_t>(e1 & 0xFFFu);
    link.capacity = static_cast<std::int32_t>(e1 >> 12);
    link.alt_time = static_cast<std::int16_t>(e2 & 0xFFFu);
    link.count = static_cast<std::int32_t>((e2 >> 12) & 0x7FFFFu);
    link.two_way = (e2 >> 31) != 0;
    link.distance = static_cast<std::int16_t>(e3 & 0xFFFu);
    link.type4 = static_cast<std::int16_t>((e3 >> 12) & 0xFu);
    link.screenline = static_cast<std::int16_t>((e3 >> 16) & 0xFFu);
    link.type8 = static_cast<std::int16_t>(e3 >> 24);
    link.check = static_cast<std::int16_t>(e4 & 0xFFFu);
    link.area_type = static_cast<std::int16_t>(e4 >> 24);
    link.ft = m_profile_present ? link.type8 : link.type4;
    link.lanes = m_profile_present ? link.type4 : link.type8;
    if (m_groups == 1 && m_values == 1) {
      link.congested[0] = static_cast<std::int16_t>(load_u32(entry + 20) & 0xFFFFu);
      link.volumes[0] = static_cast<std::int32_t>(load_u32(entry + 24));
    } else {
      unpack_groups(entry, link);
    }
  }
  void unpack_groups(const std::uint8_t* entry, Link& link) const;
  bool read_data_record();

  RecordFile& m_file;
  const NetworkHeader& m_header;
  bool m_profile_present;
  bool m_first_call = true;
  bool m_cumulative = false;
  bool m_wide_nodes = true;
  int m_groups = 1;       // G
  int m_values = 1;       // V
  int m_entry_words = 0;  // S
  const std::uint8_t* m_data = nullptr;  // the current data record, in the file's block
  std::size_t m_data_size = 0;
  std::int64_t m_word_count = 0;  // N
  std::int64_t m_position = 0;    // k, 1-based word index
};

}  // namespace norax
