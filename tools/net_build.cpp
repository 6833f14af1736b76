// norax-net build: a CSV link table to a loaded-network file, with counts,
// assigned volumes and node coordinates from tables of their own.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "net_csv.h"
#include "net_joins.h"
#include "net_network_csv.h"
#include "net_nodes.h"
#include "net_verbs.h"

namespace norax::tools {

// Usage text of the build verb. It names the options that apply_option, apply_header_option and
// parse_arguments accept, so it has to change when they do.
const char* const k_build_help =
    "usage: norax-net build LINKS.CSV OUTPUT [options]\n"
    "\n"
    "Builds a loaded network from a CSV link table, as GMNS tools and\n"
    "spreadsheets export it: the first row names the columns, in any order and\n"
    "any case; cells may be quoted; columns not listed here are passed over and\n"
    "named on standard error. Every further row is one link.\n"
    "  from_node_id, to_node_id   A node and B node (required)\n"
    "  link_id                    the link's id, for --counts and --volumes\n"
    "  directed                   false: the row gives both directions, stored as\n"
    "                             the two entries of a two-way link (default true)\n"
    "  facility_type              FT: a code, or a name mapped by --ft-map;\n"
    "  link_type                  used for FT when facility_type is not given\n"
    "  area_type, lanes\n"
    "  length                     miles, or the unit of --length-unit\n"
    "  ff_time, alt_time          free-flow and alternative time, minutes; without\n"
    "                             ff_time, free-flow time is length / free_speed\n"
    "  free_speed                 mph, or the unit of --speed-unit\n"
    "  congested_time             minutes, stored for every group; or\n"
    "  congested_time_g1 ...      one column per group\n"
    "  capacity, screenline, twoway (1 for one direction of a two-way link)\n"
    "  count (or obs_volume)      traffic count\n"
    "  check                      entry check value (default 1)\n"
    "  volume_g1_v1 ...           one column per group and value column (all of\n"
    "                             them, or none: every volume 0)\n"
    "  record                     rows with the same number, one after another,\n"
    "                             share one LINK record, and the rows keep their\n"
    "                             order; without it every entry has a record of\n"
    "                             its own\n"
    "Other columns read as 0. Entries are written in ascending (A node, B node)\n"
    "order, the order a run's dBASE lookup and two-way merge rely on, unless the\n"
    "table has a record column or --keep-order is given.\n"
    "\n"
    "Options, before or after the file names, as --name VALUE or --name=VALUE:\n"
    "  --length-unit U       miles (default), feet, km or meters\n"
    "  --speed-unit U        mph (default) or kmh\n"
    "                        (without these, a GMNS config.csv beside LINKS.CSV\n"
    "                        gives them in long_length and speed)\n"
    "  --ft-map NAME:FT,...  FT code of each facility_type or link_type name\n"
    "  --capacity-per-lane   capacity is per lane: multiply it by lanes\n"
    "  --capacity-factor F   multiply capacity by F (an hourly capacity to the\n"
    "                        network's period)\n"
    "  --counts FILE         counts by link_id or by from_node_id and to_node_id\n"
    "                        (the link table's ids), in a column count\n"
    "  --volumes FILE        assigned volumes and congested times (columns\n"
    "                        volume and travel_time, minutes, as in a GMNS link\n"
    "                        performance table), keyed the same way\n"
    "  --nodes FILE          node coordinates (GMNS node table, TNTP node file or\n"
    "                        GeoJSON points): writes NXNODES.CSV (node,x,y)\n"
    "                        beside OUTPUT\n"
    "  --renumber            numbers the nodes 1..N in ascending order of their\n"
    "                        ids and writes NXNODEMAP.CSV (node,id) beside OUTPUT\n"
    "  --keep-order          keeps the rows' order\n"
    "  --clamp               stores a value too large for its field as the\n"
    "                        largest the field holds, counted on standard error\n"
    "  --options FILE        more options, one per line (\"--name value\" or\n"
    "                        \"--name\"), as `norax-net dump` writes them; options\n"
    "                        given after it override it\n"
    "\n"
    "Header settings:\n"
    "  --groups G  --values V          groups and value columns (1..48, 1..50)\n"
    "  --style N  --weighting N  --packing N   header flags (odd packing: 16-bit\n"
    "                                  node numbers; even: 14-bit)\n"
    "  --node-range N  --group-values N,N,...  --group-text G:TEXT\n"
    "  --text TEXT  --date DDMMMYY  --time HH:MM:SS\n"
    "  --coding profile|empty   profile (default): FT in the 8-bit type field and\n"
    "                           lanes in the 4-bit field, as a run with a\n"
    "                           non-empty PROFILE.MAS reads them; empty: swapped\n"
    "\n"
    "Errors name the file, row and column, and leave OUTPUT as it was.\n";

namespace {

// Collects everything the options give; header settings go into settings through
// apply_header_option.
struct BuildOptions {
  NetworkSettings settings;
  // Zero means the unit was not given, so read_config_units may fill it in and build_verb falls
  // back to 1.0.
  double miles_per_length = 0;  // 0: not given
  double mph_per_speed = 0;
  // Names are stored in lower case, and cells are lower-cased before lookup, so mapping ignores
  // case.
  std::map<std::string, long> ft_map;  // by lower-case name
  bool capacity_per_lane = false;
  double capacity_factor = 1.0;
  std::string counts, volumes, nodes;
  bool renumber = false;
  bool clamp = false;
};

// Declared ahead because apply_options_file and apply_option call each other for --options.
void apply_option(const std::string& option, const std::string& value, BuildOptions& build);

// An options file of build: any option, one per line.
void apply_options_file(const std::string& path, BuildOptions& build) {
  for (const OptionLine& line : read_option_lines(path)) {
    try {
      // A nested --options is refused, so one options file cannot pull in another or itself.
      if (line.option == "--options") throw Failure{"--options: not inside an options file"};
      apply_option(line.option, line.value, build);
    } catch (const Failure& failure) {
      // Prefixes the file and line of the options line to the message.
      throw Failure{line.where + failure.message};
    }
  }
}

void apply_option(const std::string& option, const std::string& value, BuildOptions& build) {
  // Flags take no value, so --clamp=yes is an error.
  const bool flag = option == "--capacity-per-lane" || option == "--renumber" || option == "--clamp";
  if (flag && !value.empty()) throw Failure{option + ": takes no value"};
  // Each option overwrites what came before. An options file applied at its place in the list is
  // therefore overridden by later options.
  if (option == "--options") apply_options_file(value, build);
  else if (option == "--length-unit") {
    build.miles_per_length = miles_per(value);
    if (build.miles_per_length == 0) throw Failure{"--length-unit: \"" + value + "\": miles, feet, km or meters expected"};
  } else if (option == "--speed-unit") {
    build.mph_per_speed = mph_per(value);
    if (build.mph_per_speed == 0) throw Failure{"--speed-unit: \"" + value + "\": mph or kmh expected"};
  } else if (option == "--ft-map") {
    for (const std::string& pair : split_csv(value)) {
      // Splitting at the last colon lets a name hold colons: "ramp:east:3" maps "ramp:east" to 3.
      // A colon at the start, which means an empty name, is rejected.
      std::size_t colon = pair.rfind(':');
      if (colon == std::string::npos || colon == 0) throw Failure{"--ft-map: \"" + pair + "\" is not NAME:FT"};
      long code = option_number(pair.substr(colon + 1), option);
      if (code < 1 || code > 99) throw Failure{"--ft-map: \"" + pair + "\": FT codes lie in 1..99"};
      // When a name appears twice, the later code wins.
      build.ft_map[NamedCells::lower_case(pair.substr(0, colon))] = code;
    }
  } else if (option == "--capacity-per-lane") build.capacity_per_lane = true;
  else if (option == "--capacity-factor") {
    build.capacity_factor = option_real(value, option);
    if (build.capacity_factor <= 0) throw Failure{"--capacity-factor: " + value + " is not above 0"};
  } else if (option == "--counts") build.counts = value;
  else if (option == "--volumes") build.volumes = value;
  else if (option == "--nodes") build.nodes = value;
  else if (option == "--renumber") build.renumber = true;
  else if (option == "--clamp") build.clamp = true;
  else if (!apply_header_option(option, value, build.settings)) throw Failure{"unknown option " + option};
}

BuildOptions parse_options(const std::vector<std::pair<std::string, std::string>>& options) {
  BuildOptions build;
  for (const auto& [option, value] : options) apply_option(option, value, build);
  return build;
}

// Units a GMNS config.csv beside the link table gives, where options did not.
void read_config_units(const std::string& links_path, BuildOptions& build) {
  // The config file is looked for in the link table's own folder.
  std::string path = folder_of(links_path) + "config.csv";
  // When only one unit was given by option, the file is still read, and unit() leaves the given
  // one alone.
  if ((build.miles_per_length != 0 && build.mph_per_speed != 0) || !std::filesystem::exists(path)) return;
  CsvTable config(path, "column names");
  NamedCells named(config);
  // Only the first row of the config is read; an empty table changes nothing.
  if (config.rows.empty()) return;
  const CsvTable::Row& row = config.rows.front();
  auto unit = [&](const char* column, double (*factor)(const std::string&), double& out) {
    std::string text = named.get(row, column);
    if (out != 0 || text.empty()) return;
    out = factor(text);
    if (out == 0) throw Failure{config.where(row, named.spelled(column)) + ": unit \"" + text + "\" is not known"};
  };
  unit("long_length", miles_per, build.miles_per_length);
  unit("speed", mph_per, build.mph_per_speed);
}

// Matches the prefixes of per-group columns, so one outside --groups/--values can be told apart
// from an ordinary unknown column.
bool is_volume_like(const std::string& name) {
  return name.rfind("volume_g", 0) == 0 || name.rfind("congested_time_g", 0) == 0;
}

// A link entry on its way to the file, and where it comes from.
struct Entry {
  LinkSpec link;
  // Points into the link table's rows, which must outlive the entries; both live in build_verb.
  const CsvTable::Row* row;
  LinkKey key;
  // The row's record cell. Adjacent entries with equal keys share a LINK record.
  std::string record_key;
};

// Values too large for their fields: an error, or with --clamp the largest
// value the field holds, counted per column for one line on standard error.
class FieldFitter {
 public:
  // The path is kept so report() can strip it from each location it prints.
  FieldFitter(std::string path, bool clamp) : m_path(std::move(path)), m_clamp(clamp) {}

