// norax-net tntp: a network of the Transportation Networks for Research
// collection (its _net.tntp link file and _flow.tntp equilibrium flows) to a
// loaded network.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include "base/fixed_text.h"
#include "net_area_types.h"
#include "net_crs.h"
#include "net_csv.h"
#include "net_joins.h"
#include "net_network_csv.h"
#include "net_nodes.h"
#include "net_verbs.h"
#include "network_writer.h"

namespace norax::tools {

const char* const k_tntp_help =
    "usage: norax-net tntp NET.TNTP FLOW.TNTP OUTPUT [options]\n"
    "\n"
    "Writes a loaded network with one one-way entry per link of NET.TNTP, in its\n"
    "order: A and B from init_node and term_node, capacity (vehicles), length,\n"
    "free-flow time from free_flow_time, the volume (rounded) and the congested\n"
    "time from the Volume and Cost of the same link in FLOW.TNTP, check value 1,\n"
    "alternative time = free-flow time, no screenlines. Lengths are stored in\n"
    "hundredths of a mile and times in hundredths of a minute. Options go\n"
    "before or after the file names, as --name VALUE or --name=VALUE:\n"
    "  --length-unit U      unit of the length column: miles (default), feet,\n"
    "                       km or meters\n"
    "  --capacity-factor F  capacity = capacity x F (default 1)\n"
    "  --lane-capacity C    lanes = capacity / C rounded, at least 1 (default 1800)\n"
    "  --ft-map T:FT,...    facility type of each link_type; a link_type not\n"
    "                       named keeps its own number as FT\n"
    "  --area-type N        area type of every link (default 1)\n"
    "  --counts FILE        counts (CSV, column count, obs_volume or volume; or a\n"
    "                       GMNS measurement.csv) by from_node_id and\n"
    "                       to_node_id, or by link_id: the link's place in\n"
    "                       NET.TNTP counted from 1\n"
    "  --join auto|link_id|nodes   key of the --counts rows (default auto:\n"
    "                       link_id where a row has one, else the node pair; a\n"
    "                       row giving both must name the same link)\n"
    "  --unmatched error|warn   a count row that matches no link: an error\n"
    "                       (default), or passed over and counted\n"
    "  --period NAME        the time_period of the --counts rows joined\n"
    "  --periods, --classes, --total, --period-hours, --count-columns,\n"
    "  --station-column     counts by period, class and station, as for build\n"
    "                       (NXCOUNTS.CSV and NXPERIODMAP.CSV beside OUTPUT; the\n"
    "                       network has one group and one value column)\n"
    "  --nodes FILE         node coordinates (a _node.tntp file, a GMNS node table\n"
    "                       or a GeoJSON file of points with an id), written to\n"
    "                       NXNODES.CSV beside OUTPUT; without --area-type the area\n"
    "                       type then comes in rings of the distance of the link's\n"
    "                       midpoint from the centroid of all nodes (or\n"
    "                       --area-center), as a share of the largest node\n"
    "                       distance; longitude/latitude are scaled by the\n"
    "                       cosine of the mean latitude\n"
    "  --area-rings R,...   the ring bounds for --nodes (default 0.1,0.25,0.5,0.75:\n"
    "                       area types 1 to 5)\n"
    "  --area-center X,Y    the centre of the rings, in the nodes' coordinates\n"
    "  --crs EPSG:N         the nodes' coordinate reference system: NXNODES.CSV\n"
    "                       gets longitude and latitude (WGS 84); rings are\n"
    "                       measured in the projected units\n"
    "  --renumber           numbers the nodes 1..N in ascending order of their\n"
    "                       numbers and writes NXNODEMAP.CSV (node,id) beside OUTPUT\n"
    "  --clamp              a value too large for its field is stored as the\n"
    "                       largest the field holds; without it such a value is\n"
    "                       an error naming the first and the option that helps;\n"
    "                       clamped values are counted per column on standard\n"
    "                       error.\n"
    "  --text TEXT          network text of the header (default: the file name)\n"
    "FT goes into the 8-bit type field and lanes into the 4-bit field, as a run\n"
    "with a non-empty PROFILE.MAS reads them.\n";

namespace {

// A value rounded to a whole number, held at the ends of long long: a value
// too large to round (1e300) is then too large for its field, never a
// wrapped negative.
long long whole(double value) {
  // Just under the largest long long (about 9.22e18), so llround only gets values it can hold and
  // anything larger sticks at the end of the range.
  constexpr double k_limit = 9.2e18;
  if (value >= k_limit) return std::numeric_limits<long long>::max();
  if (value <= -k_limit) return std::numeric_limits<long long>::min();
  return std::llround(value);
}

struct TntpOptions {
  double length_factor = 1.0;  // miles per unit
  double capacity_factor = 1.0;
  double lane_capacity = 1800.0;
  // link_type to FT; a later pair for the same link_type replaces an earlier one.
  std::map<long, long> ft_map;
  AreaOptions area;
  std::string nodes;
  std::string counts;
  JoinOptions join;
  std::string crs;
  bool clamp = false;
  bool renumber = false;
  std::string text;
};

// line keeps the file's line number for messages and for the count keys' place text.
struct NetRow {
  int line;
  std::vector<std::string> cells;
};

// The link rows of a _net.tntp file: after <END OF METADATA>, every line that
// is neither blank nor a "~" heading.
std::vector<NetRow> read_net(const std::string& path) {
  TextLines in(path);
  std::vector<NetRow> rows;
  bool metadata = true;
  std::string line;
  while (in.next(line)) {
    const int number = in.number();
    if (metadata) {
      // The marker line itself is skipped too; everything before it is metadata, even lines that
      // look like links.
      if (line.find("<END OF METADATA>") != std::string::npos) metadata = false;
      continue;
    }
    std::vector<std::string> cells = tntp_words(line);
    // A line whose first word starts with ~ is the column heading.
    if (cells.empty() || cells[0][0] == '~') continue;
    rows.push_back({number, cells});
  }
  // Without the marker no link row is ever taken, so the file is refused instead of read as empty.
  if (metadata) throw Failure{path + ": no <END OF METADATA> line"};
  return rows;
}

struct Flow {
  double volume;
  double cost;
};

// Flows by (from, to); parallel links keep their file order.
std::map<std::pair<long, long>, std::vector<Flow>> read_flows(const std::string& path) {
  TextLines in(path);
  std::map<std::pair<long, long>, std::vector<Flow>> flows;
  std::string line;
  while (in.next(line)) {
    const int line_number = in.number();
    std::vector<std::string> cells = tntp_words(line);
    // Rows with fewer than four words or a first word that is not all digits are skipped without a
    // message.
    if (cells.size() < 4 || !is_digits(cells[0])) continue;  // headings and metadata
    std::string where = path + ": row " + std::to_string(line_number) + ", column ";
    long from = whole(number(cells[0], where + "From"));
    long to = whole(number(cells[1], where + "To"));
    // Parallel links append in file order; tntp_verb takes them from the front, so the k-th net
    // row of a node pair gets the k-th flow row.
    flows[{from, to}].push_back({number(cells[2], where + "Volume"), number(cells[3], where + "Cost")});
  }
  return flows;
}

// Options arrive already split into name and value; for --clamp and --renumber the value is not
// read.
TntpOptions parse(const std::vector<std::pair<std::string, std::string>>& given) {
  TntpOptions options;
  for (const auto& [option, value] : given) {
    if (option == "--clamp") {
      options.clamp = true;
    } else if (option == "--renumber") {
      options.renumber = true;
    } else if (option == "--length-unit") {
      options.length_factor = miles_per(value);
      // miles_per gives 0 for a unit it does not know, which is how an unknown name is caught.
      if (options.length_factor == 0) throw Failure{"--length-unit: \"" + value + "\": miles, feet, km or meters expected"};
    } else if (option == "--capacity-factor") {
      options.capacity_factor = option_real(value, option);
      if (options.capacity_factor <= 0) throw Failure{"--capacity-factor: " + value + " is not above 0"};
    } else if (option == "--lane-capacity") {
      options.lane_capacity = option_real(value, option);
      if (options.lane_capacity <= 0) throw Failure{"--lane-capacity: " + value + " is not above 0"};
    } else if (option == "--ft-map") {
      // --ft-map 1:11,2:21 maps link_type 1 to FT 11 and 2 to FT 21; FT codes outside 1..99 are
      // refused.
      for (const std::string& pair : split_csv(value)) {
        std::size_t colon = pair.find(':');
        if (colon == std::string::npos) throw Failure{"--ft-map: \"" + pair + "\" is not LINK_TYPE:FT"};
        long code = option_number(pair.substr(colon + 1), option);
        if (code < 1 || code > 99) throw Failure{"--ft-map: \"" + pair + "\": FT codes lie in 1..99"};
        options.ft_map[option_number(pair.substr(0, colon), option)] = code;
      }
    } else if (apply_area_option(option, value, options.area) || apply_join_option(option, value, options.join)) {
    } else if (option == "--crs") {
      options.crs = epsg_code(value, option);
    } else if (option == "--nodes") {
      options.nodes = value;
    } else if (option == "--counts") {
      options.counts = value;
    } else if (option == "--text") {
      options.text = value;
    } else {
      throw Failure{"unknown option " + option};
    }
  }
  return options;
}

// One column of the link file that goes into a bit field: its values that do
// not fit are counted, and the first of them is remembered for the message.
struct FieldCheck {
  // One per column, shared by all rows: fit runs on each value, and after the loop the counts
  // decide between a note per column with --clamp and a single error without it.
  FieldCheck(const char* column_name, std::uint32_t largest_value, std::string largest_in_unit, std::string helps)
      : column(column_name), largest(largest_value), largest_text(std::move(largest_in_unit)), help(std::move(helps)) {}
  const char* column;
  std::uint32_t largest;
  std::string largest_text;  // in the column's own unit
  std::string help;          // what helps besides --clamp
  long count = 0;
  std::string first;

