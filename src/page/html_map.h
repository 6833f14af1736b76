// The map of NORAX.HTML: the evaluated link records drawn where NXNODES.CSV
// puts their nodes, as one inline SVG that fits the page width and prints.
//
// Validation run: records with a count coloured by their GEH class, the other
// records thin and grey, screenline records marked by a dark dashed line, the records of
// the page's table of largest differences numbered by their rank there.
// Analysis run: records with a capacity coloured by level of service, records
// with a construction code marked by a purple dashed line. Line width grows with volume
// in four steps. The two directions of a two-way road are drawn side by side,
// each on its right-hand side, so each direction's colour shows.
//
// The map is 1000 units wide and at most 720 high (at least 160): the
// bounding box of the points of NXNODES.CSV, north up, fits inside a margin
// of 12 units at one scale for both axes, centred; with longitude and
// latitude the longitude is first multiplied by the cosine of the middle
// latitude (page/map_projection.h). Line widths and the sideways shift of a
// direction are in units of the page at a scale of 1.
//
// The drawing keeps the page light whatever the network's size: points are
// rounded to a lattice of 0.1 units; when the nodes are too dense to tell
// the directions apart at page scale (less than 36 square units a node), to
// a lattice of about 150,000 cells on which records that fall on the same
// lattice segment are drawn once in the colour of the worst of them,
// directions merged. Records shorter than a
// lattice step are not drawn. What the map holds is therefore bounded by the
// lattice, not by the number of records. The up to 2,000 records that matter
// most (the implausible links of the data checks first, then the largest GEH,
// or highest volume/capacity) carry their figures, shown on hover, an
// implausible link's with the checks it fails; a small inline script adds zoom, pan and the figures on a tap, and
// the map is whole without it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "eval/data_checks.h"
#include "eval/evaluated_link.h"
#include "input/node_coordinates.h"
#include "page/map_projection.h"

namespace norax {

// CSS of the map, for the page's style sheet, and its script.
extern const std::string_view k_map_style;
extern const std::string_view k_map_script;

class LinkMap : public LinkObserver {
 public:
  LinkMap(const NodeCoordinates& nodes, bool analysis, double speed_limit_mph = k_default_speed_limit_mph);
  void add(const EvaluatedLink& link) override;

  // The map's section of the page. `ranked` are the records of the page's
  // table of largest differences, in its order; they are numbered on the map.
  std::string section(const std::vector<const EvaluatedLink*>& ranked) const;

  // Records not drawn because a node has no point, and the first such nodes.
  std::int64_t records_without_points() const { return m_without_points; }
  const std::vector<std::int32_t>& nodes_without_points() const { return m_missing_nodes; }

  double width() const { return k_width; }
  double height() const { return m_height; }
  // Where a point of NXNODES.CSV lies on the map, in map units.
  std::pair<double, double> project(double x, double y) const;

 private:
  static constexpr double k_width = 1000.0;
  struct Segment {
    std::uint8_t colour = 0;  // 0 grey; validation 1..3 GEH class; analysis 1..6 level of service
    bool marked = false;  // a screenline, or a construction code
    bool two_way = false;
    float volume = 0.0f;
  };
  struct Featured {
    bool implausible;  // ahead of every other record
    double priority;
    EvaluatedLink link;
    bool before(const Featured& other) const {
      return implausible != other.implausible ? !implausible : priority < other.priority;
    }
  };

  int colour_of(const EvaluatedLink& link) const;
  bool marked(const EvaluatedLink& link) const;
  std::string title_of(const EvaluatedLink& link) const;

  const NodeCoordinates& m_nodes;
  bool m_analysis;
  double m_speed_limit;
  // Map x = m_left + projected x, map y = m_top + projected y: the points'
  // box centred on the map.
  MapProjection m_projection;
  double m_left = 0.0, m_top = 0.0, m_height = 0.0;
  double m_step = 0.1;  // lattice step, map units
  bool m_merged = false;
  std::unordered_map<std::uint64_t, Segment> m_segments;
  std::vector<Featured> m_featured;  // a min-heap on priority
  std::int64_t m_records = 0;
  std::int64_t m_without_points = 0;
  std::vector<std::int32_t> m_missing_nodes;
  std::int64_t m_class_records[8] = {};
  std::int64_t m_marked_records = 0;  // drawn dashed (screenline or construction code)
  std::int64_t m_two_way_records = 0;
  std::int64_t m_implausible_records = 0;
  float m_max_volume = 0.0f;
};

}  // namespace norax
