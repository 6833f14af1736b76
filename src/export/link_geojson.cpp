#include "export/link_geojson.h"

#include "export/csv_outputs.h"
#include "export/output_files.h"

namespace norax {
namespace {

void append_position(std::string& out, const NodePoint& point) {
  out += '[';
  out += csv_number(point.x);
  out += ',';
  out += csv_number(point.y);
  out += ']';
}

// The properties of a feature: "name":value pairs, an undefined value null.
class FeatureProperties final : public LinkValueSink {
 public:
  explicit FeatureProperties(std::string& out) : m_out(out) {}
  char* number_room() override { return m_number; }
  void number(const LinkAttribute& attribute, char* end) override {
    name(attribute);
    if (end == m_number)
      m_out += "null";
    else
      m_out.append(m_number, end);
  }
  void text(const LinkAttribute& attribute, std::string_view text) override {
    name(attribute);
    m_out += text.empty() ? "null" : json_string(text);
  }

 private:
  void name(const LinkAttribute& attribute) {
    if (!m_first) m_out += ',';
    m_first = false;
    m_out += json_string(attribute.name);
    m_out += ':';
  }
  std::string& m_out;
  bool m_first = true;
  char m_number[k_shortest_text_bytes];
};

}  // namespace

std::string json_string(std::string_view text) {
  static const char k_hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += k_hex[u >> 4];
      out += k_hex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string link_feature(const EvaluatedLink& link, const NodeCoordinates& nodes, const NodeMap& node_ids,
                         const LinkNames& link_names) {
  std::string out = "{\"type\":\"Feature\",\"geometry\":";
  const NodePoint* a = nodes.find(link.a_node);
  const NodePoint* b = nodes.find(link.b_node);
  if (a != nullptr && b != nullptr) {
    out += "{\"type\":\"LineString\",\"coordinates\":[";
    append_position(out, *a);
    out += ',';
    append_position(out, *b);
    out += "]}";
  } else {
    out += "null";
  }
  out += ",\"properties\":{";
  FeatureProperties properties(out);
  visit_link_attributes(link, node_ids, link_names, properties);
  return out + "}}";
}

LinkGeoJsonWriter::LinkGeoJsonWriter(const std::filesystem::path& dir, const NodeCoordinates& nodes,
                                     const NodeMap& node_ids, const LinkNames& link_names)
    : m_nodes(nodes), m_node_ids(node_ids), m_link_names(link_names) {
  create_optional_output(m_file, dir, k_links_geojson_file_name);
  m_file.line("{\"type\":\"FeatureCollection\",\"features\":[");
}

void LinkGeoJsonWriter::add(const EvaluatedLink& link) {
  if (!m_pending.empty()) m_file.line(m_pending + ",");
  m_pending = link_feature(link, m_nodes, m_node_ids, m_link_names);
}

void LinkGeoJsonWriter::close() {
  if (!m_pending.empty()) m_file.line(m_pending);
  m_pending.clear();
  m_file.line("]}");
  m_file.close();
}

}  // namespace norax
