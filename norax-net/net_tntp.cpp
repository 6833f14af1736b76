// norax-net tntp: a network of the Transportation Networks for Research
// collection (its _net.tntp link file and _flow.tntp equilibrium flows) to a
// loaded network.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "net_csv.h"
#include "net_network_csv.h"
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
    "alternative time = free-flow time, no counts and no screenlines. Lengths\n"
    "are stored in hundredths of a mile and times in hundredths of a minute.\n"
    "  --length-unit U      unit of the length column: miles (default), feet,\n"
    "                       km or meters\n"
    "  --capacity-factor F  capacity = capacity x F (default 1)\n"
    "  --lane-capacity C    lanes = capacity / C rounded, at least 1 (default 1800)\n"
    "  --ft-map T:FT,...    facility type of each link_type; a link_type not\n"
    "                       named keeps its own number as FT\n"
    "  --area-type N        area type of every link (default 1)\n"
    "  --nodes FILE         node coordinates (a _node.tntp file or a GeoJSON file\n"
    "                       of points with an id): the area type then comes in\n"
    "                       rings of the distance of the link's midpoint from the\n"
    "                       centroid of all nodes, as a share of the largest\n"
    "                       node distance; longitude/latitude are scaled by the\n"
    "                       cosine of the mean latitude\n"
    "  --area-rings R,...   the ring bounds for --nodes (default 0.1,0.25,0.5,0.75:\n"
    "                       area types 1 to 5)\n"
    "  --clamp              a value too large for its field is stored as the\n"
    "                       largest the field holds; without it such a value is\n"
    "                       an error. Either way the values are counted per\n"
    "                       column on standard error.\n"
    "  --text TEXT          network text of the header (default: the file name)\n"
    "FT goes into the 8-bit type field and lanes into the 4-bit field, as a run\n"
    "with a non-empty PROFILE.MAS reads them.\n";

namespace {

struct TntpOptions {
  double length_factor = 1.0;
  double capacity_factor = 1.0;
  double lane_capacity = 1800.0;
  std::map<long, long> ft_map;
  long area_type = 1;
  std::string nodes;
  std::vector<double> rings{0.1, 0.25, 0.5, 0.75};
  bool clamp = false;
  std::string text;
};

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;)
    if (word != ";") words.push_back(word.back() == ';' ? word.substr(0, word.size() - 1) : word);
  return words;
}

bool is_whole(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct NetRow {
  int line;
  std::vector<std::string> cells;
};

// The link rows of a _net.tntp file: after <END OF METADATA>, every line that
// is neither blank nor a "~" heading.
std::vector<NetRow> read_net(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Failure{path + ": cannot read the file"};
  std::vector<NetRow> rows;
  bool metadata = true;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (metadata) {
      if (line.find("<END OF METADATA>") != std::string::npos) metadata = false;
      continue;
    }
    std::vector<std::string> cells = words_of(line);
    if (cells.empty() || cells[0][0] == '~') continue;
    rows.push_back({number, cells});
  }
  if (metadata) throw Failure{path + ": no <END OF METADATA> line"};
  return rows;
}

struct Flow {
  double volume;
  double cost;
};

// Flows by (from, to); parallel links keep their file order.
std::map<std::pair<long, long>, std::vector<Flow>> read_flows(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Failure{path + ": cannot read the file"};
  std::map<std::pair<long, long>, std::vector<Flow>> flows;
  std::string line;
  for (int line_number = 1; std::getline(in, line); ++line_number) {
    std::vector<std::string> cells = words_of(line);
    if (cells.size() < 4 || !is_whole(cells[0])) continue;  // headings and metadata
    std::string where = path + ": row " + std::to_string(line_number) + ", column ";
    long from = std::lround(number(cells[0], where + "From"));
    long to = std::lround(number(cells[1], where + "To"));
    flows[{from, to}].push_back({number(cells[2], where + "Volume"), number(cells[3], where + "Cost")});
  }
  return flows;
}

struct Point {
  double x, y;
};

