// The map of NORAX.HTML: the evaluated link records drawn where NXNODES.CSV
// puts their nodes, as one inline SVG that fits the page width and prints.
//
// The map can be coloured by any of the measures of k_map_measures (GEH class,
// volume/count, difference, percent difference, volume, volume/capacity,
// level of service), each with its classes and legend. The page shows the
// default colouring without scripts and says which it is: GEH class in a
// validation run with counts, level of service in an analysis run with
// capacities, volume otherwise (so a map without counts is never an empty
// legend). With scripts on, a selector recolours the map: every line carries
// its class for each measure once (one character a line and measure), and the
// script regroups the lines by the chosen measure's class. A record without
// the measure's figure (no count, no capacity) is thin and grey. Screenline
// records (validation) or records with a construction code (analysis) are
// marked by a dashed line. Line width grows with volume in four steps. The two
// directions of a two-way road are drawn side by side, each on its right-hand
// side, so each direction's colour shows.
//
// With periods (NXPERIODMAP.CSV, or the periods NXCOUNTS.CSV names without
// it) a second selector picks a period, or the whole day: a period colours
// the lines by the volume of its group (every group for a period without
// one), summed over the value columns of the link volume as the counts by
// period take it, and by its comparisons with the counts of the period
// (GEH on the period's hourly flows); volume/capacity and level of service
// stay the whole day's. Line widths stay the whole day's volume. Each period
// adds one character a line for each of its five measures, so the map holds
// at most k_map_periods of them.
//
// The records of the page's table of largest differences are numbered on the
// map; the numbers are placed apart so none hides another, each joined to its
// link by a leader line when it had to move. A search box (with scripts on)
// finds a link by its A and B node (numbers or the original ids of
// NXNODEMAP.CSV), its link id or its street name (NXLINKMAP.CSV), shows its
// figures and marks its place on the map; the search holds the first
// k_searchable_records records, one compact line each.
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
// lattice segment are drawn once in the class of the worst of them for each
// measure, directions merged. Records shorter than a lattice step are not
// drawn. What the map holds is therefore bounded by the lattice, not by the
// number of records, apart from the search's lines. The up to 2,000 records
// that matter most (the implausible links of the data checks first, then the
// largest GEH, or highest volume/capacity) carry their figures, shown on
// hover, an implausible link's with the checks it fails; the script adds
// zoom, pan, the figures on a tap, the selector and the search, and the map
// is whole without it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "eval/data_checks.h"
#include "eval/evaluated_link.h"
#include "eval/period_fit.h"
#include "input/link_names.h"
#include "input/node_coordinates.h"
#include "input/node_map.h"
#include "input/period_counts.h"
#include "input/period_map.h"
#include "page/map_projection.h"

namespace norax {

// CSS of the map, for the page's style sheet, and its script.
extern const std::string_view k_map_style;
extern const std::string_view k_map_script;

// The measures the map can be coloured by, in the selector's order.
enum class MapMeasure : std::uint8_t { geh, volume_count, difference, percent_difference, volume, volume_capacity, los };
inline constexpr std::size_t k_map_measures = 7;
// The records the search holds at most (one line of about 50 bytes each).
inline constexpr std::size_t k_searchable_records = 100000;
// The measures a period colours by: the first five of MapMeasure (the four
// against the count, then volume); volume/capacity and level of service stay
// the whole day's, as the network holds one capacity.
inline constexpr std::size_t k_period_measures = 5;
inline constexpr std::size_t k_period_count_measures = 4;
// The periods the map can be coloured by at most: each adds one character a
// line for each of its measures.
inline constexpr std::size_t k_map_periods = 12;

class LinkMap : public LinkObserver {
 public:
  LinkMap(const NodeCoordinates& nodes, bool analysis, const NodeMap& node_ids, const LinkNames& link_names,
          double speed_limit_mph = k_default_speed_limit_mph);
  void add(const EvaluatedLink& link) override;