  // A negative value stops the run even with --clamp. Without --clamp a value too large returns 0,
  // which is never written, since tntp_verb throws before building the file when any count is
  // non-zero.
  std::uint32_t fit(long long value, bool clamp, const std::string& where, const std::string& text) {
    if (value < 0) throw Failure{where + ": " + text + " is negative"};
    if (value <= largest) return static_cast<std::uint32_t>(value);
    // Only the first value that does not fit sees count 0, so first keeps that value's place and
    // text.
    if (count++ == 0) first = where + ": " + text;
    return clamp ? largest : 0;
  }
};

}  // namespace

// Reads the link and flow files whole, builds one LinkSpec per net row through the checks, numbers
// the nodes once all are known, joins counts, then writes the network and its companion files as
// one set.
int tntp_verb(const Arguments& args) {
  ParsedArguments parsed = parse_arguments(args, {"--clamp", "--renumber"});
  if (parsed.files.size() != 3) throw Failure{"usage: norax-net tntp NET.TNTP FLOW.TNTP OUTPUT [options] (see --help)"};
  TntpOptions options = parse(parsed.options);
  // The network written here has one group and one value column, so period and class options are
  // checked against those.
  check_join_options(options.join, 1, 1);
  const std::string& net_path = parsed.files[0];
  const std::string& flow_path = parsed.files[1];
  const std::string& output = parsed.files[2];
  std::vector<NetRow> rows = read_net(net_path);
  auto flows = read_flows(flow_path);

  const AreaOptions& area = options.area;
  // Rings and a fixed area type exclude each other, a centre needs rings, and rings or a CRS need
  // --nodes; all of this is checked before anything depends on it.
  if (area.area_type && area.rings_given) throw Failure{"--area-type and --area-rings: give one of them"};
  if (area.center && !area.rings_given) throw Failure{"--area-center: goes with --area-rings"};
  if ((area.rings_given || !options.crs.empty()) && options.nodes.empty())
    throw Failure{std::string(area.rings_given ? "--area-rings: measures the distances of" : "--crs: reprojects") +
                  " the node coordinates of --nodes FILE: give it"};
  NodeCoordinates nodes;
  std::optional<AreaRings> rings;
  if (!options.nodes.empty()) {
    nodes = read_node_coordinates(options.nodes);
    // A CRS other than EPSG:4326 means the coordinates are not longitude and latitude; the flag is
    // set before the rings are built from these nodes.
    if (!options.crs.empty() && options.crs != "EPSG:4326") nodes.lon_lat = false;
    // With coordinates and no --area-type, area types come in rings.
    if (!area.area_type) rings.emplace(nodes, area);
  }

  HeaderSpec header;
  // Without --text the header text is the net file's name after its last slash; a path with no
  // slash is kept whole, since npos + 1 is 0.
  header.text = options.text.empty() ? net_path.substr(net_path.find_last_of('/') + 1) : options.text;
  header.text.resize(std::min<std::size_t>(header.text.size(), network_format::k_text_chars));
  const std::string length_unit = length_unit_name(options.length_factor);
  // Each column's field limit, that limit in the column's own unit and the option that helps: with
  // feet the length limit reads 40.95 * 5280 = 216216 feet.
  FieldCheck checks[] = {
      {"capacity", 1048575, "1048575 vehicles after --capacity-factor", "--capacity-factor scales the column"},
      {"length", 4095, fixed_text(40.95 / options.length_factor, 2, Zeros::dropped) + " " + length_unit,
       "--length-unit names the column's unit"},
      {"free_flow_time", 4095, "40.95 minutes", ""},
      {"Cost", 32767, "327.67 minutes", ""},
      {"link_type", 255, "255", "--ft-map gives codes"},
      {"lanes", 15, "15 lanes", "--lane-capacity sets the capacity of a lane"},
      {"Volume", 2147483647, "2147483647", ""},
      {"count", 524287, "524287", ""},
  };
  // These indices must stay in the order of checks.
  enum { capacity, length, ff_time, cost, link_type, lanes, volume, count };

  std::vector<LinkSpec> links;
  std::vector<LinkKey> keys;
  links.reserve(rows.size());
  // Numbers are fixed only by settle() once every node is added, which is why A and B are filled
  // in after the row loop.
  NodeNumbers numbers(options.renumber, 65535);
  for (const NetRow& row : rows) {
    auto where = [&](const std::string& column) {
      return net_path + ": row " + std::to_string(row.line) + ", column " + column;
    };
    // Ten columns through link_type are required; more are allowed.
    if (row.cells.size() < 10)
      throw Failure{net_path + ": row " + std::to_string(row.line) + ": " + std::to_string(row.cells.size()) +
                    " columns, 10 expected (init_node .. link_type)"};
    auto cell = [&](std::size_t index, const char* column) { return number(row.cells[index], where(column)); };
    long long from = whole(cell(0, "init_node"));
    long long to = whole(cell(1, "term_node"));
    // The flows are keyed by long, so from and to are narrowed for the lookup.
    auto found = flows.find({static_cast<long>(from), static_cast<long>(to)});
    if (found == flows.end() || found->second.empty())
      throw Failure{where("init_node") + ": no flow for the link " + std::to_string(from) + "-" + std::to_string(to) +
                    " in " + flow_path};
    // The first unused flow of the pair is taken and removed; a pair with fewer flow rows than net
    // rows fails on the surplus net row, while flow rows left over are not reported.
    Flow flow = found->second.front();
    found->second.erase(found->second.begin());

    LinkSpec link;
    numbers.add(node_key(row.cells[0]), where("init_node"));
    numbers.add(node_key(row.cells[1]), where("term_node"));
    // The key's link_id is the row's place among the links counted from 1, as --counts link_id
    // expects, and it carries the node pair for a node join.
    keys.push_back({std::to_string(links.size() + 1), node_key(row.cells[0]), node_key(row.cells[1]), false,
                    net_path + ": row " + std::to_string(row.line)});
    double vehicles = cell(2, "capacity") * options.capacity_factor;
    link.capacity = checks[capacity].fit(whole(vehicles), options.clamp, where("capacity"), row.cells[2]);
    // Scaled capacity over --lane-capacity, rounded, at least 1: 4000 vehicles at 1800 give 2
    // lanes, 30000 give 17, above the 15 the field holds, and the message points at the capacity
    // column.
    long long lane_count = std::max(1LL, whole(vehicles / options.lane_capacity));
    link.type4 = checks[lanes].fit(lane_count, options.clamp, where("capacity"),
                                   row.cells[2] + " (" + std::to_string(lane_count) + " lanes)");
    // Hundredths of a mile: 2.5 miles gives 250; 40.95 miles is the most that fits.
    link.distance = checks[length].fit(whole(cell(3, "length") * options.length_factor * 100.0), options.clamp,
                                       where("length"), row.cells[3]);
    link.ff_time = checks[ff_time].fit(whole(cell(4, "free_flow_time") * 100.0), options.clamp,
                                       where("free_flow_time"), row.cells[4]);
    // The alternative time is the free-flow time.
    link.alt_time = link.ff_time;
    long type = whole(cell(9, "link_type"));
    auto mapped = options.ft_map.find(type);
    // A mapped link_type gives its FT, an unmapped one stands as its own code; either way it must
    // lie in 0..255.
    link.type8 = checks[link_type].fit(mapped == options.ft_map.end() ? type : mapped->second, options.clamp,
                                       where("link_type"), row.cells[9]);
    // Without rings every link gets --area-type or 1; with rings both end nodes need coordinates,
    // and the first one missing is named.
    long long at = area.area_type.value_or(1);
    if (rings) {
      auto a = nodes.points.find(node_key(row.cells[0]));
      auto b = nodes.points.find(node_key(row.cells[1]));
      if (a == nodes.points.end() || b == nodes.points.end())
        throw Failure{where(a == nodes.points.end() ? "init_node" : "term_node") + ": node " +
                      std::to_string(a == nodes.points.end() ? from : to) + " has no coordinates in " + options.nodes};
      at = rings->area_type(a->second, b->second);
    }
    // A ring's area type above 255 is held at 255.
    link.area_type = static_cast<std::uint32_t>(std::min(at, 255LL));
    link.check = 1;
    // Hundredths of a minute in an int16: 5.5 minutes gives 550, and 327.67 minutes is the most
    // that fits.
    long long congested = whole(flow.cost * 100.0);
    link.congested_times = {static_cast<std::int16_t>(
        checks[cost].fit(congested, options.clamp, where("Cost") + " of " + flow_path, fixed_text(flow.cost, 6, Zeros::dropped)))};
    // The volume rounded to a whole number, at most the int32 maximum.
    link.volumes = {static_cast<std::int32_t>(checks[volume].fit(
        whole(flow.volume), options.clamp, where("Volume") + " of " + flow_path, fixed_text(flow.volume, 6, Zeros::dropped)))};
    links.push_back(std::move(link));
  }
  // Every node is added by now, so numbering can be settled and each link given its stored A and
  // B.
  numbers.settle();
  for (std::size_t i = 0; i < links.size(); ++i) {
    links[i].a_node = numbers.number(keys[i].from);
    links[i].b_node = numbers.number(keys[i].to);
  }
  // Taken from the last entry of ids(); 0 when no node was added.
  header.node_range = numbers.ids().empty() ? 0 : static_cast<std::int32_t>(numbers.ids().rbegin()->first);

  std::optional<JoinedCounts> counts;
  if (!options.counts.empty()) {
    // totals holds one optional count per link in link order; a link with no count row keeps its
    // count unset, and its rounded count goes through the count check.
    counts = read_counts(options.counts, keys, options.join);
    for (std::size_t i = 0; i < links.size(); ++i)
      if (const std::optional<JoinedCount>& joined = counts->totals[i])
        links[i].count = checks[count].fit(whole(joined->count), options.clamp, joined->where, joined->text);
  }

  long not_fitting = 0;
  const FieldCheck* first = nullptr;
  // Values that did not fit are summed over all columns; the first column in checks order with any
  // is the one the error names.
  for (const FieldCheck& check : checks) {
    if (check.count == 0) continue;
    not_fitting += check.count;
    if (first == nullptr) first = &check;
    if (options.clamp)
      NoteLine() << net_path << ": " << check.count << " values of " << check.column
                << " clamped to " << check.largest_text << ", first at " << check.first << "\n";
  }
  // One error covers them all: a capacity of 2000000 names its row, the 1048575 limit, the
  // --capacity-factor hint and the total that do not fit.
  if (first != nullptr && !options.clamp)
    throw Failure{first->first + " does not fit: the field holds at most " + first->largest_text + " (" + first->help +
                  (first->help.empty() ? "" : "; ") + "--clamp stores the largest value; " +
                  std::to_string(not_fitting) + " values in all do not fit)"};

  // Reprojection comes after the rings were measured, so rings use the projected units and only
  // NXNODES.CSV gets longitude and latitude.
  if (!options.crs.empty())
    reproject_to_lon_lat(nodes, options.crs);
  else if (!options.nodes.empty() && !nodes.lon_lat)
    NoteLine() << options.nodes
              << ": the coordinates are not longitude and latitude and no crs is known: NXNODES.CSV holds them as "
                 "they are, for the page's map (--crs EPSG:N reprojects them; a run with LINKGEO stops)\n";

  NetworkFileBuilder file(header);
  // Links are cut into LINK records of as many one-group, one-value entries as a record holds; the
  // last may be shorter.
  const std::size_t per_record =
      static_cast<std::size_t>((k_max_record_words - 1) / network_format::entry_words(1, 1));
  for (std::size_t first_link = 0; first_link < links.size(); first_link += per_record)
    file.links(std::vector<LinkSpec>(
        links.begin() + static_cast<std::ptrdiff_t>(first_link),
        links.begin() + static_cast<std::ptrdiff_t>(std::min(links.size(), first_link + per_record))));
  // The network and the files beside it are one set: all of them, or none.
  NetworkOutputs outputs(output);
  {
    // The block ends the byte vector's life once the network has been handed over, before the node
    // and period files are written.
    const std::vector<std::uint8_t> bytes = file.bytes();
    outputs.network(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  write_node_files(outputs, numbers, options.nodes.empty() ? nullptr : &nodes, options.renumber);
  // Each entry's stored A and B after numbering, for NXCOUNTS.CSV's a and b columns.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> entry_nodes;
  entry_nodes.reserve(links.size());
  for (const LinkSpec& link : links) entry_nodes.emplace_back(link.a_node, link.b_node);
  // Without --counts a null pointer is passed in place of the joined counts.
  write_period_files(outputs, counts ? &*counts : nullptr, options.join, entry_nodes);
  // Called only after every file was handed to outputs; a Failure before it leaves commit
  // uncalled.
  outputs.commit();
  return 0;
}

}  // namespace norax::tools
