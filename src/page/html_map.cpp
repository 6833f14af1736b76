/*
 * Draws evaluated link records as an interactive SVG map section of an HTML page, coloured by one
 * of several measures, with a measure selector, an optional period selector, a search box and
 * numbered rank markers. LinkMap is fed in order: set_periods when used, then add for every
 * record, then add_period_counts, then section renders. add snaps each drawn record to a lattice
 * segment keyed by its rounded endpoints, keeps the most severe class of every measure per
 * segment, and keeps a bounded heap of featured records that are drawn at full precision with a
 * tooltip. section groups segments into one path per colour and width and writes hidden strings of
 * one class digit per segment, measure and period. k_map_script reads those strings, the legends
 * and the search tables to recolour, zoom and find links in the browser.
 */
#include "page/html_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>

#include "eval/link_figures.h"
#include "export/csv_outputs.h"
#include "input/network_format.h"
#include "page/html_parts.h"
#include "page/html_text.h"

namespace norax {
namespace {

// Blank border in map units on each side of the projected network; the constructor takes twice it
// off the width and the largest height before fitting the projection.
constexpr double k_margin = 12.0;
// The projection fits within k_max_height less both margins; a flat network still gets a map at
// least k_min_height high, with the drawing centred vertically.
constexpr double k_max_height = 720.0;
constexpr double k_min_height = 160.0;
// Smallest lattice step of a merged map, so points are never rounded more finely than a tenth of a
// map unit.
constexpr double k_fine_step = 0.1;
// Example: if the drawn area is 976 by 696 units (679,296 square units), a network of more than
// about 18,870 nodes has less than 36 per node and is merged.
constexpr double k_merge_below_node_area = 36.0;  // square map units per node
// A merged map's step is sized so the map holds about this many lattice cells: step = sqrt(k_width
// × height / k_merged_cells).
constexpr double k_merged_cells = 150000.0;
// Cap on the featured heap in add; once it is full, a record gets in only when the heap's front
// comes before it in Featured::before.
constexpr std::size_t k_featured_records = 2000;
// The note names at most this many distinct nodes without a point, then ends with "and more".
constexpr std::size_t k_missing_nodes_listed = 10;
// Number of line widths by volume; stroke_width and the script's `wide` array each hold this many.
constexpr int k_width_steps = 4;
// Colour of every line whose class code is 0; it is also written to data-grey for the script.
constexpr std::string_view k_grey = "#b4b4b4";
constexpr std::string_view k_screenline_mark = "#1b1b1b";
constexpr std::string_view k_construction_mark = "#7b3294";
// Radius of a rank number's circle; place_markers keeps circle centres 2r + 2 apart.
constexpr double k_marker_radius = 8.0;

// One class of a measure: a figure below `below` (and not below the bound of
// the class before) falls in it. When records of several classes fall on one
// lattice segment, the segment shows the class of the highest severity.
struct MeasureClass {
  // Exclusive upper bound; class_code puts a figure at or above the last used bound into the last
  // class too.
  double below;
  std::string_view label;
  std::string_view colour;
  // Ranks classes when records share a segment: severity_of adds 1 so that code 0, a record
  // without the figure, ranks below every class.
  std::uint8_t severity;
};
// One measure's row: its key in the selector and in data-m, its display name, the grey legend
// label, and the first `classes` entries of `bounds` in use.
struct MeasureInfo {
  MapMeasure measure;
  std::string_view key;      // the selector's value
  std::string_view name;     // what the map is coloured by
  std::string_view without;  // the grey lines: records without the figure
  // Number of used bounds; class codes of this measure run from 1 to this, and 0 means no figure.
  std::size_t classes;
  std::array<MeasureClass, 6> bounds;
};
// Upper bound of the last class of most measures, so every finite figure falls in some class.
constexpr double k_inf = std::numeric_limits<double>::infinity();
// Below and above the count: blue, within it green, above it red.
constexpr std::string_view k_far_under = "#2166ac", k_under = "#67a9cf", k_within = "#1a9850", k_over = "#ef8a62",
                           k_far_over = "#b2182b";

// The one table of the map's measures and their classes. Volume's bounds are
// shares of the largest volume on the map (the steps of the line widths);
// its labels are written from them.
constexpr MeasureInfo k_measures[k_map_measures] = {
    {MapMeasure::geh, "geh", "GEH class", "no count", 3,
     {{{k_geh_classes[0].below, k_geh_classes[0].name, k_geh_colors[0], 0},
       {k_geh_classes[1].below, k_geh_classes[1].name, k_geh_colors[1], 1},
       {k_geh_classes[2].below, k_geh_classes[2].name, k_geh_colors[2], 2}}}},
    {MapMeasure::volume_count, "volume_count", "volume/count", "no count", 5,
     {{{0.5, "volume/count below 0.5", k_far_under, 2},
       {0.85, "0.5 to 0.85", k_under, 1},
       {1.15, "0.85 to 1.15", k_within, 0},
       {2.0, "1.15 to 2", k_over, 1},
       {k_inf, "2 and above", k_far_over, 2}}}},
    {MapMeasure::difference, "difference", "difference (volume \u2212 count)", "no count", 5,
     {{{-5000.0, "below \u22125,000", k_far_under, 2},
       {-1000.0, "\u22125,000 to \u22121,000", k_under, 1},
       {1000.0, "\u22121,000 to 1,000", k_within, 0},
       {5000.0, "1,000 to 5,000", k_over, 1},
       {k_inf, "5,000 and above", k_far_over, 2}}}},
    {MapMeasure::percent_difference, "percent_difference", "percent difference from the count", "no count", 5,
     {{{-25.0, "below \u221225 %", k_far_under, 2},
       {-10.0, "\u221225 to \u221210 %", k_under, 1},
       {10.0, "\u221210 to 10 %", k_within, 0},
       {25.0, "10 to 25 %", k_over, 1},
       {k_inf, "25 % and above", k_far_over, 2}}}},
    {MapMeasure::volume, "volume", "volume", "no volume", 4,
     {{{0.25, "", "#9ecae1", 0}, {0.5, "", "#4292c6", 1}, {0.75, "", "#2171b5", 2}, {k_inf, "", "#08306b", 3}}}},
    {MapMeasure::volume_capacity, "volume_capacity", "volume/capacity", "no capacity", 5,
     {{{0.5, "volume/capacity below 0.5", k_los_colors[0], 0},
       {0.75, "0.5 to 0.75", k_los_colors[1], 1},
       {0.9, "0.75 to 0.9", k_los_colors[3], 2},
       {1.0, "0.9 to 1", k_los_colors[4], 3},
       {k_inf, "1 and above", k_los_colors[5], 4}}}},
    {MapMeasure::los, "los", "level of service", "no capacity", 6,
     {{{1.5, "LOS A", k_los_colors[0], 0},
       {2.5, "LOS B", k_los_colors[1], 1},
       {3.5, "LOS C", k_los_colors[2], 2},
       {4.5, "LOS D", k_los_colors[3], 3},
       {5.5, "LOS E", k_los_colors[4], 4},
       {k_inf, "LOS F", k_los_colors[5], 5}}}},
};

// Indexes the table by the enum's value, so k_measures must list the measures in MapMeasure's
// order; add_period_counts also relies on its first k_period_count_measures entries being the
// count measures in the order of its figures.
const MeasureInfo& info_of(MapMeasure measure) { return k_measures[static_cast<std::size_t>(measure)]; }

// The class code of a figure: 0 when undefined, else 1 + its class.
std::uint8_t class_code(const MeasureInfo& info, double value) {
  // NaN marks a record without the figure (see figure_of); it gets code 0, the grey class, since
  // no comparison with NaN is true.
  if (std::isnan(value)) return 0;
  for (std::size_t c = 0; c < info.classes; ++c)
    if (value < info.bounds[c].below) return static_cast<std::uint8_t>(c + 1);
  // Reached for a figure not below any bound, which then takes the last class. Trace for
  // volume/count 0.9: not below 0.5 or 0.85, below 1.15 at c = 2, so code 3, the green "within"
  // class.
  return static_cast<std::uint8_t>(info.classes);
}

// Turns a class code into a rank in which 0 stays lowest. For volume/count, code 1 (below 0.5)
// gives 1 + 2 = 3 and code 3 (0.85 to 1.15) gives 1 + 0 = 1, so a segment holding both shows the
// far-under blue.
std::uint8_t severity_of(const MeasureInfo& info, std::uint8_t code) {
  return code == 0 ? 0 : static_cast<std::uint8_t>(1 + info.bounds[code - 1u].severity);
}

// A record's figure for each measure but volume; NaN where it has none.
double figure_of(MapMeasure measure, const EvaluatedLink& link) {
  // Count measures need counted(), the capacity measures has_capacity(); volume is filled in here
  // but classes_of skips it.
  constexpr double none = std::numeric_limits<double>::quiet_NaN();
  switch (measure) {
    case MapMeasure::geh: return link.counted() ? link.geh : none;
    case MapMeasure::volume_count: return link.counted() ? link.volume_count : none;
    case MapMeasure::difference: return link.counted() ? link.volume_minus_count : none;
    // Example: volume 1,200 on a count of 1,000 gives 100 × 200 / 1,000 = 20, the class "10 to 25
    // %".
    case MapMeasure::percent_difference:
      return link.counted() ? 100.0 * link.volume_minus_count / static_cast<double>(link.count) : none;
    case MapMeasure::volume: return static_cast<double>(link.volume);
    case MapMeasure::volume_capacity: return link.has_capacity() ? link.volume_capacity : none;
    case MapMeasure::los:
      // LOS also needs a letter for its class number; the number itself is the figure, so 3 falls
      // below 3.5 and reads as LOS C.
      return link.has_capacity() && !los_letter(link.los_class).empty() ? static_cast<double>(link.los_class) : none;
  }
  // Only reached for a value outside the enum's cases.
  return none;
}

// The volume class of a volume, from the largest on the map.
std::uint8_t volume_code(float volume, float max_volume) {
  // A largest volume that is zero, negative or NaN gives no volume classes; the negated comparison
  // also catches NaN.
  if (!(max_volume > 0.0f)) return 0;
  // Example: 3,000 on a map whose largest is 8,000 gives 0.375, below 0.5, so code 2.
  return class_code(info_of(MapMeasure::volume), static_cast<double>(volume) / static_cast<double>(max_volume));
}

// A text of the search's lines: a tab or line end would split it (the texts
// of the run's files are clean UTF-8 without control characters already).
void append_search_text(std::string& out, std::string_view text) {
  // Each tab or line end becomes a space, keeping one record per line and its fields in place for
  // the script's splits on "\n" and "\t".
  for (char c : text) out += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
}

// Where a rank circle is drawn (x, y) and the point on its link it stands for; section draws a
// leader line between them when they differ.
struct Marker {
  double x, y, anchor_x, anchor_y;
};

// Places a marker for each anchor, in order, where it overlaps no marker
// placed before: at its anchor when it can, else at the first free place on
// rings around it (nearest first), inside the map.
std::vector<Marker> place_markers(const std::vector<std::pair<double, double>>& anchors, double width, double height) {
  // Centres must be `apart` = 18 units from every earlier marker (two radii plus 2) and at least r
  // inside each edge.
  constexpr double r = k_marker_radius, apart = 2.0 * r + 2.0;
  std::vector<Marker> placed;
  for (const auto& [ax, ay] : anchors) {
    auto free = [&](double x, double y) {
      if (x < r || y < r || x > width - r || y > height - r) return false;
      for (const Marker& m : placed)
        if (std::hypot(m.x - x, m.y - y) < apart) return false;
      return true;
    };
    // The anchor is tried first, pulled inside the map; anchor_x and anchor_y keep the unclamped
    // point for the leader line.
    Marker marker{std::clamp(ax, r, width - r), std::clamp(ay, r, height - r), ax, ay};
    bool found = free(marker.x, marker.y);
    // Ring n has radius n × 12 and 6n places, so places stay about 12.6 units apart along every
    // ring; after 60 rings (radius 720) a marker with no free place stays at its clamped anchor,
    // overlapping.
    for (int ring = 1; !found && ring <= 60; ++ring) {
      const double radius = ring * (apart / 1.5);
      const int places = 6 * ring;
      for (int j = 0; j < places && !found; ++j) {
        // Starts straight above the anchor, since y grows downward, and goes clockwise on the
        // page.
        const double angle = -std::numbers::pi / 2.0 + 2.0 * std::numbers::pi * j / places;
        const double x = ax + radius * std::cos(angle), y = ay + radius * std::sin(angle);
        if (free(x, y)) {
          marker.x = x;
          marker.y = y;
          found = true;
        }
      }
    }
    // Markers are placed greedily in input order, so earlier anchors, the higher ranks, keep the
    // better spots.
    placed.push_back(marker);
  }
  return placed;
}

// A map coordinate with one decimal, no trailing ".0".
void append_tenths(std::string& out, long tenths) {
  // The sign goes first so −5 tenths reads "-0.5" rather than "0.-5"; 30 tenths reads "3" and 12
  // reads "1.2".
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

// Rounds half away from zero, so 1.25 becomes 13 tenths.
long tenths_of(double value) { return std::lround(value * 10.0); }

std::string tenths_text(double value) {
  std::string out;
  append_tenths(out, tenths_of(value));
  return out;
}

// A line from (x1, y1) to (x2, y2) as path data: the start, then the move.
void append_line(std::string& d, const std::array<double, 4>& line) {
  // The relative move is taken between the rounded ends, so the drawn end is exactly the rounded
  // end: (1.04, 2) to (3.06, 2) gives "M1 2l2.1 0".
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

// A link's A and B as one key.
std::uint64_t pair_key(std::int32_t a_node, std::int32_t b_node) {
  // Each number passes through uint32 first, so a negative node does not sign-extend into the A
  // half; every pair of 32-bit nodes gets its own key.
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a_node)) << 32 | static_cast<std::uint32_t>(b_node);
}

// Packs four lattice coordinates into 16 bits each, A's x highest; section decodes them with the
// same shifts, so each must lie in 0..65535 for the decoded line to match.
std::uint64_t key_of(long ax, long ay, long bx, long by) {
  return static_cast<std::uint64_t>(ax) << 48 | static_cast<std::uint64_t>(ay) << 32 |
         static_cast<std::uint64_t>(bx) << 16 | static_cast<std::uint64_t>(by);
}

// The width of a line, from its volume step; -1 for a grey line.
double stroke_width(int width_step, double factor) {
  // The script's `wide` array and its 0.8 for code "0" repeat these numbers, so recoloured lines
  // keep the same widths only while both agree.
  constexpr double k_widths[k_width_steps] = {1.3, 2.3, 3.5, 5.0};
  return (width_step < 0 ? 0.8 : k_widths[width_step]) * factor;
}

// A line moved sideways by `shift` map units to the right of its direction
// (the page's y axis points down).
std::array<double, 4> shifted(std::array<double, 4> line, double shift) {
  const double dx = line[2] - line[0], dy = line[3] - line[1];
  const double length = std::hypot(dx, dy);
  // A zero-length line has no direction and is returned unmoved.
  if (length == 0.0 || shift == 0.0) return line;
  // The unit normal (−dy, dx) points right of travel on a page whose y grows downward: a line
  // heading east (dx > 0, dy = 0) moves down by `shift`.
  const double nx = -dy / length * shift, ny = dx / length * shift;
  return {line[0] + nx, line[1] + ny, line[2] + nx, line[3] + ny};
}

// A swatch of a measure's legend; `code` is the class the lines carry.
std::string swatch(std::string_view colour, std::string_view label, int code = -1) {
  // Only entries with a code carry data-c and data-colour; the script builds its code-to-colour
  // table from the visible legend's entries, so a recoloured line takes the legend's colour.
  const std::string data = code < 0 ? std::string()
                                    : " data-c=\"" + std::to_string(code) + "\" data-colour=\"" + std::string(colour) + "\"";
  return "<span" + data + "><i style=\"background:" + std::string(colour) + "\"></i>" + escape(label) + "</span>";
}

// A dashed sample line for the legend; it has no data-c, so the script's colouring ignores it.
std::string mark_swatch(std::string_view colour, std::string_view label) {
  return "<span><i style=\"height:0;border-top:2px dashed " + std::string(colour) + "\"></i>" + escape(label) + "</span>";
}

}  // namespace

// non-scaling-stroke keeps line widths constant while the viewBox zooms and while merged lines sit
// inside a scale() group; .found styles the dashed mark the search draws.
const std::string_view k_map_style =
    ".mapsec [hidden]{display:none}"
    "svg.map{width:100%;max-width:1000px;height:auto;display:block;background:#fff;touch-action:none}"
    "svg.map path,svg.map line,svg.map .found{vector-effect:non-scaling-stroke;stroke-linecap:round;fill:none}"
    "svg.map .found{stroke:#000;stroke-width:3;stroke-dasharray:6 3}"
    ".legend{font-size:12px;display:flex;flex-wrap:wrap;gap:4px 16px;margin:6px 0}"
    ".legend i{display:inline-block;width:22px;height:8px;margin-right:5px;vertical-align:middle}"
    ".mapctl{font-size:13px;display:flex;flex-wrap:wrap;gap:6px 18px;margin:6px 0}"
    ".mapctl input{width:22em}.mapfound{font-size:12px;margin:4px 0;padding-left:1.2em}"
    ".mapfound button{font:inherit;border:0;background:none;color:#0645ad;padding:0;cursor:pointer;text-align:left}"
    ".mapinfo{font-size:12px;min-height:1.2em;margin:4px 0}.mapby{font-size:13px;margin:4px 0}"
    "@media print{svg.map{max-width:100%}.mapctl,.mapfound{display:none}}";

// Zoom and pan; a tap shows a line's figures; the selector regroups the lines
// by the class each carries for the chosen measure (one character a line in
// the measure's .mapcodes, in the order the lines stand in g.lines; the
// colours come from the measure's legend); the search finds a line of
// .maplinks and marks it, as a click on a row of the table of largest
// differences (section.worst) does. The period's selector, when there is one,
// picks the period's codes and legend (data-p, the period's number; the whole
// day's, without data-p, where a period has none of its own) and, on a
// featured line, the period's classes, k_map_measures characters a period
// after the whole day's (data-stride).
const std::string_view k_map_script = R"JS((function(){
document.querySelectorAll('.mapsec').forEach(function(sec){
var s=sec.querySelector('svg.map'),ns=s.namespaceURI,o=s.getAttribute('viewBox').split(' ').map(Number),v=o.slice(),drag=null,moved=false;
var info=sec.querySelector('.mapinfo');
function set(){s.setAttribute('viewBox',v.join(' '))}
function at(e){var r=s.getBoundingClientRect();return[v[0]+(e.clientX-r.left)/r.width*v[2],v[1]+(e.clientY-r.top)/r.height*v[3]]}
s.addEventListener('wheel',function(e){e.preventDefault();var p=at(e),k=e.deltaY<0?0.8:1.25;
k=Math.min(k,o[2]/v[2]);v=[p[0]-(p[0]-v[0])*k,p[1]-(p[1]-v[1])*k,v[2]*k,v[3]*k];set()},{passive:false});
s.addEventListener('pointerdown',function(e){drag=[e.clientX,e.clientY,v[0],v[1]];moved=false});
window.addEventListener('pointerup',function(){drag=null});
s.addEventListener('pointermove',function(e){if(!drag)return;var r=s.getBoundingClientRect();
if(Math.abs(e.clientX-drag[0])+Math.abs(e.clientY-drag[1])>3)moved=true;
v[0]=drag[2]-(e.clientX-drag[0])/r.width*v[2];v[1]=drag[3]-(e.clientY-drag[1])/r.height*v[3];set()});
s.addEventListener('dblclick',function(){v=o.slice();set()});
s.addEventListener('click',function(e){if(moved)return;var t=e.target.closest('[data-f]');
if(t&&info)info.textContent=t.querySelector('title').textContent});
var ctl=sec.querySelector('.mapctl');if(!ctl)return;ctl.hidden=false;
var k=Number(s.getAttribute('data-k')),grey=s.getAttribute('data-grey'),wide=[1.3,2.3,3.5,5];
function width(c,w){return((c=='0'?0.8:wide[w])*k).toFixed(1)}
var lines=s.querySelector('g.lines'),box=lines.querySelector('g')||lines,segs=[],codes={};
lines.querySelectorAll('path').forEach(function(p){var w=p.getAttribute('data-w');
p.getAttribute('d').split('M').forEach(function(d){if(d)segs.push([w,'M'+d])})});
sec.querySelectorAll('.mapcodes').forEach(function(e){codes[e.getAttribute('data-m')+' '+(e.getAttribute('data-p')||'0')]=e.textContent});
var sel=ctl.querySelector('select[data-map=measure]'),per=ctl.querySelector('select[data-map=period]');
function draw(){var m=sel.value,opt=sel.selectedOptions[0],i=Number(opt.getAttribute('data-i')),col={},groups={},order=[];
var p=per?per.value:'0',pick=null,legs=sec.querySelectorAll('.legend[data-m]');
legs.forEach(function(e){if(e.getAttribute('data-m')==m&&(e.getAttribute('data-p')||'0')==p)pick=e});
if(!pick)legs.forEach(function(e){if(e.getAttribute('data-m')==m&&!e.hasAttribute('data-p'))pick=e});
legs.forEach(function(e){e.hidden=e!==pick});
if(pick)pick.querySelectorAll('[data-c]').forEach(function(c){col[c.getAttribute('data-c')]=c.getAttribute('data-colour')});
function colour(c){return col[c]||grey}
var code=codes[m+' '+p]||codes[m+' 0']||'';segs.forEach(function(g,n){var key=(code.charAt(n)||'0')+' '+g[0];
if(!groups[key]){groups[key]=[];order.push(key)}groups[key].push(g[1])});
order.sort();box.textContent='';order.forEach(function(key){var c=key.split(' ')[0],w=key.split(' ')[1],
p=document.createElementNS(ns,'path');p.setAttribute('stroke',colour(c));p.setAttribute('stroke-width',width(c,Number(w)));
p.setAttribute('data-w',w);p.setAttribute('d',groups[key].join(''));box.appendChild(p)});
s.querySelectorAll('path[data-f]').forEach(function(f){var c=f.getAttribute('data-c').charAt(p=='0'?i:Number(p)*Number(per.getAttribute('data-stride'))+i)||'0';
f.setAttribute('stroke',colour(c));f.setAttribute('stroke-width',width(c,Number(f.getAttribute('data-w'))))});
var by=opt.getAttribute('data-by');if(p!='0'){by+=' '+per.selectedOptions[0].getAttribute('data-by');
if(opt.hasAttribute('data-day'))by+=' '+opt.getAttribute('data-day')}
sec.querySelector('.mapby').textContent=by}
ctl.querySelectorAll('select').forEach(function(e){e.addEventListener('change',draw)});
var rows=[],nodes={},found=sec.querySelector('.mapfound'),mark=s.querySelector('g.found');
var ml=sec.querySelector('.maplinks'),mn=sec.querySelector('.mapnodes');
if(ml)ml.textContent.split('\n').forEach(function(l){if(l)rows.push(l.split('\t'))});
if(mn)mn.textContent.split('\n').forEach(function(l){var f=l.split('\t');if(l)nodes[f[0]]=[Number(f[1]),Number(f[2]),f[3]||'']});
function label(n){var e=nodes[n];return n+(e&&e[2]?' ('+e[2]+')':'')}
function node_is(n,t){var e=nodes[n];return n==t||!!(e&&e[2].toLowerCase()==t)}
var figures=['volume','count','difference','GEH','volume/capacity','LOS'];
function text(r){var t=label(r[0])+' \u2192 '+label(r[1]);if(r[2])t+=', link id '+r[2];if(r[3])t+=', '+r[3];
if(r[4])t+=', station '+r[4];for(var j=0;j<figures.length;j++)if(r[5+j])t+=', '+figures[j]+' '+r[5+j];return t}
function show(r){info.textContent=text(r);mark.textContent='';var a=nodes[r[0]],b=nodes[r[1]];
if(!a||!b){info.textContent+=' (not on the map: a node has no point)';return}
var w=Math.min(o[2],Math.max(300,4*Math.abs(b[0]-a[0]),4*Math.abs(b[1]-a[1])*o[2]/o[3])),h=w*o[3]/o[2];
v=[(a[0]+b[0])/2-w/2,(a[1]+b[1])/2-h/2,w,h];set();
var p=document.createElementNS(ns,'path');p.setAttribute('class','found');p.setAttribute('d','M'+a[0]+' '+a[1]+'L'+b[0]+' '+b[1]);
var c=document.createElementNS(ns,'circle');c.setAttribute('class','found');c.setAttribute('cx',(a[0]+b[0])/2);
c.setAttribute('cy',(a[1]+b[1])/2);c.setAttribute('r',(w*0.04).toFixed(1));mark.appendChild(p);mark.appendChild(c)}
function find(q){q=q.trim().toLowerCase();var out=[];if(!q)return out;
var t=q.replace(/\u2192|->/g,' ').split(/[\s,]+/).filter(function(x){return x});
rows.forEach(function(r){if(out.length>=50)return;
if((t.length==2&&node_is(r[0],t[0])&&node_is(r[1],t[1]))||(r[2]&&r[2].toLowerCase().split(';').indexOf(q)>=0)||
(r[4]&&r[4].toLowerCase()==q)||(r[3]&&r[3].toLowerCase().indexOf(q)>=0))out.push(r)});return out}
var input=ctl.querySelector('input.mapfind');
function search(){var hits=find(input.value);found.textContent='';
if(hits.length==1){show(hits[0]);return}
if(input.value.trim()&&!hits.length){info.textContent='No link matches \u201c'+input.value.trim()+'\u201d.';return}
hits.forEach(function(r){var li=document.createElement('li'),b=document.createElement('button');b.type='button';
b.textContent=text(r);b.addEventListener('click',function(){show(r)});li.appendChild(b);found.appendChild(li)})}
if(input)input.addEventListener('input',search);
function show_nodes(a,b){for(var j=0;j<rows.length;j++)if(rows[j][0]==a&&rows[j][1]==b){show(rows[j]);return true}return false}
sec.querySelectorAll('[data-show]').forEach(function(e){e.addEventListener('click',function(){
var ab=e.getAttribute('data-show').split(' ');show_nodes(ab[0],ab[1])})});
document.querySelectorAll('section.worst tbody tr').forEach(function(tr){tr.style.cursor='pointer';tr.title='Show on the map';
tr.addEventListener('click',function(){if(show_nodes(parseInt(tr.cells[0].textContent,10),parseInt(tr.cells[1].textContent,10)))
s.scrollIntoView({block:'nearest'})})});
})})();)JS";

