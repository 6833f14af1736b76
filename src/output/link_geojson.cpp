/*
 * Writes the evaluated links as a GeoJSON FeatureCollection, one line per link: a two-point
 * LineString between its nodes, with its attribute values as properties. Construct the writer,
 * call add for each link, then call close, which writes the held-back last feature and the closing
 * brackets.
 */
#include "output/link_geojson.h"

#include "output/csv_outputs.h"
#include "output/output_files.h"

namespace norax {
namespace {

void append_position(std::string& out, const NodePoint& point) {
  out += '[';
  out += csv_number(point.x);
  out += ',';
  out += csv_number(point.y);
  out += ']';
}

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

std::string link_feature(const EvaluatedLink& link, const NodeCoordinates& nodes, double hour_percent,
                         const NodeMap& node_ids) {
  std::string out = "{\"type\":\"Feature\",\"geometry\":";
  const NodePoint* a = nodes.find(link.a_node);
  const NodePoint* b = nodes.find(link.b_node);
  // If either end node has no coordinates, the feature still carries its properties, with a null
  // geometry.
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
  const std::vector<LinkAttribute> attributes = link_attributes(!node_ids.empty());
  const std::vector<std::string> values = link_attribute_values(link, hour_percent, node_ids);
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    if (i > 0) out += ',';
    out += json_string(attributes[i].name);
    out += ':';
    // Names and values are paired by index; an empty value becomes null, number attributes are
    // written bare, and the others as JSON strings.
    if (values[i].empty())
      out += "null";
    else
      out += attributes[i].number ? values[i] : json_string(values[i]);
  }
  return out + "}}";
}

LinkGeoJsonWriter::LinkGeoJsonWriter(const std::filesystem::path& dir, const NodeCoordinates& nodes,
                                     double hour_percent, const NodeMap& node_ids)
    : m_nodes(nodes), m_hour_percent(hour_percent), m_node_ids(node_ids) {
  create_optional_output(m_file, dir, k_links_geojson_file_name);
  m_file.line("{\"type\":\"FeatureCollection\",\"features\":[");
}

void LinkGeoJsonWriter::add(const EvaluatedLink& link) {
  // Holding each feature back one call puts a comma after every feature but the last, so the array
  // stays valid JSON.
  if (!m_pending.empty()) m_file.line(m_pending + ",");
  m_pending = link_feature(link, m_nodes, m_hour_percent, m_node_ids);
}

void LinkGeoJsonWriter::close() {
  if (!m_pending.empty()) m_file.line(m_pending);
  m_pending.clear();
  m_file.line("]}");
  m_file.close();
}

}  // namespace norax
