#include "export/link_geojson.h"

#include <algorithm>
#include <cstring>

#include "export/csv_outputs.h"
#include "export/link_values.h"
#include "export/output_files.h"
#include "input/network_format.h"

namespace norax {
namespace {

constexpr char k_hex[] = "0123456789abcdef";

// The most bytes json_string forms of `bytes` bytes of text: a control
// character takes six, the quotes two.
constexpr std::size_t json_string_room(std::size_t bytes) { return 6 * bytes + 2; }

// Writes the JSON string literal of `text` at `out` (room for
// json_string_room(text.size())) and returns its end.
char* put_json_string(char* out, std::string_view text) {
  *out++ = '"';
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      *out++ = '\\';
      *out++ = c;
    } else if (u < 0x20) {
      std::memcpy(out, "\\u00", 4);
      out[4] = k_hex[u >> 4];
      out[5] = k_hex[u & 15];
      out += 6;
    } else {
      *out++ = c;
    }
  }
  *out++ = '"';
  return out;
}

constexpr std::string_view k_collection_start = "{\"type\":\"FeatureCollection\",\"features\":[";
constexpr std::string_view k_collection_end = "]}";
// The constant runs of a feature's text: up to the first position, between
// the two and after the second up to the first property's name, or the same
// without a geometry, and the end.
constexpr std::string_view k_line_feature_start =
    "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
constexpr std::string_view k_between_positions = ",";
constexpr std::string_view k_line_feature_properties = "]},\"properties\":{";
constexpr std::string_view k_null_feature_start = "{\"type\":\"Feature\",\"geometry\":null,\"properties\":{";
constexpr std::string_view k_feature_end = "}}";
constexpr std::string_view k_null = "null";
constexpr std::string_view k_next_feature = ",\r\n";

// Short texts (property names, most positions) are copied as a fixed run of
// k_short_bytes, read from storage padded for it and written where the room
// kept has it, and then the end moved to the text's own end: one copy of a
// size known here in place of a call to copy a size known only when it runs.
constexpr std::size_t k_short_bytes = 32;

// A property's name as `,"name":` (the first without the comma), padded.
struct NameText {
  char bytes[k_short_bytes] = {};
  std::size_t size = 0;
};
constexpr bool plain_name(std::string_view name) {
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return name.size() + 4 <= k_short_bytes;
}
static_assert([] {
  for (const LinkAttribute& attribute : k_all_link_attributes)
    if (!plain_name(attribute.name)) return false;
  return true;
}(), "a property name is quoted as it stands and fits a short run");

// A text value of up to k_short_text bytes takes its room from the feature's;
// a longer one asks for its own.
constexpr std::size_t k_short_text = 32;
// The most bytes a feature takes, texts longer than k_short_text aside: its
// constant runs, two positions of two numbers each, and for each property
// its name and the longer of a number's text and a short text's, plus the
// slack of a short run's copy.
constexpr std::size_t k_position_room = 3 + 2 * k_shortest_text_bytes;
constexpr std::size_t k_feature_room =
    k_next_feature.size() + k_line_feature_start.size() + 2 * k_position_room + k_between_positions.size() +
    k_line_feature_properties.size() +
    k_link_attribute_count * (k_short_bytes + std::max(k_shortest_text_bytes, json_string_room(k_short_text))) +
    k_feature_end.size() + k_short_bytes;
// The file is asked for room this many bytes at a time.
constexpr std::size_t k_block_room = std::size_t{1} << 18;
static_assert(k_block_room >= 4 * k_feature_room);

