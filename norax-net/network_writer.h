// Writer of loaded-network files, laid out exactly as the program reads them
// (input/network_format.h). Shared by norax-net and the tests, so that both
// write files one way; it also has named ways to break a file, for the tests
// of the reader's errors.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "input/network_format.h"

namespace norax::tools {

struct HeaderSpec {
  std::int16_t groups = 1;  // G
  std::int16_t values = 1;  // V
  std::int16_t style_flag = 1;
  std::int16_t weighting_flag = 0;
  std::int16_t packing_flag = 1;  // odd: wide node numbers
  std::int32_t node_range = 0;
  std::array<std::int16_t, network_format::k_header_group_values> group_values{};
  std::array<std::string, network_format::k_max_groups> group_value_texts{};  // 8 characters each
  std::string text;                       // 80 characters, blank padded
  std::string date = "01JAN90 ";          // as stored in the file
  std::string time = "00:00:00";
};

// One link entry, field by field, in the units of the file.
struct LinkSpec {
  std::uint32_t a_node = 0;
  std::uint32_t b_node = 0;
  std::uint32_t node_spare = 0;   // narrow packing: the 4 unused top bits of E0
  std::uint32_t ff_time = 0;      // 1/100 minute, 12 bits
  std::uint32_t capacity = 0;     // 20 bits
  std::uint32_t alt_time = 0;     // 12 bits
  std::uint32_t count = 0;        // 19 bits
  bool two_way = false;
  std::uint32_t distance = 0;     // 1/100 mile, 12 bits
  std::uint32_t type4 = 0;        // 4-bit type field (E3 bits 12-15)
  std::uint32_t screenline = 0;   // 8 bits
  std::uint32_t type8 = 0;        // 8-bit type field (E3 bits 24-31)
  std::uint32_t check = 0;        // 12 bits
  std::uint32_t e4_middle = 0;    // E4 bits 12-23, not read by the program
  std::uint32_t area_type = 0;    // 8 bits
  std::vector<std::int16_t> congested_times;  // one per group, 1/100 minute
  std::vector<std::int32_t> volumes;          // G x V, group by group
};

// An empty text when every field fits its bits; otherwise the first field that
// does not, e.g. "capacity 1048576 does not fit in 20 bits".
std::string check_link(const LinkSpec& link, const HeaderSpec& header);

// The words of one entry (E0..E4 and the groups). Fields are masked to their bits.
std::vector<std::uint32_t> encode_link(const LinkSpec& link, const HeaderSpec& header);

class NetworkFileBuilder {
 public:
  explicit NetworkFileBuilder(HeaderSpec header);

  // One LINK record holding the entries, in order.
  NetworkFileBuilder& links(const std::vector<LinkSpec>& entries);
  // One LINK record per entry.
  NetworkFileBuilder& link(const LinkSpec& entry) { return links({entry}); }
  // A data record with a tag and words after it (NODE, TURN, or any other).
  NetworkFileBuilder& tagged(std::uint32_t tag, const std::vector<std::uint32_t>& words = {});
  // A data record whose word count and words are given as they stand.
  NetworkFileBuilder& data_record(std::int32_t word_count, const std::vector<std::uint32_t>& words);
  // A record of raw bytes, framed.
  NetworkFileBuilder& raw_record(const std::vector<std::uint8_t>& data);

  // Ways to break the file.
  NetworkFileBuilder& set_trailing_length(int record_number, std::uint32_t length);
  NetworkFileBuilder& cut_to(std::size_t bytes);

  const HeaderSpec& header() const { return m_header; }
  std::vector<std::uint8_t> bytes() const;
  void write(const std::filesystem::path& path) const;

 private:
  struct Record {
    std::vector<std::uint8_t> data;
    std::uint32_t trailing_length;
  };
  HeaderSpec m_header;
  std::vector<Record> m_records;
  std::size_t m_cut = SIZE_MAX;
};

// The header record's 1000 bytes.
std::vector<std::uint8_t> encode_header(const HeaderSpec& header);

// A length-framed record file of raw records (used for the auxiliary file too).
void append_framed(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& data, std::uint32_t trailing);

// One record of the auxiliary file: A-node and B-node as 16-bit values (nodes
// above 32767 are stored as their negative 16-bit pattern), a reserved 16-bit
// field, and the auxiliary word with the construction code in bits 24-31 and
// the group value in bits 8-15; `other_bits` fills bits 0-7 and 16-23.
std::vector<std::uint8_t> encode_aux_record(std::uint32_t a_node, std::uint32_t b_node, std::uint32_t construction_code,
                                            std::uint32_t group_value, std::uint32_t other_bits = 0);

// A whole auxiliary file: its records, framed.
std::vector<std::uint8_t> aux_file_bytes(const std::vector<std::vector<std::uint8_t>>& records);

}  // namespace norax::tools