// Fits the nodes into the drawable area, centres them and decides whether the network is dense
// enough to merge; m_search_nodes gets one flag for each node number from 0 to
// network_format::k_max_node_number.
LinkMap::LinkMap(const NodeCoordinates& nodes, bool analysis, const NodeMap& node_ids, const LinkNames& link_names,
                 double speed_limit_mph)
    : m_nodes(nodes),
      m_analysis(analysis),
      m_node_ids(node_ids),
      m_link_names(link_names),
      m_speed_limit(speed_limit_mph),
      m_projection(nodes, k_width - 2.0 * k_margin, k_max_height - 2.0 * k_margin),
      m_search_nodes(static_cast<std::size_t>(network_format::k_max_node_number) + 1, false) {
  const double drawn_width = m_projection.width(), drawn_height = m_projection.height();
  // Height is the projected drawing plus both margins, rounded, never below k_min_height.
  m_height = std::max(k_min_height, std::round(drawn_height + 2.0 * k_margin));
  m_left = (k_width - drawn_width) / 2.0;
  m_top = (m_height - drawn_height) / 2.0;
  // Each side counts as at least one unit, so a network drawn as a line or a single point still
  // has a positive area.
  const double area = std::max(drawn_width, 1.0) * std::max(drawn_height, 1.0);
  if (area / static_cast<double>(nodes.size()) < k_merge_below_node_area) {
    m_merged = true;
    // Example: for a map 1,000 wide and 720 high, sqrt(720,000 / 150,000) ≈ 2.19 map units a step,
    // above the 0.1 floor.
    m_step = std::max(k_fine_step, std::sqrt(k_width * m_height / k_merged_cells));
  }
}