char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// Writes a text whose storage can be read k_short_bytes from its start, at
// `out`, which has room for k_short_bytes more than its size.
char* put_padded(char* out, std::string_view text) {
  if (text.size() <= k_short_bytes) [[likely]]
    std::memcpy(out, text.data(), k_short_bytes);
  else
    std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

std::string json_string(std::string_view text) {
  std::string out(json_string_room(text.size()), '\0');
  out.resize(static_cast<std::size_t>(put_json_string(out.data(), text) - out.data()));
  return out;
}

// The sink of for_each_link_value: a feature's properties formed in place in
// the file's buffer, each value after its name's text. The room kept holds a
// whole feature (k_feature_room) when one starts; a long text asks for more.
class LinkGeoJsonWriter::Properties final {
 public:
  Properties(TextOutput& file, bool with_ids) : m_file(file) {
    for (const LinkAttribute& attribute : link_attributes(with_ids)) {
      const std::string text = (m_names.empty() ? "" : ",") + json_string(attribute.name) + ":";
      NameText& name = m_names.emplace_back();
      std::memcpy(name.bytes, text.data(), text.size());
      name.size = text.size();
    }
  }
  // Starts a feature's properties at `out`.
  void start(char* out) {
    m_out = out;
    m_name = m_names.data();
  }

  char* number_room() {
    m_out = name(m_out);
    return m_out;
  }
  void number(const LinkAttribute&, char* end) { m_out = end == m_out ? put(m_out, k_null) : end; }
  void text(const LinkAttribute&, std::string_view text) {
    if (text.size() > k_short_text) [[unlikely]]
      ensure(json_string_room(text.size()) + k_feature_room);
    m_out = name(m_out);
    m_out = text.empty() ? put(m_out, k_null) : put_json_string(m_out, text);
  }

  // Room for `bytes` at m_out, asked of the file a block at a time.
  void ensure(std::size_t bytes) {
    if (static_cast<std::size_t>(m_limit - m_out) >= bytes) [[likely]]
      return;
    if (m_out != nullptr) m_file.commit(m_out);
    const std::size_t room = std::max(bytes, k_block_room);
    m_out = m_file.room(room);
    m_limit = m_out + room;
  }
  // Hands the bytes formed so far to the file.
  void commit() {
    if (m_out != nullptr) m_file.commit(m_out);
    m_out = m_limit = nullptr;
  }

  char* m_out = nullptr;

 private:
  // Writes the next property's name; the values come in the order of the names.
  char* name(char* out) {
    const NameText& name = *m_name++;
    std::memcpy(out, name.bytes, k_short_bytes);
    return out + name.size;
  }

  TextOutput& m_file;
  std::vector<NameText> m_names;  // by link_attributes, the run's properties
  const NameText* m_name = nullptr;
  char* m_limit = nullptr;
};

LinkGeoJsonWriter::LinkGeoJsonWriter(const std::filesystem::path& dir, const NodeCoordinates& nodes,
                                     const NodeMap& node_ids, const LinkNames& link_names)
    : m_nodes(nodes), m_node_ids(node_ids), m_link_names(link_names) {
  create_optional_output(m_file, dir, k_links_geojson_file_name);
  m_file.line(k_collection_start);
  m_properties = std::make_unique<Properties>(m_file, !m_node_ids.empty());
  // Each node's position once, as [x,y], by node number.
  m_position_at.assign(static_cast<std::size_t>(network_format::k_max_node_number) + 2, 0);
  char number[k_shortest_text_bytes];
  for (std::size_t node = 0; node + 1 < m_position_at.size(); ++node) {
    m_position_at[node] = static_cast<std::uint32_t>(m_positions.size());
    if (const NodePoint* point = m_nodes.find(static_cast<std::int32_t>(node))) {
      m_positions += '[';
      m_positions.append(number, shortest_text(number, point->x));
      m_positions += ',';
      m_positions.append(number, shortest_text(number, point->y));
      m_positions += ']';
    }
  }
  m_position_at.back() = static_cast<std::uint32_t>(m_positions.size());
  // Padding, so that a short run can be read from the last position's start.
  m_positions.append(k_short_bytes, '\0');
}

LinkGeoJsonWriter::~LinkGeoJsonWriter() = default;

std::string_view LinkGeoJsonWriter::position(std::int32_t node) const {
  if (node < 0 || static_cast<std::size_t>(node) + 1 >= m_position_at.size()) return {};
  const std::size_t at = m_position_at[static_cast<std::size_t>(node)];
  return std::string_view(m_positions).substr(at, m_position_at[static_cast<std::size_t>(node) + 1] - at);
}

void LinkGeoJsonWriter::add(const EvaluatedLink& link) {
  Properties& properties = *m_properties;
  properties.ensure(k_feature_room);
  char* out = properties.m_out;
  // A feature after the first ends the line before it.
  if (m_features++ > 0) [[likely]]
    out = put(out, k_next_feature);
  const std::string_view a = position(link.a_node);
  const std::string_view b = position(link.b_node);
  if (!a.empty() && !b.empty()) [[likely]] {
    out = put(out, k_line_feature_start);
    out = put_padded(out, a);
    out = put(out, k_between_positions);
    out = put_padded(out, b);
    out = put(out, k_line_feature_properties);
  } else {
    out = put(out, k_null_feature_start);
  }
  properties.start(out);
  for_each_link_value(link, m_node_ids, m_link_names, properties);
  properties.m_out = put(properties.m_out, k_feature_end);  // room kept by every value
}

void LinkGeoJsonWriter::close() {
  m_properties->commit();
  if (m_features > 0) m_file.line("");
  m_file.line(k_collection_end);
  m_file.close();
}

}  // namespace norax
