#include "network_writer.h"

#include <fstream>
#include <stdexcept>

namespace norax::tools {

namespace nf = network_format;

namespace {

void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}
void put_i16(std::vector<std::uint8_t>& out, std::size_t at, std::int16_t value) {
  auto u = static_cast<std::uint16_t>(value);
  out[at] = static_cast<std::uint8_t>(u & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(u >> 8);
}
void put_text(std::vector<std::uint8_t>& out, std::size_t at, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out[at + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
}
void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::string fits(const char* name, std::uint32_t value, int bits) {
  if (bits < 32 && value >= (1u << bits))
    return std::string(name) + " " + std::to_string(value) + " does not fit in " + std::to_string(bits) + " bits";
  return "";
}

}  // namespace

std::vector<std::uint8_t> encode_header(const HeaderSpec& header) {
  std::vector<std::uint8_t> out(nf::k_header_bytes, 0);
  put_text(out, nf::k_date_offset, header.date, nf::k_clock_field_chars);
  put_text(out, nf::k_time_offset, header.time, nf::k_clock_field_chars);
  put_text(out, nf::k_text_offset, header.text, nf::k_text_chars);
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
  bool wide = (header.packing_flag & 1) != 0;
  const int node_bits = (wide ? nf::k_wide_a_node : nf::k_narrow_a_node).bits;
  for (const std::string& problem :
       {fits("A node", link.a_node, node_bits), fits("B node", link.b_node, node_bits),
        fits("free-flow time", link.ff_time, nf::k_ff_time.bits), fits("capacity", link.capacity, nf::k_capacity.bits),
        fits("alternative time", link.alt_time, nf::k_alt_time.bits), fits("count", link.count, nf::k_count.bits),
        fits("distance", link.distance, nf::k_distance.bits), fits("4-bit type field", link.type4, nf::k_type4.bits),
        fits("screenline", link.screenline, nf::k_screenline.bits), fits("8-bit type field", link.type8, nf::k_type8.bits),
        fits("check value", link.check, nf::k_check.bits), fits("area type", link.area_type, nf::k_area_type.bits)})
    if (!problem.empty()) return problem;
  return "";
}

std::vector<std::uint32_t> encode_link(const LinkSpec& link, const HeaderSpec& header) {
  bool wide = (header.packing_flag & 1) != 0;
  std::vector<std::uint32_t> words;
  std::uint32_t e0 = wide ? (nf::k_wide_a_node.put(link.a_node) | nf::k_wide_b_node.put(link.b_node))
                          : (nf::k_narrow_a_node.put(link.a_node) | nf::k_narrow_b_node.put(link.b_node) |
                             nf::k_narrow_node_spare.put(link.node_spare));
  words.push_back(e0);
  words.push_back(nf::k_ff_time.put(link.ff_time) | nf::k_capacity.put(link.capacity));
  words.push_back(nf::k_alt_time.put(link.alt_time) | nf::k_count.put(link.count) | nf::k_two_way.put(link.two_way ? 1u : 0u));
  words.push_back(nf::k_distance.put(link.distance) | nf::k_type4.put(link.type4) | nf::k_screenline.put(link.screenline) |
                  nf::k_type8.put(link.type8));
  words.push_back(nf::k_check.put(link.check) | nf::k_e4_middle.put(link.e4_middle) | nf::k_area_type.put(link.area_type));
  std::size_t value_index = 0;
  for (int g = 0; g < header.groups; ++g) {
    std::int16_t congested = static_cast<std::size_t>(g) < link.congested_times.size()
                                 ? link.congested_times[static_cast<std::size_t>(g)] : 0;
    words.push_back(static_cast<std::uint16_t>(congested));
    for (int v = 0; v < header.values; ++v, ++value_index)
      words.push_back(static_cast<std::uint32_t>(value_index < link.volumes.size() ? link.volumes[value_index] : 0));
  }
  return words;
}

void append_framed(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& data, std::uint32_t trailing) {
  append_u32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  append_u32(out, trailing);
}

std::vector<std::uint8_t> encode_aux_record(std::uint32_t a_node, std::uint32_t b_node, std::uint32_t construction_code,
                                            std::uint32_t group_value, std::uint32_t other_bits) {
  std::vector<std::uint8_t> out(10, 0);
  put_i16(out, 0, static_cast<std::int16_t>(static_cast<std::uint16_t>(a_node)));
  put_i16(out, 2, static_cast<std::int16_t>(static_cast<std::uint16_t>(b_node)));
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

NetworkFileBuilder& NetworkFileBuilder::data_record(std::int32_t word_count, const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> data;
  append_u32(data, static_cast<std::uint32_t>(word_count));
  for (std::uint32_t w : words) append_u32(data, w);
  return raw_record(data);
}

NetworkFileBuilder& NetworkFileBuilder::tagged(std::uint32_t tag, const std::vector<std::uint32_t>& words) {
  std::vector<std::uint32_t> all{tag};
  all.insert(all.end(), words.begin(), words.end());
  return data_record(static_cast<std::int32_t>(all.size()), all);
}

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

NetworkFileBuilder& NetworkFileBuilder::set_trailing_length(int record_number, std::uint32_t length) {
  m_records.at(static_cast<std::size_t>(record_number - 1)).trailing_length = length;
  return *this;
}

NetworkFileBuilder& NetworkFileBuilder::cut_to(std::size_t bytes) {
  m_cut = bytes;
  return *this;
}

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
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace norax::tools