std::pair<double, double> LinkMap::project(double x, double y) const {
  // Adds the centring offsets to the projection; every point that is drawn, keyed or written to
  // the search tables passes through here.
  return {m_left + m_projection.x(x), m_top + m_projection.y(y)};
}

LinkMap::Classes LinkMap::classes_of(const EvaluatedLink& link) const {
  // Volume stays 0 here: its class depends on the largest volume, known only after every add, so
  // volume_code fills it in when drawing.
  Classes classes{};
  for (const MeasureInfo& info : k_measures)
    if (info.measure != MapMeasure::volume)
      classes[static_cast<std::size_t>(info.measure)] = class_code(info, figure_of(info.measure, link));
  return classes;
}

MapMeasure LinkMap::default_measure() const {
  // A measure is usable when some drawn record has a class, i.e. the drawn count exceeds its
  // class-0 count. Volume is the fallback and section never leaves it out, so the default option
  // always exists.
  auto has = [&](MapMeasure measure) {
    const auto& records = m_class_records[static_cast<std::size_t>(measure)];
    return m_records - m_without_points > records[0];
  };
  if (m_analysis) return has(MapMeasure::los) ? MapMeasure::los : MapMeasure::volume;
  return has(MapMeasure::geh) ? MapMeasure::geh : MapMeasure::volume;
}

