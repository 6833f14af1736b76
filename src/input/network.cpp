#include "input/network.h"

#include "run/control_file.h"

namespace norax {

namespace nf = network_format;

std::string NetworkName::file_name() const {
  std::string name = padded;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

NetworkName network_file_name(const std::filesystem::path& dir) {
  std::string padded = k_network_base_name;
  padded.resize(32, ' ');
  padded = apply_control_extension(dir, padded);
  NetworkName name;
  name.padded = padded;
  std::size_t stop = padded.find('.');
  name.year_alt = stop == std::string::npos ? std::string(3, ' ') : padded.substr(stop + 1, 3);
  name.year_alt.resize(3, ' ');
  return name;
}

NetworkHeader decode_network_header(const std::vector<std::uint8_t>& data, const RecordFile& file) {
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
  if (header.groups < 1 || header.groups > nf::k_max_groups || header.values < 1 || header.values > nf::k_max_values)
    file.fail("header gives " + std::to_string(header.groups) + " groups (G) and " + std::to_string(header.values) +
              " value columns (V); G must lie in 1..48 and V in 1..50");
  return header;
}

NetworkHeader read_network_header(RecordFile& file) {
  std::vector<std::uint8_t> data;
  if (!file.next(data)) file.fail("the file is empty; a header record was expected");
  return decode_network_header(data, file);
}

}  // namespace norax