  // The periods the map can also be coloured by (NXPERIODMAP.CSV's, the
  // first k_map_periods of them), set before the pass: a period's volume is
  // the stored volume of its group (every group for a period without one) in
  // the value columns of the link volume.
  void set_periods(const std::vector<PeriodEntry>& periods);
  // After the pass, with the counts by period and class: a link's figures
  // against the count of a period come from its comparisons
  // (eval/period_fit.h) of that period, those of the total class, else the
  // sum of its classes' when they cover the columns of the link volume once
  // each; a link without them has no count of the period.
  void add_period_counts(const PeriodCounts& counts, const std::vector<PeriodVolume>& volumes,
                         const PeriodComparisons& comparisons);

  // The map's section of the page. `ranked` are the records of the page's
  // table of largest differences, in its order; they are numbered on the map.
  std::string section(const std::vector<const EvaluatedLink*>& ranked) const;

  // The colouring the page shows without scripts.
  MapMeasure default_measure() const;

  // Records not drawn because a node has no point, and the first such nodes.
  std::int64_t records_without_points() const { return m_without_points; }
  const std::vector<std::int32_t>& nodes_without_points() const { return m_missing_nodes; }

  double width() const { return k_width; }
  double height() const { return m_height; }
  // Where a point of NXNODES.CSV lies on the map, in map units.
  std::pair<double, double> project(double x, double y) const;

 private:
  static constexpr double k_width = 1000.0;
  // A record's class for each measure: 0 without the measure's figure, else
  // 1 + the index of its class (volume's is set when the section is drawn,
  // from the largest volume).
  using Classes = std::array<std::uint8_t, k_map_measures>;
  struct Segment {
    Classes classes{};
    bool marked = false;  // a screenline, or a construction code
    bool two_way = false;
    float volume = 0.0f;
    std::uint32_t index = 0;  // of its figures by period
  };
  struct Featured {
    bool implausible;  // ahead of every other record
    double priority;
    EvaluatedLink link;
    std::vector<float> period_volumes;  // one per period
    bool before(const Featured& other) const {
      return implausible != other.implausible ? !implausible : priority < other.priority;
    }
  };

  Classes classes_of(const EvaluatedLink& link) const;
  bool marked(const EvaluatedLink& link) const;
  std::string title_of(const EvaluatedLink& link) const;
  void add_searchable(const EvaluatedLink& link);
  // The lattice segment of a record from A to B; none when a node has no
  // point or the record is shorter than a lattice step.
  std::optional<std::uint64_t> segment_key(std::int32_t a_node, std::int32_t b_node) const;
  std::string period_legends(std::size_t measure, std::int64_t drawn) const;

  const NodeCoordinates& m_nodes;
  bool m_analysis;
  const NodeMap& m_node_ids;
  const LinkNames& m_link_names;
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
  // Records drawn, by measure and class (index 0: without the figure).
  std::array<std::array<std::int64_t, 8>, k_map_measures> m_class_records{};
  std::int64_t m_marked_records = 0;  // drawn dashed (screenline or construction code)
  std::int64_t m_two_way_records = 0;
  std::int64_t m_implausible_records = 0;
  float m_max_volume = 0.0f;  // of the records drawn
  // The periods: for segment index i and period p, its largest volume at
  // [i * P + p] and the class of each count measure (the worst record's) at
  // [(i * P + p) * k_period_count_measures + m]; the largest volume of each
  // period, the records by count measure and class of each period, and the
  // featured records' classes by their A-B key.
  std::vector<PeriodEntry> m_periods;
  std::size_t m_periods_given = 0;
  int m_counted_values = 0;  // the value columns of the link volume
  std::vector<float> m_period_volumes;
  std::vector<std::uint8_t> m_period_codes;
  std::vector<float> m_period_max_volume;
  std::vector<std::array<std::array<std::int64_t, 8>, k_period_count_measures>> m_period_records;
  std::unordered_map<std::uint64_t, std::vector<std::uint8_t>> m_featured_codes;
  // The search: one line a record, tab-separated, and the nodes they name.
  std::string m_search;
  std::size_t m_searchable = 0;
  std::vector<bool> m_search_nodes;
};

}  // namespace norax