bool LinkMap::marked(const EvaluatedLink& link) const {
  // The dashed overlay shows construction codes on analysis maps and screenlines otherwise.
  return m_analysis ? link.construction_code != 0 : link.screenline != 0;
}

// Builds the tooltip of a featured line and a rank marker: nodes, names, codes and volume, then
// capacity figures on analysis maps or count figures, then the failed plausibility checks joined
// by "; " with both speeds.
std::string LinkMap::title_of(const EvaluatedLink& link) const {
  const double v = link.volume;
  std::string text = std::to_string(link.a_node) + " \u2192 " + std::to_string(link.b_node);
  if (const LinkName* named = m_link_names.find(link.a_node, link.b_node, link.two_way)) {
    if (!named->link_id.empty()) text += ", link id " + named->link_id;
    if (!named->name.empty()) text += ", " + named->name;
    if (!named->station.empty()) text += ", station " + named->station;
  }
  text += ": FT " + std::to_string(link.ft_code) + ", AT " + std::to_string(link.at_code) + ", volume " + num(v, 0);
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
  // Bit c of the result set means check c of k_implausible_checks failed.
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

// One line of the search: a, b, link id, name, station, then volume, count,
// difference, GEH, volume/capacity and LOS as the page writes them (empty
// where the record has none), tab-separated.
void LinkMap::add_searchable(const EvaluatedLink& link) {
  // Stops after k_searchable_records lines; section's note then says how many records the search
  // covers.
  if (m_searchable == k_searchable_records) return;
  ++m_searchable;
  std::string& out = m_search;
  out += std::to_string(link.a_node);
  out += '\t';
  out += std::to_string(link.b_node);
  const LinkName* named = m_link_names.find(link.a_node, link.b_node, link.two_way);
  // Link id, name and station are always three fields, empty without a name entry, so every line
  // has the columns the script indexes.
  for (const std::string* text : {named ? &named->link_id : nullptr, named ? &named->name : nullptr,
                                  named ? &named->station : nullptr}) {
    out += '\t';
    if (text != nullptr) append_search_text(out, *text);
  }
  // Six figures in the order of the script's `figures` list: volume, count, difference, GEH,
  // volume/capacity, LOS.
  const std::string figures[] = {
      num(link.volume, 0),
      link.counted() ? num(link.count, 0) : "",
      link.counted() ? num(link.volume_minus_count, 0) : "",
      link.counted() ? num(link.geh, 1) : "",
      link.has_capacity() ? num(link.volume_capacity, 2) : "",
      link.has_capacity() ? std::string(los_letter(link.los_class)) : ""};
  for (const std::string& figure : figures) {
    out += '\t';
    out += figure;
  }
  out += '\n';
  // A node outside 0..k_max_node_number is still in the search text but gets no row in .mapnodes.
  for (std::int32_t node : {link.a_node, link.b_node})
    if (node >= 0 && static_cast<std::size_t>(node) < m_search_nodes.size())
      m_search_nodes[static_cast<std::size_t>(node)] = true;
}

// Counts every record and adds it to the search; only a record with both points updates class
// counts, period volumes, its segment and the featured heap.
void LinkMap::add(const EvaluatedLink& link) {
  ++m_records;
  add_searchable(link);
  const NodePoint* a = m_nodes.find(link.a_node);
  const NodePoint* b = m_nodes.find(link.b_node);
  // A record with a missing point is counted and searchable but not drawn; up to
  // k_missing_nodes_listed distinct missing nodes are kept for the note.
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
  const Classes classes = classes_of(link);
  // m_class_records counts drawn records only; default_measure and the legends compare it with
  // m_records − m_without_points.
  for (std::size_t m = 0; m < k_map_measures; ++m) ++m_class_records[m][classes[m]];
  m_marked_records += marked(link) ? 1 : 0;
  m_two_way_records += link.two_way ? 1 : 0;
  m_max_volume = std::max(m_max_volume, link.volume);
  const std::size_t periods = m_periods.size();
  // add_period_counts later uses the counted_values of the last drawn record that has stored
  // volumes.
  if (link.stored_volumes != nullptr) m_counted_values = link.counted_values;
  std::vector<float> period_volumes(periods, 0.0f);
  for (std::size_t p = 0; p < periods && link.stored_volumes != nullptr; ++p) {
    // A period's 1-based group becomes a 0-based index; a period without a group passes −1.
    const int group = m_periods[p].group ? *m_periods[p].group - 1 : -1;
    // A record with fewer groups than the period names keeps volume 0 for that period.
    if (group >= link.groups) continue;
    period_volumes[p] = static_cast<float>(
        stored_volume(link.stored_volumes, link.groups, link.values, link.counted_values, group, -1));
    m_period_max_volume[p] = std::max(m_period_max_volume[p], period_volumes[p]);
  }
  // Records too short for the lattice stay in the class counts and legends but get no line, are
  // never featured and are not counted as implausible.
  const std::optional<std::uint64_t> key = segment_key(link.a_node, link.b_node);
  if (!key) return;  // shorter than the lattice step
  const auto [place, added] = m_segments.try_emplace(*key);
  Segment& segment = place->second;
  // A new segment takes the next index into the flat period arrays: `periods` volumes and periods
  // × k_period_count_measures codes; without periods no index is needed.
  if (added && periods > 0) {
    segment.index = static_cast<std::uint32_t>(m_segments.size() - 1);
    m_period_volumes.resize(m_period_volumes.size() + periods, 0.0f);
    m_period_codes.resize(m_period_codes.size() + periods * k_period_count_measures, 0);
  }
  for (std::size_t p = 0; p < periods; ++p) {
    // For each segment and period the largest volume of its records is kept, laid out as [index ×
    // periods + p].
    float& largest = m_period_volumes[segment.index * periods + p];
    largest = std::max(largest, period_volumes[p]);
  }
  // Each measure keeps the class of highest severity among the segment's records; on a tie the
  // class held first stays.
  for (std::size_t m = 0; m < k_map_measures; ++m)
    if (severity_of(k_measures[m], classes[m]) > severity_of(k_measures[m], segment.classes[m]))
      segment.classes[m] = classes[m];
  segment.volume = std::max(segment.volume, link.volume);
  segment.marked = segment.marked || marked(link);
  // A merged segment holds both directions under one key and is never shifted, so two_way stays
  // false there.
  segment.two_way = segment.two_way || (link.two_way && !m_merged);

  const bool implausible = implausible_checks(link, m_speed_limit) != 0;
  if (implausible) ++m_implausible_records;
  // Featured rank: volume/capacity on analysis maps, GEH otherwise; a record without it is
  // featured only when implausible.
  double priority = m_analysis ? link.volume_capacity : link.geh;
  if (std::isnan(priority)) {
    if (!implausible) return;
    // A record without the figure, featured for its implausibility, ranks by its volume.
    priority = static_cast<double>(link.volume);
  }
  const Featured candidate{implausible, priority, link, std::move(period_volumes)};
  // `later` inverts before, so the heap's front is the record that no other kept record comes
  // before; as section draws in before's order with the most important last, the front is the
  // least important kept.
  auto later = [](const Featured& x, const Featured& y) { return y.before(x); };
  // At the cap a candidate replaces the front only when the front comes before it; a candidate
  // equal to the front is dropped, so the first-added of equals stays.
  if (m_featured.size() == k_featured_records) {
    if (!m_featured.front().before(candidate)) return;
    std::pop_heap(m_featured.begin(), m_featured.end(), later);
    m_featured.pop_back();
  }
  m_featured.push_back(candidate);
  std::push_heap(m_featured.begin(), m_featured.end(), later);
}

// Key of a record's lattice segment: both ends projected, divided by m_step and rounded, so with
// step 2 the point (101.3, 40.9) becomes (51, 20). Ends on one lattice point give no key.
std::optional<std::uint64_t> LinkMap::segment_key(std::int32_t a_node, std::int32_t b_node) const {
  const NodePoint* a = m_nodes.find(a_node);
  const NodePoint* b = m_nodes.find(b_node);
  if (a == nullptr || b == nullptr) return std::nullopt;
  const auto [ax, ay] = project(a->x, a->y);
  const auto [bx, by] = project(b->x, b->y);
  long qa[2] = {std::lround(ax / m_step), std::lround(ay / m_step)};
  long qb[2] = {std::lround(bx / m_step), std::lround(by / m_step)};
  if (qa[0] == qb[0] && qa[1] == qb[1]) return std::nullopt;
  // When merged, the smaller end goes first so A→B and B→A share one segment; otherwise the
  // direction stays in the key and each way is its own line, shifted apart in section.
  if (m_merged && std::make_pair(qa[0], qa[1]) > std::make_pair(qb[0], qb[1])) std::swap(qa, qb);
  return key_of(qa[0], qa[1], qb[0], qb[1]);
}

// Must run before the first add, which sizes each segment's period arrays by m_periods.size(). At
// most k_map_periods periods are kept; m_periods_given lets the note say how many were given.
void LinkMap::set_periods(const std::vector<PeriodEntry>& periods) {
  m_periods_given = periods.size();
  m_periods.assign(periods.begin(), periods.begin() + static_cast<std::ptrdiff_t>(std::min(periods.size(), k_map_periods)));
  m_period_max_volume.assign(m_periods.size(), 0.0f);
  m_period_records.assign(m_periods.size(), {});
}

// Runs after every add, since it reads m_featured and m_segments. Rows with equal key must stand
// together; each run is one link, used only when the volume at its first row was found.
void LinkMap::add_period_counts(const PeriodCounts& counts, const std::vector<PeriodVolume>& volumes,
                                const PeriodComparisons& comparisons) {
  const std::size_t periods = m_periods.size();
  if (periods == 0 || counts.empty()) return;
  std::unordered_map<std::uint64_t, std::size_t> featured;
  for (const Featured& f : m_featured) featured.emplace(pair_key(f.link.a_node, f.link.b_node), 0);
  for (std::size_t first = 0; first < counts.rows.size();) {
    // The run [first, end) holds every row of one link; first moves past it before any skip, so
    // the loop always advances.
    std::size_t end = first + 1;
    while (end < counts.rows.size() && counts.rows[end].key() == counts.rows[first].key()) ++end;
    const PeriodCount& link = counts.rows[first];
    const bool evaluated = volumes[first].found;
    const std::size_t begin = first;
    first = end;
    if (!evaluated) continue;
    const std::optional<std::uint64_t> key = segment_key(link.a_node, link.b_node);
    // The same test as add's: only links with both points enter the period legends' counts, even
    // when too short for a segment.
    const bool drawn = m_nodes.find(link.a_node) != nullptr && m_nodes.find(link.b_node) != nullptr;
    Segment* segment = nullptr;
    if (key) {
      const auto found = m_segments.find(*key);
      if (found != m_segments.end()) segment = &found->second;
    }
    std::vector<std::uint8_t>* featured_codes = nullptr;
    // A featured link gets its own codes, reset to 0 for every period before the loop fills the
    // usable ones.
    if (featured.count(pair_key(link.a_node, link.b_node)) != 0) {
      featured_codes = &m_featured_codes[pair_key(link.a_node, link.b_node)];
      featured_codes->assign(periods * k_period_count_measures, 0);
    }
    for (std::size_t p = 0; p < periods; ++p) {
      // The total class's comparison, else the classes' summed when they
      // make the link volume, each column once.
      const PeriodComparisons::Comparison* total = nullptr;
      double volume = 0.0, count = 0.0;
      bool complete = true, twice = false, any = false;
      std::uint64_t columns = 0;
      // Rows of other periods are skipped; a row with a negative value is the total class, the
      // others are columns whose bits must cover 0 .. m_counted_values − 1 exactly once.
      for (std::size_t i = begin; i < end; ++i) {
        const PeriodCount& row = counts.rows[i];
        if (counts.strata[static_cast<std::size_t>(row.stratum)].period != m_periods[p].name) continue;
        any = true;
        const PeriodComparisons::Comparison& c = comparisons.comparison_of(static_cast<std::uint32_t>(i));
        if (row.value < 0) {
          total = &c;
          continue;
        }
        const std::uint64_t column = std::uint64_t{1} << row.value;
        twice = twice || (columns & column) != 0;
        columns |= column;
        volume += c.volume;
        count += c.count;
        complete = complete && c.complete;
      }
      if (!any) continue;
      // A complete total wins. Otherwise the columns are summed only if none repeats, all are
      // complete and they form the full set: with m_counted_values = 3 the bits must be 0b111.
      if (total != nullptr) {
        if (!total->complete) continue;
        volume = total->volume;
        count = total->count;
      } else if (twice || !complete || m_counted_values <= 0 || m_counted_values > 63 ||
                 columns != (std::uint64_t{1} << m_counted_values) - 1) {
        continue;
      }
      // Figures in the table's order of its count measures: GEH on hourly flows over the period's
      // hours, volume/count, difference, percent difference; a zero count leaves the ratios NaN,
      // so class 0.
      constexpr double none = std::numeric_limits<double>::quiet_NaN();
      const double figures[k_period_count_measures] = {
          hourly_geh(volume, count, m_periods[p].hours), count != 0.0 ? volume / count : none, volume - count,
          count != 0.0 ? 100.0 * (volume - count) / count : none};
      for (std::size_t m = 0; m < k_period_count_measures; ++m) {
        const std::uint8_t code = class_code(k_measures[m], figures[m]);
        // Period legend counts cover drawn links; segment codes keep the most severe class of the
        // segment's links, as in add.
        if (drawn) ++m_period_records[p][m][code];
        if (segment != nullptr) {
          std::uint8_t& held = m_period_codes[(segment->index * periods + p) * k_period_count_measures + m];
          if (severity_of(k_measures[m], code) > severity_of(k_measures[m], held)) held = code;
        }
        if (featured_codes != nullptr) (*featured_codes)[p * k_period_count_measures + m] = code;
      }
    }
  }
}

// The legends of one measure for each period, hidden: a count measure's
// classes with the records of each, volume's from the period's largest.
std::string LinkMap::period_legends(std::size_t measure, std::int64_t drawn) const {
  std::string legends;
  // Only the first k_period_measures measures have period legends; the script falls back to the
  // whole day's legend for the others.
  if (measure >= k_period_measures) return legends;
  const MeasureInfo& info = k_measures[measure];
  for (std::size_t p = 0; p < m_periods.size(); ++p) {
    std::string legend = "<div class=\"legend\" data-m=\"" + std::string(info.key) + "\" data-p=\"" +
                         std::to_string(p + 1) + "\" hidden>";
    if (info.measure == MapMeasure::volume) {
      // Each volume class spans a quarter of the period's largest volume: with a largest of 8,000
      // the swatches read 0–2,000 up to 6,000–8,000.
      const double largest = static_cast<double>(m_period_max_volume[p]);
      if (!(largest > 0.0))
        legend += swatch(k_grey, "no link record carries volume in " + m_periods[p].name, 0);
      for (std::size_t c = 0; largest > 0.0 && c < info.classes; ++c)
        legend += swatch(info.bounds[c].colour,
                         "volume " + num(largest * static_cast<double>(c) / static_cast<double>(info.classes), 0) +
                             "\u2013" + num(largest * static_cast<double>(c + 1) / static_cast<double>(info.classes), 0),
                         static_cast<int>(c + 1));
    } else {
      const auto& records = m_period_records[p][measure];
      std::int64_t with = 0;
      for (std::size_t c = 0; c < info.classes; ++c) {
        with += records[c + 1];
        legend += swatch(info.bounds[c].colour,
                         std::string(info.bounds[c].label) + " (" + num(static_cast<double>(records[c + 1]), 0) + ")",
                         static_cast<int>(c + 1));
      }
      // Drawn records without a class in this period get one grey entry with their number; `with`
      // sums classes 1..classes.
      if (drawn > with)
        legend += swatch(k_grey, "no count of " + m_periods[p].name + " (" + num(static_cast<double>(drawn - with), 0) + ")", 0);
    }
    // The dashed sample appears only when some drawn record is marked.
    if (m_marked_records > 0)
      legend += mark_swatch(m_analysis ? k_construction_mark : k_screenline_mark,
                            m_analysis ? "dashed: construction code" : "dashed: screenline");
    legends += legend + "</div>";
  }
  return legends;
}

// Renders the whole map section; `ranked` is the table of largest differences in its order, whose
// records get numbered markers.
std::string LinkMap::section(const std::vector<const EvaluatedLink*>& ranked) const {
  std::vector<std::uint64_t> keys;
  keys.reserve(m_segments.size());
  double total_length = 0.0;
  for (const auto& [key, segment] : m_segments) {
    keys.push_back(key);
    // Decodes key_of's fields: bx − ax from bits 16 and 48, by − ay from bits 0 and 32; times
    // m_step this is the segment's length in map units.
    const double dx = static_cast<double>(static_cast<long>(key >> 16 & 0xffff) - static_cast<long>(key >> 48));
    const double dy = static_cast<double>(static_cast<long>(key & 0xffff) - static_cast<long>(key >> 32 & 0xffff));
    total_length += std::hypot(dx, dy) * m_step;
  }
  // Sorted keys give every group a fixed order, so the same input gives the same page and class
  // strings.
  std::sort(keys.begin(), keys.end());
  // Lines are as wide as a typical link allows, within limits.
  const double typical = keys.empty() ? 25.0 : total_length / static_cast<double>(keys.size());
  // Example: an average segment of 20 units gives a factor of 0.8, of 10 units the floor 0.4, of
  // 50 units the cap 1.2.
  const double factor = std::clamp(typical / 25.0, 0.4, 1.2);
  // The width step of a volume: the same for every measure; a line without
  // the chosen measure's figure is drawn thin whatever its step.
  auto width_step = [&](float volume) {
    if (m_max_volume <= 0.0f) return 0;
    // Quarters of the largest volume: 3,000 of 8,000 gives floor(1.5) = 1; the largest itself
    // gives 4, capped to step 3.
    return std::min(k_width_steps - 1, static_cast<int>(k_width_steps * volume / m_max_volume));
  };
  auto width_of = [&](int code, int step) { return stroke_width(code == 0 ? -1 : step, factor); };
  // The line of a record: its endpoints, moved to the right-hand side when the
  // other direction is drawn too.
  auto placed = [&](std::array<double, 4> line, bool two_way, int step) {
    // The shift is half the line's width plus 0.3 × factor, leaving a gap between directions: step
    // 1 at factor 1 moves 1.15 + 0.3 = 1.45 units.
    return two_way ? shifted(line, stroke_width(step, factor) / 2.0 + 0.3 * factor) : line;
  };
  const MapMeasure shown = default_measure();
  const std::size_t shown_index = static_cast<std::size_t>(shown);
  const std::size_t volume_index = static_cast<std::size_t>(MapMeasure::volume);
  // A segment's classes with volume's filled in from the map's largest volume.
  auto segment_classes = [&](const Segment& segment) {
    Classes classes = segment.classes;
    classes[volume_index] = volume_code(segment.volume, m_max_volume);
    return classes;
  };

  // The lines grouped by the shown measure's class and the width step; each
  // group keeps its segments in order, so that the class strings of every
  // measure follow the lines as they stand in the page.
  std::map<std::pair<int, int>, std::vector<std::uint64_t>> groups;
  std::string marks;
  for (std::uint64_t key : keys) {
    const Segment& segment = m_segments.at(key);
    // std::map orders the groups by class of the shown measure, then by width step.
    groups[{segment_classes(segment)[shown_index], width_step(segment.volume)}].push_back(key);
  }
  auto line_of_segment = [&](std::uint64_t key) {
    const Segment& segment = m_segments.at(key);
    // Merged keys are drawn in lattice units inside a scale(m_step) group; other keys are scaled
    // back to map units here.
    const double unit = m_merged ? 1.0 : m_step;
    const std::array<double, 4> lattice = {static_cast<double>(key >> 48) * unit,
                                           static_cast<double>(key >> 32 & 0xffff) * unit,
                                           static_cast<double>(key >> 16 & 0xffff) * unit,
                                           static_cast<double>(key & 0xffff) * unit};
    return placed(lattice, segment.two_way, width_step(segment.volume));
  };
  std::array<std::string, k_map_measures> codes;
  const std::size_t periods = m_periods.size();
  // The classes of each period's measures, [p * k_period_measures + m].
  std::vector<std::string> period_codes(periods * k_period_measures);
  // A period's volume class comes from the period's own largest volume; count classes come from
  // add_period_counts, 0 where no period count was usable.
  auto period_classes = [&](std::size_t index, std::size_t p, std::size_t m) -> std::uint8_t {
    if (m == volume_index) return volume_code(m_period_volumes[index * periods + p], m_period_max_volume[p]);
    return m_period_codes[(index * periods + p) * k_period_count_measures + m];
  };
  std::string lines;
  for (const auto& [style, group] : groups) {
    const auto [code, step] = style;
    std::string d;
    for (std::uint64_t key : group) {
      const Segment& segment = m_segments.at(key);
      const std::array<double, 4> line = line_of_segment(key);
      append_line(d, line);
      if (segment.marked) append_line(marks, line);
      const Classes classes = segment_classes(segment);
      // One digit per segment and measure, appended in drawing order, so the nth digit belongs to
      // the nth "M" of the path data the script splits.
      for (std::size_t m = 0; m < k_map_measures; ++m) codes[m] += static_cast<char>('0' + classes[m]);
      for (std::size_t p = 0; p < periods; ++p)
        for (std::size_t m = 0; m < k_period_measures; ++m)
          period_codes[p * k_period_measures + m] += static_cast<char>('0' + period_classes(segment.index, p, m));
    }
    // A group's colour comes from the shown measure; the script recolours from the chosen legend.
    const std::string_view stroke =
        code == 0 ? k_grey : info_of(shown).bounds[static_cast<std::size_t>(code - 1)].colour;
    lines += "<path stroke=\"" + std::string(stroke) + "\" stroke-width=\"" + tenths_text(width_of(code, step)) +
             "\" data-w=\"" + std::to_string(step) + "\" d=\"" + d + "\"/>";
  }

  const std::string label = "Map of the links";
  // data-k passes the width factor to the script, which multiplies its own widths by it.
  std::string svg = "<svg class=\"map\" viewBox=\"0 0 " + tenths_text(k_width) + " " + tenths_text(m_height) +
                    "\" role=\"img\" aria-label=\"" + label + "\" data-k=\"" + csv_number(factor) +
                    "\" data-grey=\"" + std::string(k_grey) + "\">";
  // Merged lines are in lattice steps, scaled here.
  const std::string scaled = m_merged ? "<g transform=\"scale(" + csv_number(m_step) + ")\">" : "<g>";
  svg += "<g class=\"lines\">" + scaled + lines + "</g></g>";

  // The records that carry their figures, most important last (on top).
  std::vector<Featured> featured = m_featured;
  // Records equal under before fall back to their A and B nodes, so they are always drawn in the
  // same order.
  std::sort(featured.begin(), featured.end(), [](const Featured& x, const Featured& y) {
    if (x.before(y) || y.before(x)) return x.before(y);
    return std::make_pair(x.link.a_node, x.link.b_node) < std::make_pair(y.link.a_node, y.link.b_node);
  });
  // Featured lines use exact projected points, not the lattice, and sit outside the scaled group;
  // they shift only on an unmerged map.
  auto line_of = [&](const EvaluatedLink& link) -> std::optional<std::array<double, 4>> {
    const NodePoint* a = m_nodes.find(link.a_node);
    const NodePoint* b = m_nodes.find(link.b_node);
    if (a == nullptr || b == nullptr) return std::nullopt;
    const auto [ax, ay] = project(a->x, a->y);
    const auto [bx, by] = project(b->x, b->y);
    return placed({ax, ay, bx, by}, link.two_way && !m_merged, width_step(link.volume));
  };
  for (const Featured& f : featured) {
    const std::optional<std::array<double, 4>> line = line_of(f.link);
    if (!line) continue;
    std::string d;
    append_line(d, *line);
    Classes classes = classes_of(f.link);
    classes[volume_index] = volume_code(f.link.volume, m_max_volume);
    std::string code_text;
    // The first k_map_measures digits are the whole day's classes in table order; the script takes
    // digit data-i, or period p's digit at p × data-stride + data-i.
    for (std::uint8_t c : classes) code_text += static_cast<char>('0' + c);
    // Then each period's, k_map_measures a period (volume/capacity and level
    // of service the whole day's).
    const auto own = m_featured_codes.find(pair_key(f.link.a_node, f.link.b_node));
    for (std::size_t p = 0; p < periods; ++p)
      for (std::size_t m = 0; m < k_map_measures; ++m) {
        std::uint8_t c = classes[m];
        if (m == volume_index)
          c = volume_code(f.period_volumes[p], m_period_max_volume[p]);
        else if (m < k_period_count_measures)
          c = own == m_featured_codes.end() ? 0 : own->second[p * k_period_count_measures + m];
        code_text += static_cast<char>('0' + c);
      }
    const int code = classes[shown_index], step = width_step(f.link.volume);
    const std::string_view stroke =
        code == 0 ? k_grey : info_of(shown).bounds[static_cast<std::size_t>(code - 1)].colour;
    // data-f marks featured paths for the script's recolouring and for the click that shows their
    // title text.
    svg += "<path data-f=\"\" data-c=\"" + code_text + "\" data-w=\"" + std::to_string(step) + "\" stroke=\"" +
           std::string(stroke) + "\" stroke-width=\"" + tenths_text(width_of(code, step)) + "\" d=\"" + d +
           "\"><title>" + escape(title_of(f.link)) + "</title></path>";
  }
  // The marks, over every line.
  if (!marks.empty()) {
    // The marks were collected in the same units as the lines, so they go in the same scaled
    // group.
    svg += scaled + "<path stroke=\"" + std::string(m_analysis ? k_construction_mark : k_screenline_mark) +
           "\" stroke-width=\"2\" stroke-dasharray=\"5 3\" d=\"" + marks + "\"/></g>";
  }
  // The numbers of the largest differences, placed apart; a number moved
  // from its link is joined to it by a leader line.
  std::vector<std::pair<double, double>> anchors;
  std::vector<std::size_t> anchored;
  // Ranks count over all of `ranked`, so a record without points leaves a gap in the numbers
  // rather than shifting later ones.
  for (std::size_t rank = 0; rank < ranked.size(); ++rank) {
    const std::optional<std::array<double, 4>> line = line_of(*ranked[rank]);
    if (!line) continue;
    // A third of the way from its A node, so the two directions of a road
    // carry their numbers at different places.
    const double t = 1.0 / 3.0;
    anchors.push_back({(*line)[0] + ((*line)[2] - (*line)[0]) * t, (*line)[1] + ((*line)[3] - (*line)[1]) * t});
    anchored.push_back(rank);
  }
  const std::vector<Marker> markers = place_markers(anchors, k_width, m_height);
  // A leader line is drawn only for a marker moved more than half a unit from its anchor.
  for (const Marker& m : markers)
    if (std::hypot(m.x - m.anchor_x, m.y - m.anchor_y) > 0.5)
      svg += "<line x1=\"" + tenths_text(m.anchor_x) + "\" y1=\"" + tenths_text(m.anchor_y) + "\" x2=\"" +
             tenths_text(m.x) + "\" y2=\"" + tenths_text(m.y) + "\" stroke=\"#1b1b1b\" stroke-width=\"1\"/>";
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const Marker& m = markers[i];
    const EvaluatedLink& link = *ranked[anchored[i]];
    const std::string n = std::to_string(anchored[i] + 1);
    // data-show holds the A and B nodes; a click on the marker lets the script find and show that
    // link.
    svg += "<g class=\"rank\" data-show=\"" + std::to_string(link.a_node) + " " +
           std::to_string(link.b_node) + "\"><title>" + escape("Rank " + n + ": " + title_of(link)) +
           "</title><circle cx=\"" + tenths_text(m.x) + "\" cy=\"" + tenths_text(m.y) + "\" r=\"" +
           tenths_text(k_marker_radius) + "\" fill=\"#fff\" stroke=\"#1b1b1b\"/><text x=\"" + tenths_text(m.x) +
           "\" y=\"" + tenths_text(m.y + 3.5) + "\" text-anchor=\"middle\" font-size=\"10\">" + n + "</text></g>";
  }
  // Empty group that the script's show fills with the dashed line and circle of a found link.
  svg += "<g class=\"found\"></g></svg>";

  // A legend for each measure the map has figures of; the shown one visible.
  const std::int64_t drawn = m_records - m_without_points;
  std::string selector = "<select data-map=\"measure\" aria-label=\"Colour the map by\">";
  std::string legends, left_out;
  for (std::size_t m = 0; m < k_map_measures; ++m) {
    const MeasureInfo& info = k_measures[m];
    const auto& records = m_class_records[m];
    const bool volume = info.measure == MapMeasure::volume;
    // A measure of the counts is there when a record has its figure in the
    // whole day or in a period.
    bool in_a_period = false;
    for (std::size_t p = 0; p < periods && m < k_period_count_measures; ++p)
      for (std::size_t c = 1; c < m_period_records[p][m].size(); ++c) in_a_period = in_a_period || m_period_records[p][m][c] > 0;
    // A count or capacity measure with no class for any drawn record, in the day or a period, is
    // left out of the selector and named in the note; volume always stays.
    if (!volume && records[0] == drawn && !in_a_period) {
      if (drawn > 0) left_out += (left_out.empty() ? "" : ", ") + std::string(info.name);
      continue;
    }
    const std::string by = "Coloured by " + std::string(info.name) + (m == shown_index ? " (the default colouring)" : "") + ".";
    // Volume/capacity and level of service stay the whole day's in a period.
    const std::string day = periods > 0 && m >= k_period_measures
                                ? " data-day=\"" + escape("The " + std::string(info.name) +
                                                         " of the whole day: the network holds one capacity.") + "\""
                                : std::string();
    // data-i gives the script the measure's position in a featured path's digit string.
    selector += "<option value=\"" + std::string(info.key) + "\" data-i=\"" + std::to_string(m) + "\" data-by=\"" +
                escape(by) + "\"" + day + (m == shown_index ? " selected" : "") + ">" + escape(info.name) + "</option>";
    std::string legend = "<div class=\"legend\" data-m=\"" + std::string(info.key) + "\"" +
                         (m == shown_index ? "" : " hidden") + ">";
    if (volume) {
      if (!(m_max_volume > 0.0f)) {
        legend += swatch(k_grey, "no link record carries volume", 0);
      } else {
        for (std::size_t c = 0; c < info.classes; ++c) {
          // Quarters of the largest volume, matching volume's bounds of 0.25, 0.5 and 0.75.
          const double low = static_cast<double>(m_max_volume) * static_cast<double>(c) / static_cast<double>(info.classes);
          const double high = static_cast<double>(m_max_volume) * static_cast<double>(c + 1) / static_cast<double>(info.classes);
          legend += swatch(info.bounds[c].colour, "volume " + num(low, 0) + "\u2013" + num(high, 0),
                           static_cast<int>(c + 1));
        }
      }
    } else {
      for (std::size_t c = 0; c < info.classes; ++c)
        legend += swatch(info.bounds[c].colour,
                         std::string(info.bounds[c].label) + " (" + num(static_cast<double>(records[c + 1]), 0) + ")",
                         static_cast<int>(c + 1));
      // Drawn records without the figure get one grey entry with their number.
      if (records[0] > 0)
        legend += swatch(k_grey, std::string(info.without) + " (" + num(static_cast<double>(records[0]), 0) + ")", 0);
    }
    if (m_marked_records > 0)
      legend += mark_swatch(m_analysis ? k_construction_mark : k_screenline_mark,
                            m_analysis ? "dashed: construction code" : "dashed: screenline");
    // Each measure's legend is followed by its hidden period legends; the script shows the one
    // matching measure and period, else the whole day's.
    legends += legend + "</div>" + period_legends(m, drawn);
    // Left-out measures never reach here, so their digit strings stay bare and the starts_with
    // test below skips them.
    codes[m].insert(0, "<pre hidden class=\"mapcodes\" data-m=\"" + std::string(info.key) + "\">");
    codes[m] += "</pre>";
    for (std::size_t p = 0; p < periods && m < k_period_measures; ++p) {
      std::string& own = period_codes[p * k_period_measures + m];
      own.insert(0, "<pre hidden class=\"mapcodes\" data-m=\"" + std::string(info.key) + "\" data-p=\"" +
                        std::to_string(p + 1) + "\">");
      own += "</pre>";
    }
  }
  selector += "</select>";
  // The periods' choice: the whole day, then each period.
  std::string period_selector;
  if (periods > 0) {
    // data-stride tells the script how many digits each period takes on a featured path; option
    // value p + 1 matches the codes' and legends' data-p.
    period_selector = "<label>Period <select data-map=\"period\" data-stride=\"" + std::to_string(k_map_measures) +
                      "\" aria-label=\"Colour the map by the figures of a period\">"
                      "<option value=\"0\" data-by=\"\" selected>whole day</option>";
    for (std::size_t p = 0; p < periods; ++p) {
      const PeriodEntry& period = m_periods[p];
      std::string by = "Period " + period.name + " (" +
                       (period.group ? "group " + std::to_string(*period.group) : std::string("every group")) +
                       (period.hours ? ", " + csv_number(*period.hours) + " hours" : std::string()) +
                       "): its volumes, and its counts where a link has them" +
                       (period.hours ? " (GEH on hourly flows)." : ".");
      period_selector += "<option value=\"" + std::to_string(p + 1) + "\" data-by=\"" + escape(by) + "\">" +
                         escape(period.name) + "</option>";
    }
    period_selector += "</select></label>";
  }
  std::string data;
  for (std::size_t m = 0; m < k_map_measures; ++m)
    if (codes[m].starts_with("<pre")) {
      data += codes[m];
      for (std::size_t p = 0; p < periods && m < k_period_measures; ++p) data += period_codes[p * k_period_measures + m];
    }
  // Search lines are escaped for HTML; the script reads them back through textContent.
  data += "<pre hidden class=\"maplinks\">" + escape(m_search) + "</pre><pre hidden class=\"mapnodes\">";
  // One line per searched node: number, projected x and y (empty without a point) and its id,
  // tab-separated; the script zooms to a found link from x and y.
  for (std::size_t node = 0; node < m_search_nodes.size(); ++node) {
    if (!m_search_nodes[node]) continue;
    const std::int32_t number = static_cast<std::int32_t>(node);
    data += std::to_string(number);
    if (const NodePoint* point = m_nodes.find(number)) {
      const auto [x, y] = project(point->x, point->y);
      data += "\t" + tenths_text(x) + "\t" + tenths_text(y);
    } else {
      data += "\t\t";
    }
    std::string id;
    // An empty node map gives no id; ids get the same tab and line-end cleaning as search text.
    append_search_text(id, m_node_ids.empty() ? std::string_view() : m_node_ids.id(number));
    data += "\t" + escape(id) + "\n";
  }
  data += "</pre>";

  std::string width_legend = "<div class=\"legend\">";
  // Widths scale the volume; without a record that carries volume every line
  // has the thinnest width: one sentence, not a scale from 0 to 0.
  if (!(m_max_volume > 0.0f))
    width_legend += "Every line has the same width: widths show volume, and no link record carries any.";
  else
    width_legend += periods > 0 ? "Line width by volume of the whole day:" : "Line width by volume:";
  // Width steps by quarters of the largest volume, matching width_step.
  for (int step = 0; m_max_volume > 0.0f && step < k_width_steps; ++step) {
    const double low = static_cast<double>(m_max_volume) * step / k_width_steps;
    const double high = static_cast<double>(m_max_volume) * (step + 1) / k_width_steps;
    // Each swatch's height is the step's width at factor 1.
    width_legend += "<span><i style=\"background:#555;height:" + num(stroke_width(step, 1.0), 1) + "px\"></i>" +
                    num(low, 0) + "\u2013" + num(high, 0) + "</span>";
  }
  width_legend += "</div>";

  // The controls start hidden and the script unhides them, so without scripts the page shows only
  // the default colouring.
  const std::string controls =
      "<div class=\"mapctl\" hidden><label>Colour by " + selector + "</label>" + period_selector +
      "<label>Find a link <input type=\"search\" class=\"mapfind\" placeholder=\"A and B node, link id or "
      "street name\" aria-label=\"Find a link by A and B node, link id or street name\"></label></div>";
  const std::string by = "<p class=\"mapby\">Coloured by " + std::string(info_of(shown).name) +
                         " (the default colouring).</p>";

  // The note adds a sentence for each condition met: left-out measures, side-by-side directions,
  // rank markers, merging, missing points and the search cap.
  std::string note = num(static_cast<double>(m_records), 0) + " link records.";
  if (!left_out.empty())
    note += " No record has the figures to colour the map by " + left_out + ", so those colourings are left out.";
  if (!m_merged && m_two_way_records > 0)
    note += " The two directions of a two-way road are drawn side by side, each on its right-hand side.";
  if (!markers.empty())
    note += " Numbers 1 to " + std::to_string(ranked.size()) +
            " mark the records of the table of largest differences, in its order; a number that would hide another "
            "stands apart, joined to its link by a line.";
  if (m_merged)
    note += " The network is drawn at page scale: points are rounded to a lattice of " + num(m_step, 1) +
            " map units (the map is 1,000 wide), records on the same lattice segment are drawn once in the class "
            "of the worst, and shorter records are left out. NXLINKS.GEOJSON holds every record.";
  if (m_without_points > 0) {
    const bool one = m_without_points == 1;
    note += " " + num(static_cast<double>(m_without_points), 0) + (one ? " record is" : " records are") +
            " not drawn: a node has no point in NXNODES.CSV (node" + (m_missing_nodes.size() == 1 ? "" : "s");
    for (std::size_t i = 0; i < m_missing_nodes.size(); ++i)
      note += (i == 0 ? " " : ", ") + std::to_string(m_missing_nodes[i]);
    // A full list of missing nodes ends with "and more".
    note += m_missing_nodes.size() == k_missing_nodes_listed ? " and more)." : ").";
  }
  // Only when the search stopped at k_searchable_records does the note say so.
  if (static_cast<std::size_t>(m_records) > m_searchable)
    note += " The search finds the first " + num(static_cast<double>(m_searchable), 0) + " of the " +
            num(static_cast<double>(m_records), 0) + " records; NXLINKS.CSV holds every one.";
  note += " Hover over a coloured line for its figures";
  if (m_implausible_records > 0)
    note += " (an implausible link of the data checks, grey or not, carries them too, with the checks it fails)";
  note += "; with scripts on, a choice above the map colours it by another measure";
  if (periods > 0)
    note += ", another by the volumes and counts of a period of " + std::string(k_period_map_file_name) +
            (m_periods_given > periods ? " (the first " + std::to_string(periods) + " of its " +
                                             std::to_string(m_periods_given) + ")"
                                       : std::string());
  note += ", the search box finds a link by its A and B node (number or original id), link id or "
          "street name, the wheel zooms, dragging pans, a double click shows the whole map again and a tap shows "
          "the figures below the map.";
  // On the page: heading, controls, caption, legends, width legend, map, hit list, info line,
  // note, then the hidden data the script reads.
  return "<section class=\"mapsec\"><h2>" + label + "</h2>" + controls + by + legends + width_legend + svg +
         "<ul class=\"mapfound\"></ul><p class=\"mapinfo\"></p><p class=\"note\">" + escape(note) + "</p>" + data +
         "</section>";
}

}  // namespace norax
