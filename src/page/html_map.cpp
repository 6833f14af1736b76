#include "page/html_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>

#include "eval/link_figures.h"
#include "export/csv_outputs.h"
#include "page/html_parts.h"
#include "page/html_text.h"

namespace norax {
namespace {

constexpr double k_margin = 12.0;
constexpr double k_max_height = 720.0;
constexpr double k_min_height = 160.0;
constexpr double k_fine_step = 0.1;
constexpr double k_merge_below_node_area = 36.0;  // square map units per node
constexpr double k_merged_cells = 150000.0;
constexpr std::size_t k_featured_records = 2000;
constexpr std::size_t k_missing_nodes_listed = 10;
constexpr int k_width_steps = 4;
constexpr std::string_view k_grey = "#b4b4b4";
constexpr std::string_view k_screenline_mark = "#1b1b1b";
constexpr std::string_view k_construction_mark = "#7b3294";

// A map coordinate with one decimal, no trailing ".0".
void append_tenths(std::string& out, long tenths) {
  if (tenths < 0) {
    out += '-';
    tenths = -tenths;
  }
  out += std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    out += '.';
    out += static_cast<char>('0' + tenths % 10);
  }
}

long tenths_of(double value) { return std::lround(value * 10.0); }

std::string tenths_text(double value) {
  std::string out;
  append_tenths(out, tenths_of(value));
  return out;
}

// A line from (x1, y1) to (x2, y2) as path data: the start, then the move.
void append_line(std::string& d, const std::array<double, 4>& line) {
  const long x1 = tenths_of(line[0]), y1 = tenths_of(line[1]);
  d += 'M';
  append_tenths(d, x1);
  d += ' ';
  append_tenths(d, y1);
  d += 'l';
  append_tenths(d, tenths_of(line[2]) - x1);
  d += ' ';
  append_tenths(d, tenths_of(line[3]) - y1);
}

std::uint64_t key_of(long ax, long ay, long bx, long by) {
  return static_cast<std::uint64_t>(ax) << 48 | static_cast<std::uint64_t>(ay) << 32 |
         static_cast<std::uint64_t>(bx) << 16 | static_cast<std::uint64_t>(by);
}

// The width of a line, from its volume step; -1 for a grey line.
double stroke_width(int width_step, double factor) {
  constexpr double k_widths[k_width_steps] = {1.3, 2.3, 3.5, 5.0};
  return (width_step < 0 ? 0.8 : k_widths[width_step]) * factor;
}

// A line moved sideways by `shift` map units to the right of its direction
// (the page's y axis points down).
std::array<double, 4> shifted(std::array<double, 4> line, double shift) {
  const double dx = line[2] - line[0], dy = line[3] - line[1];
  const double length = std::hypot(dx, dy);
  if (length == 0.0 || shift == 0.0) return line;
  const double nx = -dy / length * shift, ny = dx / length * shift;
  return {line[0] + nx, line[1] + ny, line[2] + nx, line[3] + ny};
}

std::string swatch(std::string_view colour, std::string_view label) {
  return "<span><i style=\"background:" + std::string(colour) + "\"></i>" + escape(label) + "</span>";
}

std::string mark_swatch(std::string_view colour, std::string_view label) {
  return "<span><i style=\"height:0;border-top:2px dashed " + std::string(colour) + "\"></i>" + escape(label) + "</span>";
}

}  // namespace

const std::string_view k_map_style =
    "svg.map{width:100%;max-width:1000px;height:auto;display:block;background:#fff;touch-action:none}"
    "svg.map path{vector-effect:non-scaling-stroke;stroke-linecap:round;fill:none}"
    ".legend{font-size:12px;display:flex;flex-wrap:wrap;gap:4px 16px;margin:6px 0}"
    ".legend i{display:inline-block;width:22px;height:8px;margin-right:5px;vertical-align:middle}"
    ".mapinfo{font-size:12px;min-height:1.2em;margin:4px 0}"
    "@media print{svg.map{max-width:100%}}";