  // `stored` in the file's units; `largest_text` is the field's largest value
  // in the column's own unit; `help` the option that helps besides --clamp.
  std::uint32_t fit(double stored, std::uint32_t largest, const std::string& where, const std::string& column,
                    const std::string& value, const std::string& largest_text, const std::string& help) {
    // A negative value is an error even with --clamp.
    if (stored < 0) throw Failure{where + ": " + value + " is negative"};
    // Callers round before calling, so the conversion here only drops an exact .0.
    if (stored <= largest) return static_cast<std::uint32_t>(stored);
    if (!m_clamp)
      throw Failure{where + ": " + value + " does not fit: the field holds at most " + largest_text + " (" + help +
                    (help.empty() ? "" : "; ") + "--clamp stores the largest value)"};
    Clamped& clamped = m_clamped[column];
    // The first clamp in a column records its place and the limit text; later ones only count.
    if (clamped.count++ == 0) {
      clamped.first = where;
      clamped.largest = largest_text;
    }
    return largest;
  }

  void report() const {
    for (const auto& [column, clamped] : m_clamped)
      std::cerr << "norax-net: " << m_path << ": " << clamped.count << " values of " << column << " clamped to "
                << clamped.largest << ", first at " << clamped.first.substr(m_path.size() + 2) << "\n";
  }

