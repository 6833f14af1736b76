// Layout of the loaded-network file, shared by its reader and by the writer of
// tools/ that tests and norax-net use.
//
// The file is a sequence of length-framed records (record_file.h).
//
// Record 1, the header, is read as two blocks: the first 880 bytes (block P) and
// the next 120 (block H). Offsets below count from the start of the record.
//
// Data records: a 32-bit word count N, then N 32-bit words W(1)..W(N). W(1) is
// a tag of four characters, the first in the most significant byte: LINK holds
// link entries from W(2) on; NODE and TURN are passed over; any other tag ends
// the link data.
//
// A link entry is S = (V + 1) * G + 5 words: E0..E4, then per group one
// congested-time word and V volume words.
//   E0  nodes: wide packing A = bits 0-15, B = bits 16-31;
//              narrow packing A = bits 0-13, B = bits 14-27
//   E1  bits 0-11 free-flow time (1/100 min), bits 12-31 capacity
//   E2  bits 0-11 alternative time, bits 12-30 count, bit 31 two-way flag
//   E3  bits 0-11 distance (1/100 mile), bits 12-15 4-bit type field,
//       bits 16-23 screenline, bits 24-31 8-bit type field
//   E4  bits 0-11 check value, bits 24-31 area type
//   group word bits 0-15: congested time (1/100 min), signed 16-bit
#pragma once

#include <cstdint>

namespace norax::network_format {

inline constexpr int k_block_p_bytes = 880;
inline constexpr int k_block_h_bytes = 120;
inline constexpr int k_header_bytes = k_block_p_bytes + k_block_h_bytes;

inline constexpr int k_date_offset = 40;
inline constexpr int k_time_offset = 48;
inline constexpr int k_clock_field_chars = 8;
inline constexpr int k_text_offset = 104;
inline constexpr int k_text_chars = 80;
inline constexpr int k_group_text_offset = 344;  // + 8 (g - 1)
inline constexpr int k_group_text_chars = 8;
inline constexpr int k_node_range_offset = 884;
inline constexpr int k_group_values_offset = 924;  // + 2 (g - 1), g = 1..10
inline constexpr int k_header_group_values = 10;
inline constexpr int k_groups_offset = 944;
inline constexpr int k_values_offset = 946;
inline constexpr int k_style_flag_offset = 984;
inline constexpr int k_weighting_flag_offset = 986;
inline constexpr int k_packing_flag_offset = 996;

inline constexpr int k_max_groups = 48;
inline constexpr int k_max_values = 50;

inline constexpr int k_word_bytes = 4;
inline constexpr int k_entry_fixed_words = 5;  // E0..E4

inline constexpr std::uint32_t tag_word(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}
inline constexpr std::uint32_t k_tag_link = tag_word('L', 'I', 'N', 'K');
inline constexpr std::uint32_t k_tag_node = tag_word('N', 'O', 'D', 'E');
inline constexpr std::uint32_t k_tag_turn = tag_word('T', 'U', 'R', 'N');

inline constexpr int entry_words(int groups, int values) { return (values + 1) * groups + k_entry_fixed_words; }

}  // namespace norax::network_format