const std::string_view k_map_script =
    "(function(){document.querySelectorAll('svg.map').forEach(function(s){"
    "var o=s.getAttribute('viewBox').split(' ').map(Number),v=o.slice(),drag=null,moved=false;"
    "var info=s.parentNode.querySelector('.mapinfo');"
    "function set(){s.setAttribute('viewBox',v.join(' '))}"
    "function at(e){var r=s.getBoundingClientRect();return[v[0]+(e.clientX-r.left)/r.width*v[2],"
    "v[1]+(e.clientY-r.top)/r.height*v[3]]}"
    "s.addEventListener('wheel',function(e){e.preventDefault();var p=at(e),k=e.deltaY<0?0.8:1.25;"
    "k=Math.min(k,o[2]/v[2]);v=[p[0]-(p[0]-v[0])*k,p[1]-(p[1]-v[1])*k,v[2]*k,v[3]*k];set()},{passive:false});"
    "s.addEventListener('pointerdown',function(e){drag=[e.clientX,e.clientY,v[0],v[1]];moved=false});"
    "window.addEventListener('pointerup',function(){drag=null});"
    "s.addEventListener('pointermove',function(e){if(!drag)return;var r=s.getBoundingClientRect();"
    "if(Math.abs(e.clientX-drag[0])+Math.abs(e.clientY-drag[1])>3)moved=true;"
    "v[0]=drag[2]-(e.clientX-drag[0])/r.width*v[2];v[1]=drag[3]-(e.clientY-drag[1])/r.height*v[3];set()});"
    "s.addEventListener('dblclick',function(){v=o.slice();set()});"
    "s.addEventListener('click',function(e){if(moved)return;var t=e.target.closest('[data-f]');"
    "if(t&&info)info.textContent=t.querySelector('title').textContent})"
    "})})();";

LinkMap::LinkMap(const NodeCoordinates& nodes, bool analysis, double speed_limit_mph)
    : m_nodes(nodes),
      m_analysis(analysis),
      m_speed_limit(speed_limit_mph),
      m_projection(nodes, k_width - 2.0 * k_margin, k_max_height - 2.0 * k_margin) {
  const double drawn_width = m_projection.width(), drawn_height = m_projection.height();
  m_height = std::max(k_min_height, std::round(drawn_height + 2.0 * k_margin));
  m_left = (k_width - drawn_width) / 2.0;
  m_top = (m_height - drawn_height) / 2.0;
  const double area = std::max(drawn_width, 1.0) * std::max(drawn_height, 1.0);
  if (area / static_cast<double>(nodes.size()) < k_merge_below_node_area) {
    m_merged = true;
    m_step = std::max(k_fine_step, std::sqrt(k_width * m_height / k_merged_cells));
  }
}

std::pair<double, double> LinkMap::project(double x, double y) const {
  return {m_left + m_projection.x(x), m_top + m_projection.y(y)};
}

int LinkMap::colour_of(const EvaluatedLink& link) const {
  // Records without a capacity are drawn grey, though the mileage table counts
  // them at level A.
  if (m_analysis) return link.has_capacity() && !los_letter(link.los_class).empty() ? link.los_class : 0;
  if (!link.counted()) return 0;
  return 1 + geh_class(link.geh);
}

bool LinkMap::marked(const EvaluatedLink& link) const {
  return m_analysis ? link.construction_code != 0 : link.screenline != 0;
}

std::string LinkMap::title_of(const EvaluatedLink& link) const {
  const double v = link.volume;
  std::string text = std::to_string(link.a_node) + " \u2192 " + std::to_string(link.b_node) + ": FT " +
                     std::to_string(link.ft_code) + ", AT " + std::to_string(link.at_code) + ", volume " + num(v, 0);
  if (m_analysis) {
    text += ", capacity " + num(link.capacity, 0);
    if (link.has_capacity()) text += ", v/c " + num(link.volume_capacity, 2);
    if (!los_letter(link.los_class).empty()) text += ", LOS " + std::string(los_letter(link.los_class));
    if (link.construction_code != 0) text += ", construction code " + std::to_string(link.construction_code);
  } else if (link.counted()) {
    text += ", count " + num(link.count, 0) + ", difference " + num(link.volume_minus_count, 0) + ", GEH " +
            num(link.geh, 1);
  }
  if (link.screenline != 0) text += ", screenline " + std::to_string(link.screenline);
  const unsigned failed = implausible_checks(link, m_speed_limit);
  std::string checks;
  for (std::size_t c = 0; c < k_implausible_checks.size(); ++c)
    if ((failed >> c & 1u) != 0)
      checks += (checks.empty() ? "" : "; ") + implausible_words(k_implausible_checks[c], m_speed_limit);
  if (!checks.empty()) {
    const double congested = congested_speed_mph(link), free_flow = free_flow_speed_mph(link);
    text += ". Implausible: " + checks + " (congested " + num(congested, 1) + " mph, free-flow " +
            num(free_flow, 1) + " mph)";
  }
  return text;
}