// Node coordinates from a _node.tntp file (node, X, Y per line) or from a
// GeoJSON file of points whose properties hold an "id".
std::map<long, Point> read_nodes(const std::string& path, bool& lon_lat) {
  std::ifstream in(path);
  if (!in) throw Failure{path + ": cannot read the file"};
  std::map<long, Point> nodes;
  std::string line;
  bool geojson = path.size() >= 8 && path.substr(path.size() - 8) == ".geojson";
  for (int line_number = 1; std::getline(in, line); ++line_number) {
    std::string where = path + ": row " + std::to_string(line_number) + ", column ";
    if (geojson) {
      std::size_t id = line.find("\"id\"");
      std::size_t coordinates = line.find("\"coordinates\"");
      if (id == std::string::npos || coordinates == std::string::npos) continue;
      std::size_t id_start = line.find_first_of("0123456789", id);
      std::size_t open = line.find('[', coordinates);
      std::size_t comma = line.find(',', open);
      std::size_t close = line.find(']', comma);
      if (id_start == std::string::npos || open == std::string::npos || comma == std::string::npos ||
          close == std::string::npos)
        throw Failure{path + ": row " + std::to_string(line_number) + ": a point without an id and two coordinates"};
      std::size_t id_end = line.find_first_not_of("0123456789", id_start);
      long node = std::lround(number(line.substr(id_start, id_end - id_start), where + "id"));
      auto trimmed = [](std::string s) {
        s.erase(0, s.find_first_not_of(" "));
        s.erase(s.find_last_not_of(" ") + 1);
        return s;
      };
      nodes[node] = {number(trimmed(line.substr(open + 1, comma - open - 1)), where + "coordinates"),
                     number(trimmed(line.substr(comma + 1, close - comma - 1)), where + "coordinates")};
    } else {
      std::vector<std::string> cells = words_of(line);
      if (cells.size() < 3 || !is_whole(cells[0])) continue;  // the heading
      nodes[std::lround(number(cells[0], where + "node"))] = {number(cells[1], where + "X"),
                                                                 number(cells[2], where + "Y")};
    }
  }
  if (nodes.empty()) throw Failure{path + ": no node coordinates"};
  lon_lat = geojson;
  if (!geojson) {
    lon_lat = true;
    for (const auto& [node, point] : nodes) lon_lat = lon_lat && std::fabs(point.x) <= 180 && std::fabs(point.y) <= 90;
  }
  return nodes;
}

TntpOptions parse(const Arguments& args) {
  TntpOptions options;
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--clamp") {
      options.clamp = true;
      continue;
    }
    if (i + 1 >= args.size()) throw Failure{option + ": a value is missing"};
    const std::string& value = args[++i];
    if (option == "--length-unit") {
      const std::map<std::string, double> k_units = {
          {"miles", 1.0}, {"feet", 1.0 / 5280.0}, {"km", 1.0 / 1.609344}, {"meters", 1.0 / 1609.344}};
      auto unit = k_units.find(value);
      if (unit == k_units.end()) throw Failure{"--length-unit: miles, feet, km or meters expected"};
      options.length_factor = unit->second;
    } else if (option == "--capacity-factor") {
      options.capacity_factor = option_real(value, option);
    } else if (option == "--lane-capacity") {
      options.lane_capacity = option_real(value, option);
      if (options.lane_capacity <= 0) throw Failure{"--lane-capacity: must be above 0"};
    } else if (option == "--ft-map") {
      for (const std::string& pair : split_csv(value)) {
        std::size_t colon = pair.find(':');
        if (colon == std::string::npos) throw Failure{"--ft-map: \"" + pair + "\" is not LINK_TYPE:FT"};
        options.ft_map[option_number(pair.substr(0, colon), option)] = option_number(pair.substr(colon + 1), option);
      }
    } else if (option == "--area-type") {
      options.area_type = option_number(value, option);
    } else if (option == "--nodes") {
      options.nodes = value;
    } else if (option == "--area-rings") {
      options.rings.clear();
      for (const std::string& ring : split_csv(value)) options.rings.push_back(option_real(ring, option));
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
  FieldCheck(const char* column_name, const char* unit_name, int field_bits)
      : column(column_name), unit(unit_name), bits(field_bits) {}
  const char* column;
  const char* unit;
  int bits;
  long count = 0;
  std::string first;

  std::uint32_t fit(long long value, bool clamp, const std::string& where) {
    long long largest = (1LL << bits) - 1;
    if (value < 0) throw Failure{where + ": negative value"};
    if (value <= largest) return static_cast<std::uint32_t>(value);
    if (count++ == 0) first = where;
    return clamp ? static_cast<std::uint32_t>(largest) : 0;
  }
};

}  // namespace


