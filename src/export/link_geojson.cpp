#include "export/link_geojson.h"

#include <algorithm>
#include <cstring>

#include "export/csv_outputs.h"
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
constexpr std::string_view k_feature_start = "{\"type\":\"Feature\",\"geometry\":";
constexpr std::string_view k_line_start = "{\"type\":\"LineString\",\"coordinates\":[";
constexpr std::string_view k_line_end = "]}";
constexpr std::string_view k_no_geometry = "null";
constexpr std::string_view k_properties_start = ",\"properties\":{";
constexpr std::string_view k_feature_end = "}}";
constexpr std::string_view k_null = "null";
constexpr std::string_view k_next_feature = ",\r\n";
// The longest geometry: two positions of two numbers each.
constexpr std::size_t k_geometry_room =
    k_line_start.size() + 2 * (4 + 2 * k_shortest_text_bytes) + 1 + k_line_end.size();

char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

std::string json_string(std::string_view text) {
  std::string out(json_string_room(text.size()), '\0');
  out.resize(static_cast<std::size_t>(put_json_string(out.data(), text) - out.data()));
  return out;
}

// The properties of a feature, formed in place in the file's buffer from the
// values visit_link_attributes hands over, each after its name's text,
// escaped once when the writer starts: the n-th value is the n-th attribute
// of link_attributes.
class LinkGeoJsonWriter::Properties final : public LinkValueSink {
 public:
  Properties(TextOutput& file, const std::vector<std::string>& names) : m_file(file), m_names(names) {}
  // Starts a feature's properties at `out`, room for k_feature_room.
  void start(char* out) {
    m_out = out;
    m_next = 0;
  }
  char* end() const { return m_out; }

  char* number_room() override {
    name(k_shortest_text_bytes);
    return m_out;
  }
  void number(const LinkAttribute&, char* end) override { m_out = end == m_out ? put(m_out, k_null) : end; }
  void text(const LinkAttribute&, std::string_view text) override {
    name(std::max(json_string_room(text.size()), k_null.size()));
    m_out = text.empty() ? put(m_out, k_null) : put_json_string(m_out, text);
  }

 private:
  // Writes the next attribute's name, leaving room for `value_bytes` and the
  // feature's end after it.
  void name(std::size_t value_bytes) {
    const std::string_view name = m_names[m_next++];
    ensure(name.size() + value_bytes + k_feature_end.size());
    m_out = put(m_out, name);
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
  static constexpr std::size_t k_block_room = std::size_t{1} << 16;

  TextOutput& m_file;
  const std::vector<std::string>& m_names;
  std::size_t m_next = 0;
  char* m_out = nullptr;
  char* m_limit = nullptr;

  friend class LinkGeoJsonWriter;
};

LinkGeoJsonWriter::LinkGeoJsonWriter(const std::filesystem::path& dir, const NodeCoordinates& nodes,
                                     const NodeMap& node_ids, const LinkNames& link_names)
    : m_nodes(nodes), m_node_ids(node_ids), m_link_names(link_names) {
  create_optional_output(m_file, dir, k_links_geojson_file_name);
  m_file.line(k_collection_start);
  // Each attribute's name once, as "name": with the comma before it.
  for (const LinkAttribute& attribute : link_attributes(!m_node_ids.empty()))
    m_names.push_back((m_names.empty() ? "" : ",") + json_string(attribute.name) + ":");
  m_properties = std::make_unique<Properties>(m_file, m_names);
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
}

LinkGeoJsonWriter::~LinkGeoJsonWriter() = default;

std::string_view LinkGeoJsonWriter::position(std::int32_t node) const {
  if (node < 0 || static_cast<std::size_t>(node) + 1 >= m_position_at.size()) return {};
  const std::size_t at = m_position_at[static_cast<std::size_t>(node)];
  return std::string_view(m_positions).substr(at, m_position_at[static_cast<std::size_t>(node) + 1] - at);
}

void LinkGeoJsonWriter::add(const EvaluatedLink& link) {
  // Geometry and the start of the properties; a feature after the first
  // ends the line before it.
  const std::string_view a = position(link.a_node);
  const std::string_view b = position(link.b_node);
  const std::size_t room = k_next_feature.size() + k_feature_start.size() + k_geometry_room +
                           k_properties_start.size() + k_feature_end.size();
  Properties& properties = *m_properties;
  properties.ensure(room);
  char* out = properties.m_out;
  if (m_features++ > 0) out = put(out, k_next_feature);
  out = put(out, k_feature_start);
  if (!a.empty() && !b.empty()) {
    out = put(out, k_line_start);
    out = put(out, a);
    *out++ = ',';
    out = put(out, b);
    out = put(out, k_line_end);
  } else {
    out = put(out, k_no_geometry);
  }
  out = put(out, k_properties_start);
  properties.start(out);
  visit_link_attributes(link, m_node_ids, m_link_names, properties);
  properties.m_out = put(properties.m_out, k_feature_end);  // room kept by every value
}

void LinkGeoJsonWriter::close() {
  m_properties->commit();
  if (m_features > 0) m_file.line("");
  m_file.line(k_collection_end);
  m_file.close();
}

}  // namespace norax