void LinkMap::add(const EvaluatedLink& link) {
  ++m_records;
  const NodePoint* a = m_nodes.find(link.a_node);
  const NodePoint* b = m_nodes.find(link.b_node);
  if (a == nullptr || b == nullptr) {
    ++m_without_points;
    for (const NodePoint* p : {a, b}) {
      const std::int32_t node = p == a ? link.a_node : link.b_node;
      if (p == nullptr && m_missing_nodes.size() < k_missing_nodes_listed &&
          std::find(m_missing_nodes.begin(), m_missing_nodes.end(), node) == m_missing_nodes.end())
        m_missing_nodes.push_back(node);
    }
    return;
  }
  const int colour = colour_of(link);
  ++m_class_records[colour];
  m_marked_records += marked(link) ? 1 : 0;
  m_two_way_records += link.two_way ? 1 : 0;
  if (colour > 0) m_max_volume = std::max(m_max_volume, link.volume);
  const auto [ax, ay] = project(a->x, a->y);
  const auto [bx, by] = project(b->x, b->y);
  long qa[2] = {std::lround(ax / m_step), std::lround(ay / m_step)};
  long qb[2] = {std::lround(bx / m_step), std::lround(by / m_step)};
  if (qa[0] == qb[0] && qa[1] == qb[1]) return;  // shorter than the lattice step
  if (m_merged && std::make_pair(qa[0], qa[1]) > std::make_pair(qb[0], qb[1])) std::swap(qa, qb);
  Segment& segment = m_segments[key_of(qa[0], qa[1], qb[0], qb[1])];
  segment.colour = static_cast<std::uint8_t>(std::max<int>(segment.colour, colour));
  segment.volume = std::max(segment.volume, link.volume);
  segment.marked = segment.marked || marked(link);
  segment.two_way = segment.two_way || (link.two_way && !m_merged);

  const bool implausible = implausible_checks(link, m_speed_limit) != 0;
  if (implausible) ++m_implausible_records;
  if (colour == 0 && !implausible) return;
  // A grey record featured for its implausibility ranks by its volume.
  const double priority = colour == 0 ? static_cast<double>(link.volume) : m_analysis ? link.volume_capacity : link.geh;
  const Featured candidate{implausible, priority, link};
  auto later = [](const Featured& x, const Featured& y) { return y.before(x); };
  if (m_featured.size() == k_featured_records) {
    if (!m_featured.front().before(candidate)) return;
    std::pop_heap(m_featured.begin(), m_featured.end(), later);
    m_featured.pop_back();
  }
  m_featured.push_back(candidate);
  std::push_heap(m_featured.begin(), m_featured.end(), later);
}