 private:
  struct Clamped {
    long count = 0;
    std::string first, largest;
  };
  std::string m_path;
  bool m_clamp;
  std::map<std::string, Clamped> m_clamped;
};

std::optional<bool> truth(const std::string& text) {
  std::string t = NamedCells::lower_case(text);
  // Case-insensitive; any text outside these ten spellings gives nullopt, which the caller turns
  // into an error.
  if (t == "true" || t == "t" || t == "1" || t == "yes" || t == "y") return true;
  if (t == "false" || t == "f" || t == "0" || t == "no" || t == "n") return false;
  return std::nullopt;
}

std::string two_places(double value) { return decimal_text(value, 2); }

}  // namespace

// Steps run in order: options, column checks, one or two entries per row, joins of counts and
// volumes, node numbering, order, packing into records, then warnings. The file is written last,
// so any Failure before that leaves OUTPUT untouched.
int build_verb(const Arguments& args) {
  // These are the options that take no value, so parse_arguments does not consume the next
  // argument for them.
  ParsedArguments parsed = parse_arguments(args, {"--capacity-per-lane", "--renumber", "--keep-order", "--clamp"});
  if (parsed.files.size() != 2) throw Failure{"usage: norax-net build LINKS.CSV OUTPUT [options] (see --help)"};
  const std::string& links_path = parsed.files[0];
  const std::string& output = parsed.files[1];
  BuildOptions build = parse_options(parsed.options);
  read_config_units(links_path, build);
  // Without an option or a config unit, the columns are taken to be in miles and mph.
  const double miles_per_length = build.miles_per_length != 0 ? build.miles_per_length : 1.0;
  const double mph_per_speed = build.mph_per_speed != 0 ? build.mph_per_speed : 1.0;
  const std::string length_unit = length_unit_name(miles_per_length);
  NetworkSettings& settings = build.settings;
  HeaderSpec& header = settings.header;
  check_header_limits(header);
  const int groups = header.groups;
  const int values = header.values;
  // --volumes fills exactly one volume and one congested time per link, so the header must have
  // one group and one value column.
  if (!build.volumes.empty() && (groups != 1 || values != 1))
    throw Failure{"--volumes fills one group and one value column; the header has --groups " + std::to_string(groups) +
                  " --values " + std::to_string(values)};

  CsvTable table(links_path, "column names");
  NamedCells named(table);
  std::set<std::string> known = {"link_id", "from_node_id", "to_node_id", "directed", "dir_flag", "length",
                                 "lanes", "capacity", "free_speed", "facility_type", "link_type", "area_type",
                                 "ff_time", "alt_time", "congested_time", "count", "obs_volume", "screenline",
                                 "twoway", "check", "record"};
  for (int g = 1; g <= groups; ++g) {
    known.insert(congested_column(g));
    for (int v = 1; v <= values; ++v) known.insert(volume_column(g, v));
  }
  std::string passed_over;
  for (const std::string& name : table.names) {
    std::string key = NamedCells::lower_case(name);
    // Columns with empty names are skipped without a warning.
    if (known.count(key) || key.empty()) continue;
    // With --groups 2, for example, a column volume_g3_v1 is an error rather than a silently
    // ignored column.
    if (is_volume_like(key))
      throw Failure{links_path + ": row 1: column \"" + name + "\" is not one of --groups " + std::to_string(groups) +
                    " --values " + std::to_string(values)};
    passed_over += (passed_over.empty() ? "" : ", ") + name;
  }
  for (const char* required : {"from_node_id", "to_node_id"})
    if (!named.has(required)) throw Failure{links_path + ": row 1: no column " + required};
  if (named.has("count") && named.has("obs_volume"))
    throw Failure{links_path + ": row 1: both count and obs_volume give the count; keep one"};
  const std::string count_column = named.has("obs_volume") ? "obs_volume" : "count";
  bool any_volume_column = false;
  for (int g = 1; g <= groups; ++g)
    for (int v = 1; v <= values; ++v) any_volume_column = any_volume_column || named.has(volume_column(g, v));
  for (int g = 1; g <= groups; ++g)
    for (int v = 1; v <= values; ++v) {
      std::string name = volume_column(g, v);
      // Volume columns are all or none: once any one is present, every group/value pair must be.
      if (build.volumes.empty() && any_volume_column && !named.has(name))
        throw Failure{links_path + ": row 1: no column " + name + " (--groups " + std::to_string(groups) +
                      " --values " + std::to_string(values) + ", or --volumes FILE)"};
      if (!build.volumes.empty() && named.has(name))
        throw Failure{links_path + ": row 1: column " + name + " and --volumes both give the volumes; keep one"};
    }

  // An odd packing flag means 16-bit node numbers, which sets the node limit of 65535 instead of
  // 16383 below.
  const bool wide_nodes = (header.packing_flag & 1) != 0;
  const bool record_column = named.has("record");
  FieldFitter fitter(links_path, build.clamp);
  std::vector<Entry> entries;
  entries.reserve(table.rows.size());
  for (const CsvTable::Row& row : table.rows) {
    auto where = [&](const std::string& name) { return table.where(row, named.spelled(name)); };
    auto cell = [&](const std::string& name) { return named.get(row, name); };
    auto value = [&](const std::string& name) { return number(cell(name), where(name)); };
    // Rounds the cell to a whole number and fits it, using the limit as the text of the error.
    auto whole = [&](const std::string& name, std::uint32_t largest) {
      return fitter.fit(std::round(value(name)), largest, where(name), name, cell(name), std::to_string(largest), "");
    };
    // The field holds hundredths of a minute up to 4095: 1.5 minutes is stored as 150, and 40.95
    // minutes is the most it can hold.
    auto hundredths = [&](const std::string& name, double minutes, const std::string& shown) {
      return fitter.fit(std::round(minutes * 100), 4095, where(name), name, shown, "40.95 minutes", "");
    };
    LinkSpec link;
    // FT: a code, or a name through --ft-map.
    std::string ft_name = named.has("facility_type") && !cell("facility_type").empty() ? "facility_type"
                          : named.has("link_type")                                     ? "link_type"
                                                                                       : "facility_type";
    std::string ft_text = cell(ft_name);
    // The map is consulted first, so a mapped name wins even if it looks numeric.
    auto mapped = build.ft_map.find(NamedCells::lower_case(ft_text));
    double ft_code = 0;
    if (mapped != build.ft_map.end()) ft_code = static_cast<double>(mapped->second);
    else {
      char* end = nullptr;
      ft_code = std::strtod(ft_text.c_str(), &end);
      // strtod must use the whole text: "3.6" rounds to 4, "Freeway" without a map entry is an
      // error, and empty text gives 0.
      if (!ft_text.empty() && *end != '\0')
        throw Failure{where(ft_name) + ": \"" + ft_text + "\" has no FT code (--ft-map " + ft_text + ":CODE,...)"};
      ft_code = std::round(ft_code);
    }
    // With profile coding, FT has the 8-bit field (255) and lanes the 4-bit one (15); with empty
    // coding the limits swap. The hint in the error differs to match.
    const std::uint32_t ft_largest = settings.profile_coding ? 255 : 15;
    std::uint32_t ft = fitter.fit(ft_code, ft_largest, where(ft_name), ft_name, ft_text, std::to_string(ft_largest),
                                  settings.profile_coding ? "--ft-map gives codes" : "--coding profile");
    std::uint32_t lanes = whole("lanes", settings.profile_coding ? 15 : 255);
    link.type8 = settings.profile_coding ? ft : lanes;
    link.type4 = settings.profile_coding ? lanes : ft;
    link.area_type = whole("area_type", 255);
    // Distance is stored in hundredths of a mile, up to 4095. The limit in the message is
    // converted back into the column's unit: with a factor of 0.5 it reads 81.90.
    const double miles = value("length") * miles_per_length;
    link.distance = fitter.fit(std::round(miles * 100), 4095, where("length"), "length", cell("length"),
                               two_places(40.95 / miles_per_length) + " " + length_unit,
                               "--length-unit names the column's unit");
    // The ff_time column is used when its cell is non-empty or free_speed is absent. Otherwise
    // free-flow time is length over speed: 2 miles at 30 mph is 4 minutes, stored as 400.
    if (!cell("ff_time").empty() || !named.has("free_speed")) {
      link.ff_time = hundredths("ff_time", value("ff_time"), cell("ff_time"));
    } else {
      double mph = value("free_speed") * mph_per_speed;
      // A speed of zero or less leaves ff_time as LinkSpec sets it.
      if (mph > 0) {
        double minutes = miles / mph * 60;
        link.ff_time = fitter.fit(std::round(minutes * 100), 4095, where("free_speed"), "ff_time",
                                  "a free-flow time of " + two_places(minutes) + " minutes (length / free_speed)",
                                  "40.95 minutes", "--length-unit and --speed-unit name the units");
      }
    }
    link.alt_time = hundredths("alt_time", value("alt_time"), cell("alt_time"));
    double capacity = value("capacity");
    // Lanes multiply first, then the factor: 1800 per lane, 3 lanes and a factor of 2 give 10800.
    // The field holds up to 1048575.
    if (build.capacity_per_lane) capacity *= lanes;
    capacity *= build.capacity_factor;
    link.capacity = fitter.fit(std::round(capacity), 1048575, where("capacity"), "capacity", cell("capacity"),
                               "1048575 vehicles after --capacity-per-lane and --capacity-factor",
                               "--capacity-factor scales the column");
    link.count = whole(count_column, 524287);
    link.screenline = whole("screenline", 255);
    // Without a check column, every entry gets check value 1.
    link.check = named.has("check") ? whole("check", 4095) : 1;
    // Congested times are signed hundredths of a minute, from -327.68 to 327.67. They bypass the
    // fitter, so --clamp does not apply to them.
    auto minutes16 = [&](const std::string& name) {
      double time = std::round(value(name) * 100);
      if (time < -32768 || time > 32767)
        throw Failure{where(name) + ": " + cell(name) +
                      " does not fit: the field holds -327.68 to 327.67 minutes (the column is in minutes)"};
      return static_cast<std::int16_t>(time);
    };
    // The congested_time cell is the value for every group; a congested_time_gN column replaces it
    // for group N.
    std::int16_t all_groups = minutes16("congested_time");
    for (int g = 1; g <= groups; ++g)
      link.congested_times.push_back(named.has(congested_column(g)) ? minutes16(congested_column(g)) : all_groups);
    // Volumes go in group-major order: g1v1, g1v2, ..., g2v1, and so on.
    for (int g = 1; g <= groups; ++g)
      for (int v = 1; v <= values; ++v) {
        std::string name = volume_column(g, v);
        double volume = std::round(value(name));
        if (volume < -2147483648.0 || volume > 2147483647.0)
          throw Failure{where(name) + ": " + cell(name) + " does not fit: the field holds -2147483648 to 2147483647"};
        link.volumes.push_back(static_cast<std::int32_t>(volume));
      }

    // An absent column or empty cell means directed. A directed row reads twoway as 0 or 1, while
    // an undirected row is always two-way.
    bool directed = true;
    if (named.has("directed") && !cell("directed").empty()) {
      std::optional<bool> flag = truth(cell("directed"));
      if (!flag) throw Failure{where("directed") + ": \"" + cell("directed") + "\" is neither true nor false"};
      directed = *flag;
    }
    link.two_way = directed ? whole("twoway", 1) != 0 : true;
    LinkKey key{cell("link_id"), node_key(cell("from_node_id")), node_key(cell("to_node_id")), !directed,
                table.where(row)};
    // Empty node ids are errors, checked after node_key has processed the cell.
    if (key.from.empty()) throw Failure{where("from_node_id") + ": no node"};
    if (key.to.empty()) throw Failure{where("to_node_id") + ": no node"};
    entries.push_back({link, &row, key, cell("record")});
    if (!directed) {
      // The reverse entry copies every value of the forward one, record key included, so both
      // directions land in the same record.
      Entry reverse = entries.back();
      std::swap(reverse.key.from, reverse.key.to);
      entries.push_back(std::move(reverse));
    }
  }

  // Keys are kept in entry order, so the joins return their results by the same index i.
  std::vector<LinkKey> keys;
  for (const Entry& entry : entries) keys.push_back(entry.key);
  if (!build.counts.empty()) {
    std::vector<std::optional<JoinedCount>> counts = read_counts(build.counts, keys);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!counts[i]) continue;
      // A table count and a joined count for the same link conflict. A zero count in the table
      // counts as none.
      if (entries[i].link.count != 0)
        throw Failure{counts[i]->where + ": a count for the link of " + entries[i].key.where + ", which has one (" +
                      std::to_string(entries[i].link.count) + ")"};
      // Joined counts pass through the same fitter and 524287 limit as the count column.
      entries[i].link.count = fitter.fit(counts[i]->count, 524287, counts[i]->where, "count", counts[i]->text, "524287", "");
    }
  }
  if (!build.volumes.empty()) {
    CsvTable volumes(build.volumes, "column names");
    NamedCells loaded(volumes);
    if (!loaded.has("volume")) throw Failure{build.volumes + ": row 1: no column volume"};
    std::vector<const CsvTable::Row*> joined = join_rows(volumes, loaded, keys, "volume");
    long links_loaded = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      LinkSpec& link = entries[i].link;
      // Every entry is reset to a single volume of 0. Entries without a joined row keep that 0 and
      // their own congested times.
      link.volumes.assign(1, 0);
      if (joined[i] == nullptr) continue;
      const CsvTable::Row& row = *joined[i];
      auto where = [&](const char* name) { return volumes.where(row, loaded.spelled(name)); };
      double volume = std::round(number(loaded.get(row, "volume"), where("volume")));
      // Negative or oversized volumes are errors even with --clamp, because they bypass the
      // fitter.
      if (volume < 0) throw Failure{where("volume") + ": the volume " + loaded.get(row, "volume") + " is negative"};
      if (volume > 2147483647.0)
        throw Failure{where("volume") + ": " + loaded.get(row, "volume") + " does not fit: the field holds at most 2147483647"};
      link.volumes[0] = static_cast<std::int32_t>(volume);
      if (loaded.has("travel_time")) {
        double time = std::round(number(loaded.get(row, "travel_time"), where("travel_time")) * 100);
        if (time < 0 || time > 32767)
          throw Failure{where("travel_time") + ": " + loaded.get(row, "travel_time") +
                        " does not fit: the field holds 0 to 327.67 minutes (the column is in minutes)"};
        // Replaces the one congested time; the earlier check ensures there is only one group.
        link.congested_times.assign(1, static_cast<std::int16_t>(time));
      }
      ++links_loaded;
    }
    std::cerr << "norax-net: " << build.volumes << ": volumes for " << links_loaded << " of " << entries.size()
              << " links\n";
  }

  // Every node is added before settle() and numbered only after it, so numbering, and renumbering
  // with --renumber, sees all ids.
  NodeNumbers nodes(build.renumber, wide_nodes ? 65535 : 16383);
  for (const Entry& entry : entries) {
    nodes.add(entry.key.from, table.where(*entry.row, named.spelled("from_node_id")));
    nodes.add(entry.key.to, table.where(*entry.row, named.spelled("to_node_id")));
  }
  nodes.settle();
  for (Entry& entry : entries) {
    entry.link.a_node = nodes.number(entry.key.from);
    entry.link.b_node = nodes.number(entry.key.to);
  }
  NodeCoordinates coordinates;
  if (!build.nodes.empty()) coordinates = read_node_coordinates(build.nodes);

  // A record column or --keep-order, which arrives through the header settings, keeps the table's
  // order.
  const bool keep_order = settings.keep_order || record_column;
  auto before = [](const Entry& x, const Entry& y) {
    return std::tie(x.link.a_node, x.link.b_node) < std::tie(y.link.a_node, y.link.b_node);
  };
  // stable_sort keeps rows with the same A and B in table order.
  if (!keep_order) std::stable_sort(entries.begin(), entries.end(), before);
  // Only the first pair out of order is reported, and only as a warning. After sorting, none can
  // be.
  for (std::size_t i = 1; i < entries.size(); ++i)
    if (before(entries[i], entries[i - 1])) {
      auto pair = [](const LinkSpec& link) { return std::to_string(link.a_node) + "-" + std::to_string(link.b_node); };
      std::cerr << "norax-net: " << entries[i].key.where << ": entry " << pair(entries[i].link) << " comes after "
                << pair(entries[i - 1].link)
                << ": the network is not in ascending A node, B node order, which a run's dBASE lookup and "
                   "two-way merge rely on (the order is kept for "
                << (record_column ? "the record column" : "--keep-order") << ")\n";
      break;
    }

  const int entry_words = network_format::entry_words(groups, values);
  // For example, 500 words and 10 words per entry give (500 - 1) / 10 = 49 entries per record.
  const std::size_t entries_per_record = static_cast<std::size_t>((k_max_record_words - 1) / entry_words);
  NetworkFileBuilder file(header);
  std::vector<LinkSpec> record;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    // Only adjacent rows with equal record cells share a record; the same number appearing again
    // later starts a new one. Without the column, every entry is flushed as its own record.
    bool same_record = record_column && i > 0 && entry.record_key == entries[i - 1].record_key;
    if (same_record && record.size() == entries_per_record)
      throw Failure{table.where(*entry.row, named.spelled("record")) + ": record " + entry.record_key +
                    " holds more entries than fit in 500 words"};
    if (!same_record && !record.empty()) {
      file.links(record);
      record.clear();
    }
    record.push_back(entry.link);
  }
  // Writes the last record, which the loop leaves pending.
  if (!record.empty()) file.links(record);

  // The warnings follow the building steps, so any error stops the run before they print.
  if (!any_volume_column && build.volumes.empty())
    std::cerr << "norax-net: " << links_path << ": no volume columns: every volume is 0 (--volumes FILE joins "
                 "assigned volumes)\n";
  if (!passed_over.empty()) std::cerr << "norax-net: " << links_path << ": columns passed over: " << passed_over << "\n";
  fitter.report();
  std::size_t without_position = 0;
  std::string first_without;
  // Counts the nodes without coordinates and remembers the first one in the order ids() gives.
  if (!build.nodes.empty())
    for (const auto& [node, id] : nodes.ids())
      if (!coordinates.points.count(id) && without_position++ == 0) first_without = id;
  if (without_position != 0)
    std::cerr << "norax-net: " << build.nodes << ": " << without_position
              << " nodes of the network have no coordinates, the first node " << first_without << "\n";

  write_file(output, file.bytes());
  // The coordinates pointer is null without --nodes, so only the files the options ask for are
  // written beside OUTPUT.
  write_node_files(output, nodes, build.nodes.empty() ? nullptr : &coordinates, build.renumber);
  return 0;
}

}  // namespace norax::tools
