/*
 * Builds loaded-network and auxiliary files as byte vectors. encode_header fills the fixed-size
 * header record, and encode_link packs one link's fields into 32-bit words. NetworkFileBuilder
 * keeps a list of records, each a payload with the length to write after it. bytes() frames every
 * record as a little-endian 32-bit length, the payload, then that trailing length, and may cut the
 * result short; write() puts those bytes in a file. The constructor makes the header record, so it
 * is always record 1; a wrong trailing length and the cut let a caller write files whose framing
 * is broken on purpose.
 */
#include "network_writer.h"

#include <fstream>
#include <stdexcept>

namespace norax::tools {

namespace nf = network_format;

namespace {

// Writes little-endian at a fixed offset into a buffer already sized for it; `out` must hold at
// least at + 4 bytes, since operator[] neither grows nor checks.
void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}
// Stores the two's-complement pattern low byte first, e.g. -2 becomes 0xFFFE and is written as FE
// then FF.
void put_i16(std::vector<std::uint8_t>& out, std::size_t at, std::int16_t value) {
  auto u = static_cast<std::uint16_t>(value);
  out[at] = static_cast<std::uint8_t>(u & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(u >> 8);
}
// Writes exactly `width` bytes: a longer text is cut and a shorter one is padded with spaces, e.g.
// "AB" in width 4 gives 'A' 'B' ' ' ' '.
void put_text(std::vector<std::uint8_t>& out, std::size_t at, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out[at + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
}
// Unlike put_u32 this grows the vector, for building payloads whose size is not known beforehand.
void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An empty text means the value fits. For bits 4 the limit is 1u << 4 = 16, so 15 fits and 16
// fails. At 32 bits every uint32 fits, and the shift is not evaluated.
std::string fits(const char* name, std::uint32_t value, int bits) {
  if (bits < 32 && value >= (1u << bits))
    return std::string(name) + " " + std::to_string(value) + " does not fit in " + std::to_string(bits) + " bits";
  return "";
}

}  // namespace

std::vector<std::uint8_t> encode_header(const HeaderSpec& header) {
  // Zero-filled first, so any byte no field covers stays zero.
  std::vector<std::uint8_t> out(nf::k_header_bytes, 0);
  put_text(out, nf::k_date_offset, header.date, nf::k_clock_field_chars);
  put_text(out, nf::k_time_offset, header.time, nf::k_clock_field_chars);
  put_text(out, nf::k_text_offset, header.text, nf::k_text_chars);
  // Group texts sit side by side: group g starts at k_group_text_offset + k_group_text_chars * g.
  for (int g = 0; g < nf::k_max_groups; ++g)
    put_text(out, static_cast<std::size_t>(nf::k_group_text_offset + nf::k_group_text_chars * g),
             header.group_value_texts[static_cast<std::size_t>(g)], nf::k_group_text_chars);
  put_u32(out, nf::k_node_range_offset, static_cast<std::uint32_t>(header.node_range));
  for (int g = 0; g < nf::k_header_group_values; ++g)
    put_i16(out, static_cast<std::size_t>(nf::k_group_values_offset + 2 * g), header.group_values[static_cast<std::size_t>(g)]);
  put_i16(out, nf::k_groups_offset, header.groups);
  put_i16(out, nf::k_values_offset, header.values);
  put_i16(out, nf::k_style_flag_offset, header.style_flag);
  put_i16(out, nf::k_weighting_flag_offset, header.weighting_flag);
  put_i16(out, nf::k_packing_flag_offset, header.packing_flag);
  return out;
}

std::string check_link(const LinkSpec& link, const HeaderSpec& header) {
  // Bit 0 of the packing flag picks 16-bit node fields; otherwise nodes get 14 bits, so 16384 is
  // the first node that fails.
  bool wide = (header.packing_flag & 1) != 0;
  int node_bits = wide ? 16 : 14;
  // Fields are tested in this fixed order, and the first that does not fit is the one reported.
  for (const std::string& problem :
       {fits("A node", link.a_node, node_bits), fits("B node", link.b_node, node_bits),
        fits("free-flow time", link.ff_time, 12), fits("capacity", link.capacity, 20),
        fits("alternative time", link.alt_time, 12), fits("count", link.count, 19),
        fits("distance", link.distance, 12), fits("4-bit type field", link.type4, 4),
        fits("screenline", link.screenline, 8), fits("8-bit type field", link.type8, 8),
        fits("check value", link.check, 12), fits("area type", link.area_type, 8)})
    if (!problem.empty()) return problem;
  return "";
}

std::vector<std::uint32_t> encode_link(const LinkSpec& link, const HeaderSpec& header) {
  bool wide = (header.packing_flag & 1) != 0;
  std::vector<std::uint32_t> words;
  // Wide: A in bits 0-15, B in bits 16-31. Narrow: A in bits 0-13, B in bits 14-27, node_spare in
  // bits 28-31. For example, narrow A=3, B=5 gives 3 | 5 << 14 = 81923.
  std::uint32_t e0 = wide ? ((link.a_node & 0xFFFFu) | (link.b_node & 0xFFFFu) << 16)
                          : ((link.a_node & 0x3FFFu) | (link.b_node & 0x3FFFu) << 14 | (link.node_spare & 0xFu) << 28);
  words.push_back(e0);
  words.push_back((link.ff_time & 0xFFFu) | (link.capacity & 0xFFFFFu) << 12);
  // The count takes bits 12-30 and the two-way flag bit 31.
  words.push_back((link.alt_time & 0xFFFu) | (link.count & 0x7FFFFu) << 12 | (link.two_way ? 1u : 0u) << 31);
  words.push_back((link.distance & 0xFFFu) | (link.type4 & 0xFu) << 12 | (link.screenline & 0xFFu) << 16 |
                  (link.type8 & 0xFFu) << 24);
  words.push_back((link.check & 0xFFFu) | (link.e4_middle & 0xFFFu) << 12 | (link.area_type & 0xFFu) << 24);
  // value_index runs across groups, so group g's volumes start at g * values in link.volumes.
  std::size_t value_index = 0;
  // Each group adds one word holding the congested time's 16-bit pattern (-1 becomes 0x0000FFFF),
  // then `values` volume words. Missing entries are written as 0, and extra entries are ignored.
  for (int g = 0; g < header.groups; ++g) {
    std::int16_t congested = static_cast<std::size_t>(g) < link.congested_times.size()
                                 ? link.congested_times[static_cast<std::size_t>(g)] : 0;
    words.push_back(static_cast<std::uint16_t>(congested));
    for (int v = 0; v < header.values; ++v, ++value_index)
      words.push_back(static_cast<std::uint32_t>(value_index < link.volumes.size() ? link.volumes[value_index] : 0));
  }
  return words;
}

// In a well-formed frame the trailing word equals the leading length.
void append_framed(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& data, std::uint32_t trailing) {
  append_u32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  append_u32(out, trailing);
}

std::vector<std::uint8_t> encode_aux_record(std::uint32_t a_node, std::uint32_t b_node, std::uint32_t construction_code,
                                            std::uint32_t group_value, std::uint32_t other_bits) {
  // Ten bytes: A at 0, B at 2, bytes 4-5 left zero, the auxiliary word at 6.
  std::vector<std::uint8_t> out(10, 0);
  put_i16(out, 0, static_cast<std::int16_t>(static_cast<std::uint16_t>(a_node)));
  put_i16(out, 2, static_cast<std::int16_t>(static_cast<std::uint16_t>(b_node)));
  // other_bits is masked to bits 0-7 and 16-23, so it cannot overwrite the construction code or
  // the group value.
  std::uint32_t word = (construction_code & 0xFFu) << 24 | (group_value & 0xFFu) << 8 | (other_bits & 0x00FF00FFu);
  put_u32(out, 6, word);
  return out;
}

std::vector<std::uint8_t> aux_file_bytes(const std::vector<std::vector<std::uint8_t>>& records) {
  std::vector<std::uint8_t> out;
  for (const auto& record : records) append_framed(out, record, static_cast<std::uint32_t>(record.size()));
  return out;
}

NetworkFileBuilder::NetworkFileBuilder(HeaderSpec header) : m_header(std::move(header)) {
  std::vector<std::uint8_t> data = encode_header(m_header);
  m_records.push_back({data, static_cast<std::uint32_t>(data.size())});
}

// The word count is written as given and is not checked against words.size(), so a record can
// claim a count it does not hold.
NetworkFileBuilder& NetworkFileBuilder::data_record(std::int32_t word_count, const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> data;
  append_u32(data, static_cast<std::uint32_t>(word_count));
  for (std::uint32_t w : words) append_u32(data, w);
  return raw_record(data);
}

// The tag is counted as a word: a tag and three words make a count of 4.
NetworkFileBuilder& NetworkFileBuilder::tagged(std::uint32_t tag, const std::vector<std::uint32_t>& words) {
  std::vector<std::uint32_t> all{tag};
  all.insert(all.end(), words.begin(), words.end());
  return data_record(static_cast<std::int32_t>(all.size()), all);
}

// Every entry goes into one record and is encoded with the builder's header, so the packing and
// the groups and values match the header record.
NetworkFileBuilder& NetworkFileBuilder::links(const std::vector<LinkSpec>& entries) {
  std::vector<std::uint32_t> words;
  for (const LinkSpec& entry : entries) {
    std::vector<std::uint32_t> encoded = encode_link(entry, m_header);
    words.insert(words.end(), encoded.begin(), encoded.end());
  }
  return tagged(nf::k_tag_link, words);
}

NetworkFileBuilder& NetworkFileBuilder::raw_record(const std::vector<std::uint8_t>& data) {
  m_records.push_back({data, static_cast<std::uint32_t>(data.size())});
  return *this;
}

// record_number is 1-based, and the header is record 1; a number outside the records makes at()
// throw std::out_of_range.
NetworkFileBuilder& NetworkFileBuilder::set_trailing_length(int record_number, std::uint32_t length) {
  m_records.at(static_cast<std::size_t>(record_number - 1)).trailing_length = length;
  return *this;
}

NetworkFileBuilder& NetworkFileBuilder::cut_to(std::size_t bytes) {
  m_cut = bytes;
  return *this;
}

// m_cut starts at SIZE_MAX, so nothing is cut unless cut_to asked for fewer bytes than the framed
// file holds.
std::vector<std::uint8_t> NetworkFileBuilder::bytes() const {
  std::vector<std::uint8_t> out;
  for (const Record& record : m_records) append_framed(out, record.data, record.trailing_length);
  if (m_cut < out.size()) out.resize(m_cut);
  return out;
}

void NetworkFileBuilder::write(const std::filesystem::path& path) const {
  std::vector<std::uint8_t> data = bytes();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // One test after the write also catches a stream that failed to open, because the write leaves a
  // failed stream failed.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace norax::tools