std::string LinkMap::section(const std::vector<const EvaluatedLink*>& ranked) const {
  std::vector<std::uint64_t> keys;
  keys.reserve(m_segments.size());
  double total_length = 0.0;
  for (const auto& [key, segment] : m_segments) {
    keys.push_back(key);
    const double dx = static_cast<double>(static_cast<long>(key >> 16 & 0xffff) - static_cast<long>(key >> 48));
    const double dy = static_cast<double>(static_cast<long>(key & 0xffff) - static_cast<long>(key >> 32 & 0xffff));
    total_length += std::hypot(dx, dy) * m_step;
  }
  std::sort(keys.begin(), keys.end());
  // Lines are as wide as a typical link allows, within limits.
  const double typical = keys.empty() ? 25.0 : total_length / static_cast<double>(keys.size());
  const double factor = std::clamp(typical / 25.0, 0.4, 1.2);
  auto width_step = [&](int colour, float volume) {
    if (colour == 0 || m_max_volume <= 0.0f) return -1;
    return std::min(k_width_steps - 1, static_cast<int>(k_width_steps * volume / m_max_volume));
  };
  // The line of a record: its endpoints, moved to the right-hand side when the
  // other direction is drawn too.
  auto placed = [&](std::array<double, 4> line, bool two_way, int step) {
    return two_way ? shifted(line, stroke_width(step, factor) / 2.0 + 0.3 * factor) : line;
  };

  // Path data by layer (1 the lines, 2 the dashed marks on top) and style.
  std::map<std::pair<int, int>, std::string> paths;
  for (std::uint64_t key : keys) {
    const Segment& segment = m_segments.at(key);
    const double unit = m_merged ? 1.0 : m_step;
    const std::array<double, 4> lattice = {static_cast<double>(key >> 48) * unit,
                                           static_cast<double>(key >> 32 & 0xffff) * unit,
                                           static_cast<double>(key >> 16 & 0xffff) * unit,
                                           static_cast<double>(key & 0xffff) * unit};
    const int step = width_step(segment.colour, segment.volume);
    const std::array<double, 4> line = placed(lattice, segment.two_way, step);
    if (segment.marked) append_line(paths[{2, 0}], line);
    append_line(paths[{1, segment.colour * 8 + step + 1}], line);
  }

  auto colour_text = [&](int colour) -> std::string_view {
    if (colour == 0) return k_grey;
    return m_analysis ? k_los_colors[static_cast<std::size_t>(colour - 1)]
                      : k_geh_colors[static_cast<std::size_t>(colour - 1)];
  };
  const std::string label = m_analysis ? "Map of level of service" : "Map of count errors";
  std::string svg = "<svg class=\"map\" viewBox=\"0 0 " + tenths_text(k_width) + " " + tenths_text(m_height) +
                    "\" role=\"img\" aria-label=\"" + label + "\">";
  // The paths of one layer; merged lines are in lattice steps, scaled here.
  auto write_layer = [&](int wanted_layer) {
    if (m_merged) svg += "<g transform=\"scale(" + csv_number(m_step) + ")\">";
    for (const auto& [style, d] : paths) {
      const auto [layer, code] = style;
      if (layer != wanted_layer) continue;
      const bool mark = layer == 2;
      const std::string_view stroke = mark ? (m_analysis ? k_construction_mark : k_screenline_mark)
                                           : colour_text(code / 8);
      const double width = mark ? 2.0 : stroke_width(code % 8 - 1, factor);
      svg += "<path stroke=\"" + std::string(stroke) + "\" stroke-width=\"" + tenths_text(width) + "\"" +
             (mark ? " stroke-dasharray=\"5 3\"" : "") + " d=\"" + d + "\"/>";
    }
    if (m_merged) svg += "</g>";
  };
  write_layer(1);

  // The records that carry their figures, most important last (on top).
  std::vector<Featured> featured = m_featured;
  std::sort(featured.begin(), featured.end(), [](const Featured& x, const Featured& y) {
    if (x.before(y) || y.before(x)) return x.before(y);
    return std::make_pair(x.link.a_node, x.link.b_node) < std::make_pair(y.link.a_node, y.link.b_node);
  });
  auto line_of = [&](const EvaluatedLink& link) -> std::optional<std::array<double, 4>> {
    const NodePoint* a = m_nodes.find(link.a_node);
    const NodePoint* b = m_nodes.find(link.b_node);
    if (a == nullptr || b == nullptr) return std::nullopt;
    const auto [ax, ay] = project(a->x, a->y);
    const auto [bx, by] = project(b->x, b->y);
    return placed({ax, ay, bx, by}, link.two_way && !m_merged, width_step(colour_of(link), link.volume));
  };
  for (const Featured& f : featured) {
    const std::optional<std::array<double, 4>> line = line_of(f.link);
    if (!line) continue;
    std::string d;
    append_line(d, *line);
    const int colour = colour_of(f.link);
    svg += "<path data-f=\"\" stroke=\"" + std::string(colour_text(colour)) + "\" stroke-width=\"" +
           tenths_text(stroke_width(width_step(colour, f.link.volume), factor)) + "\" d=\"" + d + "\"><title>" +
           escape(title_of(f.link)) + "</title></path>";
  }
  write_layer(2);  // the marks, over every line
  for (std::size_t rank = 0; rank < ranked.size(); ++rank) {
    const std::optional<std::array<double, 4>> line = line_of(*ranked[rank]);
    if (!line) continue;
    // A third of the way from its A node, so the two directions of a road
    // carry their numbers at different places.
    const double t = 1.0 / 3.0;
    const double x = (*line)[0] + ((*line)[2] - (*line)[0]) * t, y = (*line)[1] + ((*line)[3] - (*line)[1]) * t;
    const std::string n = std::to_string(rank + 1);
    svg += "<g data-f=\"\"><title>" + escape("Rank " + n + ": " + title_of(*ranked[rank])) + "</title><circle cx=\"" +
           tenths_text(x) + "\" cy=\"" + tenths_text(y) + "\" r=\"8\" fill=\"#fff\" stroke=\"#1b1b1b\"/><text x=\"" +
           tenths_text(x) + "\" y=\"" + tenths_text(y + 3.5) + "\" text-anchor=\"middle\" font-size=\"10\">" + n + "</text></g>";
  }
  svg += "</svg>";

  std::string legend = "<div class=\"legend\">";
  if (m_analysis) {
    for (int los = 1; los <= k_los_levels; ++los)
      legend += swatch(colour_text(los), "LOS " + std::string(los_letter(los)) + " (" +
                                             num(static_cast<double>(m_class_records[los]), 0) + ")");
    legend += swatch(k_grey, "no capacity (" + num(static_cast<double>(m_class_records[0]), 0) + ")");
    // A mark no line carries has no place in the legend.
    if (m_marked_records > 0) legend += mark_swatch(k_construction_mark, "dashed: construction code");
  } else {
    // Without counts the GEH classes are empty: the grey line says so alone.
    const bool counted = m_class_records[1] + m_class_records[2] + m_class_records[3] > 0;
    for (std::size_t c = 0; counted && c < k_geh_classes.size(); ++c)
      legend += swatch(colour_text(static_cast<int>(c) + 1), std::string(k_geh_classes[c].name) + " (" +
                                                                 num(static_cast<double>(m_class_records[c + 1]), 0) + ")");
    legend += swatch(k_grey, counted ? "no count (" + num(static_cast<double>(m_class_records[0]), 0) + ")"
                                     : "no link record carries a count, so none has a GEH class");
    if (m_marked_records > 0) legend += mark_swatch(k_screenline_mark, "dashed: screenline");
  }
  legend += "</div><div class=\"legend\">";
  // Widths scale the volume of the coloured records; without one that carries
  // volume every line has the thinnest width: one sentence, not a scale from
  // 0 to 0.
  if (!(m_max_volume > 0.0f))
    legend += std::string("Every line has the same width: widths show the volume of records with ") +
              (m_analysis ? "a capacity" : "a count") + ", and none of them carries volume.";
  else
    legend += "Line width by volume:";
  for (int step = 0; m_max_volume > 0.0f && step < k_width_steps; ++step) {
    const double low = static_cast<double>(m_max_volume) * step / k_width_steps;
    const double high = static_cast<double>(m_max_volume) * (step + 1) / k_width_steps;
    legend += "<span><i style=\"background:#555;height:" + num(stroke_width(step, 1.0), 1) + "px\"></i>" +
              num(low, 0) + "\u2013" + num(high, 0) + "</span>";
  }
  legend += "</div>";

  std::string note = num(static_cast<double>(m_records), 0) + " link records.";
  if (!m_merged && m_two_way_records > 0)
    note += " The two directions of a two-way road are drawn side by side, each on its right-hand side.";
  if (!m_analysis && !ranked.empty())
    note += " Numbers 1 to " + std::to_string(ranked.size()) +
            " mark the records of the table of largest differences, in its order.";
  if (m_merged)
    note += " The network is drawn at page scale: points are rounded to a lattice of " + num(m_step, 1) +
            " map units (the map is 1,000 wide), records on the same lattice segment are drawn once in the colour "
            "of the worst, and shorter records are left out. NXLINKS.GEOJSON holds every record.";
  if (m_without_points > 0) {
    const bool one = m_without_points == 1;
    note += " " + num(static_cast<double>(m_without_points), 0) + (one ? " record is" : " records are") +
            " not drawn: a node has no point in NXNODES.CSV (node" + (m_missing_nodes.size() == 1 ? "" : "s");
    for (std::size_t i = 0; i < m_missing_nodes.size(); ++i)
      note += (i == 0 ? " " : ", ") + std::to_string(m_missing_nodes[i]);
    note += m_missing_nodes.size() == k_missing_nodes_listed ? " and more)." : ").";
  }
  note += " Hover over a coloured line for its figures";
  if (m_implausible_records > 0)
    note += " (an implausible link of the data checks, grey or not, carries them too, with the checks it fails)";
  note += "; with scripts on, the wheel zooms, dragging pans, a "
          "double click shows the whole map again and a tap shows the figures below the map.";
  return "<section><h2>" + label + "</h2>" + legend + svg + "<p class=\"mapinfo\"></p><p class=\"note\">" +
         escape(note) + "</p></section>";
}

}  // namespace norax
