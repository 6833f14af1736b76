// Layout of the loaded-network file, shared by its reader and by the writer and
// dump of norax-net (the writer serves the tests too).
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

// A field of a link entry: `bits` bits of word E`word` from bit `shift` up.
// The group words are word 0 of their own.
struct EntryField {
  int word;
  int shift;
  int bits;
  constexpr std::uint32_t mask() const { return bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }
  // The field's value in `word`.
  constexpr std::uint32_t get(std::uint32_t word_value) const { return (word_value >> shift) & mask(); }
  // `value`, cut to the field's width, in the field's place.
  constexpr std::uint32_t put(std::uint32_t value) const { return (value & mask()) << shift; }
};

inline constexpr EntryField k_wide_a_node{0, 0, 16};
inline constexpr EntryField k_wide_b_node{0, 16, 16};
inline constexpr EntryField k_narrow_a_node{0, 0, 14};
inline constexpr EntryField k_narrow_b_node{0, 14, 14};
inline constexpr EntryField k_narrow_node_spare{0, 28, 4};  // not read
inline constexpr EntryField k_ff_time{1, 0, 12};
// The largest node number a network holds: that of the wide packing's field.
// Files that describe the nodes of a network (NXNODES.CSV, NXNODEMAP.CSV)
// name none beyond it, so they hold at most one entry per node of a network.
inline constexpr std::int32_t k_max_node_number = static_cast<std::int32_t>(k_wide_a_node.mask());
inline constexpr EntryField k_capacity{1, 12, 20};
inline constexpr EntryField k_alt_time{2, 0, 12};
inline constexpr EntryField k_count{2, 12, 19};
inline constexpr EntryField k_two_way{2, 31, 1};
inline constexpr EntryField k_distance{3, 0, 12};
inline constexpr EntryField k_type4{3, 12, 4};
inline constexpr EntryField k_screenline{3, 16, 8};
inline constexpr EntryField k_type8{3, 24, 8};
inline constexpr EntryField k_check{4, 0, 12};
inline constexpr EntryField k_e4_middle{4, 12, 12};  // not read
inline constexpr EntryField k_area_type{4, 24, 8};
inline constexpr EntryField k_congested_time{0, 0, 16};  // of a group word

}  // namespace norax::network_format
