// The loaded-network file: its name, its header and its link entries.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "input/network_format.h"
#include "input/record_file.h"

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

}  // namespace norax