int tntp_verb(const Arguments& args) {
  if (args.size() < 3) throw Failure{"usage: norax-net tntp NET.TNTP FLOW.TNTP OUTPUT [options] (see --help)"};
  TntpOptions options = parse(args);
  const std::string& net_path = args[0];
  std::vector<NetRow> rows = read_net(net_path);
  auto flows = read_flows(args[1]);

  bool lon_lat = false;
  std::map<long, Point> nodes;
  Point centre{0, 0};
  double x_scale = 1.0, largest_distance = 0.0;
  if (!options.nodes.empty()) {
    nodes = read_nodes(options.nodes, lon_lat);
    for (const auto& [node, point] : nodes) {
      centre.x += point.x / static_cast<double>(nodes.size());
      centre.y += point.y / static_cast<double>(nodes.size());
    }
    if (lon_lat) x_scale = std::cos(centre.y * 3.14159265358979323846 / 180.0);
    for (const auto& [node, point] : nodes)
      largest_distance = std::max(largest_distance, std::hypot((point.x - centre.x) * x_scale, point.y - centre.y));
  }

  HeaderSpec header;
  header.text = options.text.empty() ? net_path.substr(net_path.find_last_of('/') + 1) : options.text;
  header.text.resize(std::min<std::size_t>(header.text.size(), network_format::k_text_chars));
  FieldCheck checks[] = {
      {"init_node", "", 16}, {"term_node", "", 16},       {"capacity", "vehicles", 20},
      {"length", "1/100 mile", 12}, {"free_flow_time", "1/100 minute", 12}, {"Cost", "1/100 minute", 15},
      {"link_type", "facility type", 8}, {"lanes", "lanes", 4}, {"area type", "area type", 8},
      {"Volume", "vehicles", 31},
  };
  enum { a_node, b_node, capacity, length, ff_time, cost, link_type, lanes, area, volume };

  std::vector<LinkSpec> links;
  links.reserve(rows.size());
  std::uint32_t largest_node = 0;
  for (const NetRow& row : rows) {
    auto where = [&](const std::string& column) {
      return net_path + ": row " + std::to_string(row.line) + ", column " + column;
    };
    if (row.cells.size() < 10)
      throw Failure{net_path + ": row " + std::to_string(row.line) + ": " + std::to_string(row.cells.size()) +
                    " columns, 10 expected (init_node .. link_type)"};
    auto cell = [&](std::size_t index, const char* column) { return number(row.cells[index], where(column)); };
    long long from = std::llround(cell(0, "init_node"));
    long long to = std::llround(cell(1, "term_node"));
    auto found = flows.find({static_cast<long>(from), static_cast<long>(to)});
    if (found == flows.end() || found->second.empty())
      throw Failure{where("init_node") + ": no flow for the link " + std::to_string(from) + "-" + std::to_string(to) +
                    " in " + args[1]};
    Flow flow = found->second.front();
    found->second.erase(found->second.begin());

    LinkSpec link;
    link.a_node = checks[a_node].fit(from, false, where("init_node"));
    link.b_node = checks[b_node].fit(to, false, where("term_node"));
    largest_node = std::max({largest_node, link.a_node, link.b_node});
    double vehicles = cell(2, "capacity") * options.capacity_factor;
    link.capacity = checks[capacity].fit(std::llround(vehicles), options.clamp, where("capacity"));
    long long lane_count = std::max(1LL, std::llround(vehicles / options.lane_capacity));
    link.type4 = checks[lanes].fit(lane_count, options.clamp, where("capacity") + " (lanes)");
    link.distance = checks[length].fit(std::llround(cell(3, "length") * options.length_factor * 100.0), options.clamp,
                                       where("length"));
    link.ff_time = checks[ff_time].fit(std::llround(cell(4, "free_flow_time") * 100.0), options.clamp,
                                       where("free_flow_time"));
    link.alt_time = link.ff_time;
    long type = std::lround(cell(9, "link_type"));
    auto mapped = options.ft_map.find(type);
    link.type8 = checks[link_type].fit(mapped == options.ft_map.end() ? type : mapped->second, options.clamp,
                                       where("link_type"));
    long long at = options.area_type;
    if (!nodes.empty()) {
      auto a = nodes.find(static_cast<long>(from));
      auto b = nodes.find(static_cast<long>(to));
      if (a == nodes.end() || b == nodes.end())
        throw Failure{where(a == nodes.end() ? "init_node" : "term_node") + ": node " +
                      std::to_string(a == nodes.end() ? from : to) + " has no coordinates in " + options.nodes};
      double x = (a->second.x + b->second.x) / 2 - centre.x;
      double y = (a->second.y + b->second.y) / 2 - centre.y;
      double share = largest_distance > 0 ? std::hypot(x * x_scale, y) / largest_distance : 0.0;
      at = 1 + std::count_if(options.rings.begin(), options.rings.end(), [&](double ring) { return share >= ring; });
    }
    link.area_type = checks[area].fit(at, options.clamp, where("link_type") + " (area type)");
    link.check = 1;
    long long congested = std::llround(flow.cost * 100.0);
    link.congested_times = {static_cast<std::int16_t>(checks[cost].fit(congested, options.clamp, where("Cost")))};
    link.volumes = {static_cast<std::int32_t>(checks[volume].fit(std::llround(flow.volume), options.clamp,
                                                                 where("Volume")))};
    links.push_back(std::move(link));
  }
  header.node_range = static_cast<std::int32_t>(largest_node);

  std::string problems;
  for (const FieldCheck& check : checks) {
    if (check.count == 0) continue;
    std::string line = net_path + ": " + std::to_string(check.count) + " links: " + check.column + " (" + check.unit +
                       ") does not fit its " + std::to_string(check.bits) + "-bit field, first at " +
                       check.first.substr(net_path.size() + 2);
    if (options.clamp) std::cerr << "norax-net: " << line << "; clamped\n";
    else problems += (problems.empty() ? "" : "\nnorax-net: ") + line;
  }
  if (!problems.empty()) throw Failure{problems + "\nnorax-net: --clamp stores the largest value each field holds"};

  NetworkFileBuilder file(header);
  const std::size_t per_record =
      static_cast<std::size_t>((k_max_record_words - 1) / network_format::entry_words(1, 1));
  for (std::size_t first = 0; first < links.size(); first += per_record)
    file.links(std::vector<LinkSpec>(links.begin() + static_cast<std::ptrdiff_t>(first),
                                     links.begin() + static_cast<std::ptrdiff_t>(std::min(links.size(), first + per_record))));
  file.write(args[2]);
  return 0;
}

}  // namespace norax::tools
