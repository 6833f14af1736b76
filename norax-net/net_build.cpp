// norax-net build: a CSV link table to a loaded-network file, with counts,
// assigned volumes and node coordinates from tables of their own.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <numeric>
#include <optional>
#include <tuple>

#include "net_area_types.h"
#include "net_crs.h"
#include "net_csv.h"
#include "net_joins.h"
#include "net_link_files.h"
#include "net_link_table.h"
#include "net_nodes.h"
#include "net_verbs.h"

namespace norax::tools {

// Usage text of the build verb; the defaults and rules it states are carried out by apply_option,
// read_config and build_verb below.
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
    "                             the two entries of a two-way link (default true);\n"
    "                             directed rows A-B and B-A without a twoway cell\n"
    "                             are paired as the two entries of a two-way link\n"
    "  facility_type              FT: a code, or a name mapped by --ft-map;\n"
    "  link_type_name, link_type  used for FT when facility_type is not given\n"
    "                             (link_type_name only with --ft-map)\n"
    "  allowed_uses               a row that allows none of --modes is left out\n"
    "  area_type                  else the node table's area_type of the A node,\n"
    "                             --area-type or --area-rings; none: 1\n"
    "  lanes\n"
    "  length                     miles, or the unit of --length-unit\n"
    "  ff_time, alt_time          free-flow and alternative time, minutes; without\n"
    "                             ff_time, free-flow time is length / free_speed\n"
    "  free_speed                 mph, or the unit of --speed-unit\n"
    "  congested_time             minutes, stored for every group; or\n"
    "  congested_time_g1 ...      one column per group\n"
    "  capacity, screenline, twoway (1 for one direction of a two-way link)\n"
    "  count (or obs_volume)      traffic count (a fraction is rounded and counted)\n"
    "  check                      entry check value (default 1)\n"
    "  volume_g1_v1 ...           one column per group and value column (all of\n"
    "                             them, or none: every volume 0)\n"
    "  name, geography            street name and the area of the road inventory\n"
    "                             (a county, for example), kept in NXLINKMAP.CSV\n"
    "  station                    count-station id (else measurement_id, or the\n"
    "                             column of --station-column), kept in\n"
    "                             NXLINKMAP.CSV\n"
    "  record                     rows with the same number, one after another,\n"
    "                             share one LINK record, and the rows keep their\n"
    "                             order; without it every entry has a record of\n"
    "                             its own\n"
    "A column not given reads as 0. Entries are written in ascending (A node,\n"
    "B node) order, the order a run's dBASE lookup and two-way merge rely on,\n"
    "unless the table has a record column or --keep-order is given.\n"
    "NXLINKMAP.CSV (a,b,link_id,name,station,geography) lands beside OUTPUT when\n"
    "a row has any of these texts: one row per entry, a two-way link of paired\n"
    "rows A-B and B-A with both ids, its own row's first (\"7;8\").\n"
    "\n"
    "Options, before or after the file names, as --name VALUE or --name=VALUE:\n"
    "  --length-unit U       miles (default), feet, km or meters\n"
    "  --speed-unit U        mph (default) or kmh\n"
    "                        (without these, a GMNS config.csv beside LINKS.CSV\n"
    "                        gives them in long_length and speed)\n"
    "  --ft-map NAME:FT,...  FT code of each facility_type or link_type name; also\n"
    "  --ft-map FILE         a file of name,code rows, or\n"
    "  --ft-map osm          the built-in map of OSM classes (motorway 1, trunk\n"
    "                        and primary 2, secondary 3, tertiary 4, residential,\n"
    "                        unclassified, service and connector 5, ramps as\n"
    "                        their road); rail, light_rail, subway, tram,\n"
    "                        footway, cycleway, path, pedestrian and steps rows\n"
    "                        are left out and counted\n"
    "  --modes LIST          allowed_uses words of the rows kept (default\n"
    "                        auto,car,all; an empty cell allows every mode)\n"
    "  --no-pairing          keeps directed rows A-B and B-A one-way entries\n"
    "  --capacity-per-lane   capacity is per lane: multiply it by lanes\n"
    "  --capacity-factor F   multiply capacity by F (an hourly capacity to the\n"
    "                        network's period)\n"
    "  --counts FILE         counts by link_id or by from_node_id and to_node_id\n"
    "                        (the link table's ids), in a column count,\n"
    "                        obs_volume or volume; a GMNS measurement.csv gives\n"
    "                        its rows of measurement_type link\n"
    "  --volumes FILE        assigned volumes and congested times (columns\n"
    "                        volume and travel_time, minutes, as in a GMNS link\n"
    "                        performance table), keyed the same way\n"
    "  --speeds FILE         observed speeds (a column speed, in --speed-unit;\n"
    "                        optional period and epochs) by link_id or node pair,\n"
    "                        or by tmc with --crosswalk: writes NXSPEEDS.CSV\n"
    "                        (a,b,period,speed_mph,epochs,matched_share) beside\n"
    "                        OUTPUT\n"
    "  --crosswalk FILE      road segments on the links: link_id (or\n"
    "                        from_node_id and to_node_id), tmc, matched_length\n"
    "                        (in --length-unit); a link covered by several\n"
    "                        segments gets their harmonic mean speed weighted by\n"
    "                        matched length, and matched_share = matched length\n"
    "                        / link length (1 for a speed given by link)\n"
    "  --nodes FILE          node coordinates (GMNS node table, TNTP node file or\n"
    "                        GeoJSON points): writes NXNODES.CSV (node,x,y)\n"
    "                        beside OUTPUT\n"
    "  --join auto|link_id|nodes   key of the --counts, --volumes, --speeds and\n"
    "                        --crosswalk rows\n"
    "                        (default auto: link_id where a row has one, else\n"
    "                        the node pair; a row giving both must name the\n"
    "                        same link)\n"
    "  --unmatched error|warn   a row of --counts, --volumes, --speeds or\n"
    "                        --crosswalk that matches no link: an error\n"
    "                        (default), or passed over and counted\n"
    "  --period NAME         the time_period of the rows joined, when a table\n"
    "                        has several\n"
    "  --periods NAME:G,...  counts and volumes by period: the group of each\n"
    "                        period (a column period, or time_period), for a\n"
    "                        long --counts table, the columns of\n"
    "                        --count-columns, a --volumes table of several\n"
    "                        periods and the period column of --speeds\n"
    "  --classes NAME:V,...  the value column of each vehicle class (a column\n"
    "                        class) of --counts and --volumes\n"
    "  --total NAME,...      the period or class that stands for the sum (a\n"
    "                        daily count); its count goes into the link's count\n"
    "  --period-hours NAME:H,...   the hours of each period, for hourly GEH\n"
    "  --count-columns P,... a wide --counts table: one count column per period,\n"
    "                        named after it\n"
    "  --station-column NAME the count station's column (default station, else\n"
    "                        measurement_id; a direction column joins the id),\n"
    "                        of --counts and of the link table\n"
    "                        (counts by period or class, or a station over several\n"
    "                        links, are written to NXCOUNTS.CSV and the periods\n"
    "                        to NXPERIODMAP.CSV beside OUTPUT; see the README)\n"
    "  --area-type N         area type of every link\n"
    "  --area-rings R,...    area types in rings of the distance of a link's\n"
    "                        midpoint from the centroid of the --nodes\n"
    "                        coordinates, as shares of the largest node distance\n"
    "                        (for example 0.1,0.25,0.5,0.75: area types 1 to 5)\n"
    "  --area-center X,Y     the centre of the rings, in the nodes' coordinates\n"
    "  --crs EPSG:N          the --nodes coordinate reference system (without\n"
    "                        it, the crs of config.csv): NXNODES.CSV gets\n"
    "                        longitude and latitude (WGS 84)\n"
    "  --renumber            numbers the nodes 1..N in ascending order of their\n"
    "                        ids and writes NXNODEMAP.CSV (node,id) beside OUTPUT\n"
    "                        (either node file that a build does not write is\n"
    "                        removed from beside OUTPUT)\n"
    "  --keep-order          keeps the rows' order\n"
    "  --clamp               stores a value too large for its field as the\n"
    "                        largest the field holds, counted on standard error\n"
    "  --options FILE        more options, one per line (\"--name value\" or\n"
    "                        \"--name\"), as `norax-net dump` writes them; options\n"
    "                        given after it override it; a file it names by a\n"
    "                        relative path lies beside it\n"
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
    "Files: OUTPUT and the files beside it (NXNODES.CSV, NXNODEMAP.CSV) are one\n"
    "set, written as NAME.partial and renamed together at the end; a file beside\n"
    "OUTPUT that this build does not write is removed with them, since it would\n"
    "describe another network. A build that fails or is interrupted leaves all\n"
    "of them as they were. An output that is one of the inputs is an error.\n"
    "\n"
    "Errors name the file, row and column, are one line on standard error, and\n"
    "leave OUTPUT and the files beside it as they were; notes come only after a\n"
    "build that ends normally.\n";

namespace {

// Declared ahead because apply_option and apply_options_file call each other.
void apply_option(const std::string& option, const std::string& value, BuildOptions& build);

// Whether `option` names a file (for --ft-map, when its value is not a
// list of NAME:FT pairs nor osm).
bool names_a_file(const std::string& option, const std::string& value) {
  // An --ft-map value names a file only when it is neither "osm" nor contains a colon, so
  // "motorway:1" reads as a list and "map.csv" as a path.
  if (option == "--ft-map") return value != "osm" && value.find(':') == std::string::npos;
  for (const char* file : {"--counts", "--volumes", "--nodes", "--speeds", "--crosswalk"})
    if (option == file) return true;
  return false;
}

// An options file of build: any option, one per line. A file it names by a
// relative path lies beside the options file.
void apply_options_file(const std::string& path, BuildOptions& build) {
  // A nested --options is refused, so an options file cannot pull in another. A relative file
  // value is resolved against the options file's folder, and any failure is rethrown prefixed with
  // the line's location.
  for (const OptionLine& line : read_option_lines(path)) {
    try {
      if (line.option == "--options") throw Failure{"--options: not inside an options file"};
      if (names_a_file(line.option, line.value) && !line.value.empty() &&
          std::filesystem::path(line.value).is_relative())
        apply_option(line.option, folder_of(path) + line.value, build);
      else
        apply_option(line.option, line.value, build);
    } catch (const Failure& failure) {
      throw Failure{line.where + failure.message};
    }
  }
}

void apply_option(const std::string& option, const std::string& value, BuildOptions& build) {
  // These flags take no value, so "--renumber=yes" is an error.
  const bool flag = option == "--capacity-per-lane" || option == "--renumber" || option == "--clamp" ||
                    option == "--no-pairing";
  if (flag && !value.empty()) throw Failure{option + ": takes no value"};
  if (option == "--options")
    apply_options_file(value, build);
  else if (option == "--length-unit") {
    // miles_per returns 0 for an unknown unit, and that 0 is the error signal here; mph_per works
    // the same way for speeds.
    build.miles_per_length = miles_per(value);
    if (build.miles_per_length == 0)
      throw Failure{"--length-unit: \"" + value + "\": miles, feet, km or meters expected"};
  } else if (option == "--speed-unit") {
    build.mph_per_speed = mph_per(value);
    if (build.mph_per_speed == 0) throw Failure{"--speed-unit: \"" + value + "\": mph or kmh expected"};
  } else if (option == "--ft-map") {
    build.ft_map.add(value);
  } else if (option == "--modes") {
    // --modes replaces the list; items are lower-cased and empty ones skipped, so ",," is an
    // error.
    build.modes.clear();
    for (const std::string& mode : split_csv(value))
      if (!mode.empty()) build.modes.push_back(NamedCells::lower_case(mode));
    if (build.modes.empty()) throw Failure{"--modes: no mode given"};
  } else if (option == "--no-pairing") {
    build.pairing = false;
  } else if (option == "--crs") {
    build.crs = epsg_code(value, "--crs");
  } else if (option == "--capacity-per-lane")
    build.capacity_per_lane = true;
  else if (option == "--capacity-factor") {
    // A factor of 0 or below would wipe out or reverse capacities, so it is refused.
    build.capacity_factor = option_real(value, option);
    if (build.capacity_factor <= 0) throw Failure{"--capacity-factor: " + value + " is not above 0"};
  } else if (option == "--counts")
    build.counts = value;
  else if (option == "--volumes")
    build.volumes = value;
  else if (option == "--nodes")
    build.nodes = value;
  else if (option == "--speeds")
    build.speeds = value;
  else if (option == "--crosswalk")
    build.crosswalk = value;
  else if (option == "--renumber")
    build.renumber = true;
  else if (option == "--clamp")
    build.clamp = true;
  else if (!apply_join_option(option, value, build.join) && !apply_area_option(option, value, build.area) &&
           !apply_header_option(option, value, build.settings))
    throw Failure{"unknown option " + option};
}

// Options apply in the order given, so a later one overrides an earlier one. An --options file
// applies at its position, so options after it override it.
BuildOptions parse_options(const std::vector<std::pair<std::string, std::string>>& options) {
  BuildOptions build;
  for (const auto& [option, value] : options) apply_option(option, value, build);
  return build;
}

// Units and the coordinate reference system a GMNS config.csv beside the link
// table gives, where options did not.
void read_config(const std::string& links_path, BuildOptions& build) {
  // config.csv is looked for only in the link table's folder, and only its first row is read.
  std::string path = folder_of(links_path) + "config.csv";
  if (!std::filesystem::exists(path)) return;
  CsvTable config(path, "column names");
  NamedCells named(config);
  if (config.rows.empty()) return;
  const CsvTable::Row& row = config.rows.front();
  auto unit = [&](const char* column, double (*factor)(const std::string&), double& out) {
    std::string text = named.get(row, column);
    // A unit already set by an option (non-zero) wins, and an empty cell leaves the unit unset.
    if (out != 0 || text.empty()) return;
    out = factor(text);
    if (out == 0) throw Failure{config.where(row, named.spelled(column)) + ": unit \"" + text + "\" is not known"};
  };
  unit("long_length", miles_per, build.miles_per_length);
  unit("speed", mph_per, build.mph_per_speed);
  // The crs comes from config.csv only when --crs was not given. build_verb records whether --crs
  // was given before calling this, so a crs from config.csv alone does not demand --nodes.
  if (build.crs.empty() && !named.get(row, "crs").empty())
    build.crs = epsg_code(named.get(row, "crs"), config.where(row, named.spelled("crs")));
}

// Counts of a count table into the entries: the whole-day count into the
// link's own count field; a link with a count in the link table too is an
// error.
JoinedCounts join_counts(const std::string& path, const std::vector<LinkKey>& keys, std::vector<Entry>& entries,
                         FieldFitter& fitter, const JoinOptions& join) {
  // joined.totals has one entry per key. The keys were taken from the entries in their table order
  // before any sorting, so index i names the same link in both.
  JoinedCounts joined = read_counts(path, keys, join);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::optional<JoinedCount>& count = joined.totals[i];
    if (!count) continue;
    // A link table count of 0 counts as no count; a non-zero one next to a joined count is refused
    // rather than overwritten.
    if (entries[i].link.count != 0)
      throw Failure{count->where + ": a count for the link of " + entries[i].key.where + ", which has one (" +
                    std::to_string(entries[i].link.count) + ")"};
    // 524287 is the largest value the count field holds; the fitter's handling of a larger count
    // follows --clamp.
    entries[i].link.count = fitter.fit(count->count, 524287, count->where, "count", count->text, "524287", "");
  }
  return joined;
}

// A volume of a link performance table as the field holds it.
std::int32_t volume_field(const CsvTable& volumes, const NamedCells& loaded, const CsvTable::Row& row,
                          RoundingNote& rounding) {
  const std::string where = volumes.where(row, loaded.spelled("volume"));
  const std::string text = loaded.get(row, "volume");
  // The rounding note rounds a fractional volume and records it, for one report after all the
  // rows.
  double volume = rounding.round(number(text, where), where);
  if (volume < 0) throw Failure{where + ": the volume " + text + " is negative"};
  if (volume > 2147483647.0) throw Failure{where + ": " + text + " does not fit: the field holds at most 2147483647"};
  return static_cast<std::int32_t>(volume);
}

// A travel time of a link performance table as the field holds it.
std::int16_t travel_time_field(const CsvTable& volumes, const NamedCells& loaded, const CsvTable::Row& row) {
  const std::string where = volumes.where(row, loaded.spelled("travel_time"));
  const std::string text = loaded.get(row, "travel_time");
  // Minutes are stored in hundredths: 12.345 becomes 1235, and 327.67 minutes (32767) is the most
  // the field holds.
  double time = std::round(number(text, where) * 100);
  if (time < 0 || time > 32767)
    throw Failure{where + ": " + text + " does not fit: the field holds 0 to 327.67 minutes (the column is in minutes)"};
  return static_cast<std::int16_t>(time);
}

// Volumes and congested times of a link performance table into the entries
// (one group, one value column); a link it does not name has volume 0.
void join_volumes(const std::string& path, const std::vector<LinkKey>& keys, std::vector<Entry>& entries,
                  const JoinOptions& join) {
  CsvTable volumes(path, "column names");
  NamedCells loaded(volumes);
  if (!loaded.has("volume")) throw Failure{path + ": row 1: no column volume"};
  std::vector<const CsvTable::Row*> joined = join_rows(volumes, loaded, keys, "volume", join);
  RoundingNote rounding(path, loaded.spelled("volume"));
  long links_loaded = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    LinkSpec& link = entries[i].link;
    // Every entry is reset to a single volume of 0, so a link the table does not name ends at 0
    // even if the link table gave it a volume. A congested time is replaced only when the table
    // has a travel_time column.
    link.volumes.assign(1, 0);
    if (joined[i] == nullptr) continue;
    const CsvTable::Row& row = *joined[i];
    link.volumes[0] = volume_field(volumes, loaded, row, rounding);
    if (loaded.has("travel_time")) link.congested_times.assign(1, travel_time_field(volumes, loaded, row));
    ++links_loaded;
  }
  rounding.report();
  NoteLine() << path << ": volumes for " << links_loaded << " of " << entries.size() << " links\n";
}

// Volumes and congested times of a link performance table of several periods
// and classes into the groups and value columns of --periods and --classes: a
// row fills the group of its period (time_period or period; without such a
// column the one group) and the value column of its class (without a class
// column the one value column); the travel time of a period is its group's
// congested time. Rows of a --total period or class are passed over and
// counted; a volume not given is 0.
void join_period_volumes(const std::string& path, const std::vector<LinkKey>& keys, std::vector<Entry>& entries,
                         const JoinOptions& join, int groups, int values) {
  CsvTable volumes(path, "column names");
  NamedCells loaded(volumes);
  if (!loaded.has("volume")) throw Failure{path + ": row 1: no column volume"};
  const PeriodColumns kinds = period_columns(loaded, join);
  // Without a period column, rows can fill only a single-group network; likewise, without a class
  // column, only a single value column.
  if (kinds.period.empty() && groups != 1)
    throw Failure{path + ": row 1: no column time_period (nor period) to fill the " + std::to_string(groups) +
                  " groups of the network by (--periods NAME:G,...)"};
  if (kinds.vehicle_class.empty() && values != 1)
    throw Failure{path + ": row 1: no column class to fill the " + std::to_string(values) +
                  " value columns of the network by (--classes NAME:V,...)"};
  check_mapped(volumes, loaded, kinds, join.map);
  const bool timed = loaded.has("travel_time");
  // Each entry gets groups × values zeroes, indexed (group − 1) × values + (value − 1). For
  // example, with 3 groups and 2 value columns, group 2 and value 1 land at index 2.
  for (Entry& entry : entries) entry.link.volumes.assign(static_cast<std::size_t>(groups * values), 0);
  RoundingNote rounding(path, loaded.spelled("volume"));
  // seen catches the same link, group and value column given twice, keeping the first row's number
  // for the message.
  std::map<std::tuple<std::size_t, int, int>, int> seen;                        // entry, group, value -> row
  std::map<std::pair<std::size_t, int>, std::pair<std::int16_t, int>> timed_at;  // entry, group -> time, row
  std::vector<bool> loaded_entry(entries.size(), false);
  long totals = 0;
  match_rows(volumes, loaded, keys, "volume", join, kinds.period.empty(), [&](const CsvTable::Row& row, std::size_t i) {
    const std::string period = kinds.period.empty() ? "" : loaded.get(row, kinds.period);
    const std::string vehicle_class = kinds.vehicle_class.empty() ? "" : loaded.get(row, kinds.vehicle_class);
    const int group = kinds.period.empty() ? 1 : *join.map.group_of(period);
    const int value = kinds.vehicle_class.empty() ? 1 : *join.map.value_of(vehicle_class);
    // A group or value of 0 marks a --total period or class. Those rows are counted and skipped,
    // so only the parts fill the groups.
    if (group == 0 || value == 0) {
      ++totals;
      return;
    }
    auto [it, first] = seen.emplace(std::make_tuple(i, group, value), row.number);
    if (!first)
      throw Failure{path + ": rows " + std::to_string(it->second) + " and " + std::to_string(row.number) +
                    " give the link of " + keys[i].where + " two volumes" + of_period_and_class(period, vehicle_class)};
    LinkSpec& link = entries[i].link;
    link.volumes[static_cast<std::size_t>((group - 1) * values + (value - 1))] =
        volume_field(volumes, loaded, row, rounding);
    loaded_entry[i] = true;
    if (!timed) return;
    std::int16_t time = travel_time_field(volumes, loaded, row);
    // A group holds one congested time. A second row for the same link and group, such as another
    // class, is accepted only when its time is equal.
    auto [at, new_group] = timed_at.emplace(std::make_pair(i, group), std::make_pair(time, row.number));
    if (!new_group && at->second.first != time)
      throw Failure{path + ": rows " + std::to_string(at->second.second) + " and " + std::to_string(row.number) +
                    " give the link of " + keys[i].where + " two travel times" +
                    (period.empty() ? std::string() : " of period " + period) + "; a group has one congested time"};
    // resize keeps the times already set, and a group no row timed stays 0.
    link.congested_times.resize(static_cast<std::size_t>(groups), 0);
    link.congested_times[static_cast<std::size_t>(group - 1)] = time;
  });
  rounding.report();
  if (totals != 0)
    NoteLine() << path << ": " << rows_text(totals)
              << " of a --total period or class passed over: the groups and value columns hold the parts\n";
  NoteLine() << path << ": volumes for " << std::count(loaded_entry.begin(), loaded_entry.end(), true)
            << " of " << entries.size() << " links\n";
}

// Groups filled with the volumes of periods make up a link's volume only
// when each counts in full: a run takes the mean of the groups under an even
// weighting flag (and reads them as cumulative when the first group value is
// below 100), and weighs group g by its group value / 30000 under an odd one.
void check_period_weights(const HeaderSpec& header) {
  // Under an even weighting flag a run takes the mean of the groups, so period volumes would not
  // add up; weighting 1 is required.
  if ((header.weighting_flag & 1) == 0)
    throw Failure{"--periods fills " + std::to_string(header.groups) +
                  " groups with the volumes of periods, which a run adds up only under --weighting 1 with group "
                  "values 30000 (--group-values 30000,...); with --weighting " +
                  std::to_string(header.weighting_flag) + " it takes their mean"};
  // Group values can be checked only for groups within the header's stored group values; beyond
  // that no notes are written. A value of 15000, for instance, would count a group's volumes at
  // half.
  if (header.groups > static_cast<int>(network_format::k_header_group_values)) return;
  for (int g = 0; g < header.groups; ++g) {
    std::int16_t value = header.group_values[static_cast<std::size_t>(g)];
    if (value != 30000)
      NoteLine() << "--periods: group " << g + 1 << " has the group value " << value
                << ": a run weighs its volumes by " << value << "/30000 in a link's volume (30000 counts them in full)\n";
  }
}

// Orders by (A node, B node) only; entries with the same pair compare as equal.
bool entry_before(const Entry& x, const Entry& y) {
  return std::tie(x.link.a_node, x.link.b_node) < std::tie(y.link.a_node, y.link.b_node);
}

// Sorts the entries into ascending (A node, B node) order, entries of one
// pair in their order, through an index of them: the entries are moved in
// place, never held twice.
void sort_entries(std::vector<Entry>& entries) {
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // A stable sort keeps entries of the same pair, such as parallel links, in their table order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return entry_before(entries[x], entries[y]); });
  // order[i] is the entry that goes to place i; each cycle of places is
  // walked once, and a place done points at itself.
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Example with order {2, 0, 1}: place 0 takes old entry 2, place 2 takes old entry 1, and
    // place 1 takes the held old entry 0. Each place is then marked done and is skipped later.
    if (order[i] == i) continue;
    Entry held = std::move(entries[i]);
    std::size_t at = i;
    while (order[at] != i) {
      const std::size_t from = order[at];
      entries[at] = std::move(entries[from]);
      order[at] = at;
      at = from;
    }
    entries[at] = std::move(held);
    order[at] = at;
  }
}

// A kept order that is not ascending is named at its first entry out of order.
void warn_of_order(const std::vector<Entry>& entries, const char* kept_for) {
  // Only the first entry out of order is reported, then the check stops. Sorted entries never
  // trigger it.
  for (std::size_t i = 1; i < entries.size(); ++i)
    if (entry_before(entries[i], entries[i - 1])) {
      auto pair = [](const LinkSpec& link) { return std::to_string(link.a_node) + "-" + std::to_string(link.b_node); };
      NoteLine() << entries[i].key.where << ": entry " << pair(entries[i].link) << " comes after "
                << pair(entries[i - 1].link)
                << ": the network is not in ascending A node, B node order, which a run's dBASE lookup and "
                   "two-way merge rely on (the order is kept for "
                << kept_for << ")\n";
      return;
    }
}

// The area type of every entry, when the link table has no area_type column:
// --area-type, rings of --area-rings over the node coordinates, the A node's
// area_type of the node table, or 1 with a line on standard error.
void set_area_types(std::vector<Entry>& entries, const BuildOptions& build, const NodeCoordinates& coordinates,
                    const std::string& links_path) {
  // Order of precedence: --area-type, then --area-rings, then the node table's area types, then 1.
  // build_verb refuses --area-type and --area-rings together before this runs.
  if (build.area.area_type) {
    for (Entry& entry : entries) entry.link.area_type = static_cast<std::uint32_t>(*build.area.area_type);
  } else if (build.area.rings_given) {
    AreaRings rings(coordinates, build.area);
    for (Entry& entry : entries) {
      // Coordinates are keyed by the table's node ids, not by the numbers the network uses after
      // renumbering.
      auto a = coordinates.points.find(entry.key.from);
      auto b = coordinates.points.find(entry.key.to);
      if (a == coordinates.points.end() || b == coordinates.points.end())
        throw Failure{(a == coordinates.points.end() ? entry.where_from() : entry.where_to()) + ": node " +
                      (a == coordinates.points.end() ? entry.key.from : entry.key.to) + " has no coordinates in " +
                      build.nodes + " (--area-rings measures from them)"};
      // The type is capped at 255, which matters when more than 254 ring bounds are given.
      entry.link.area_type = static_cast<std::uint32_t>(std::min(rings.area_type(a->second, b->second), 255L));
    }
  } else if (!coordinates.area_types.empty()) {
    for (Entry& entry : entries) {
      auto a = coordinates.area_types.find(entry.key.from);
      // Only the A node's area type is used, so a missing one on the A node is an error even when
      // the B node has one.
      if (a == coordinates.area_types.end())
        throw Failure{entry.where_from() + ": node " + entry.key.from + " has no area_type in " + build.nodes};
      entry.link.area_type = static_cast<std::uint32_t>(a->second);
    }
  } else {
    for (Entry& entry : entries) entry.link.area_type = 1;
    note(links_path +
         ": no area types: every link has area type 1 (an area_type column in the link or node table, "
         "--area-type N, or --area-rings with --nodes gives them)");
  }
}

}  // namespace

// The steps run in a fixed order: parse options, check them, read the link table, join counts and
// volumes, number the nodes, set area types and reproject, sort, build the side files, then write
// everything in one commit.
int build_verb(const Arguments& args) {
  ParsedArguments parsed =
      parse_arguments(args, {"--capacity-per-lane", "--renumber", "--keep-order", "--clamp", "--no-pairing"});
  if (parsed.files.size() != 2) throw Failure{"usage: norax-net build LINKS.CSV OUTPUT [options] (see --help)"};
  const std::string& links_path = parsed.files[0];
  const std::string& output = parsed.files[1];
  BuildOptions build = parse_options(parsed.options);
  // Taken before read_config so that only a --crs given as an option triggers the check that
  // --nodes is present.
  const bool crs_option = !build.crs.empty();
  read_config(links_path, build);
  if (build.area.area_type && build.area.rings_given) throw Failure{"--area-type and --area-rings: give one of them"};
  if (build.area.center && !build.area.rings_given) throw Failure{"--area-center: goes with --area-rings"};
  if (build.area.rings_given && build.nodes.empty())
    throw Failure{"--area-rings: measures the distances of the node coordinates of --nodes FILE: give it"};
  if (crs_option && build.nodes.empty()) throw Failure{"--crs: reprojects the node coordinates of --nodes FILE: give it"};
  NetworkSettings& settings = build.settings;
  HeaderSpec& header = settings.header;
  // Header limits are checked before groups and values feed the join checks and the record layout.
  check_header_limits(header);
  const int groups = header.groups;
  const int values = header.values;
  check_join_options(build.join, groups, values);
  if (!build.crosswalk.empty() && build.speeds.empty())
    throw Failure{"--crosswalk: joins the tmc rows of --speeds FILE to the links: give it"};
  // Volumes by period or class apply only when --periods or --classes was given; otherwise
  // --volumes needs a 1 × 1 header.
  const bool period_volumes = !build.join.map.periods.empty() || !build.join.map.classes.empty();
  if (!build.volumes.empty() && !period_volumes && (groups != 1 || values != 1))
    throw Failure{"--volumes fills one group and one value column; the header has --groups " + std::to_string(groups) +
                  " --values " + std::to_string(values) + " (--periods and --classes fill several)"};

  // The weighting check runs only when periods fill more than one group.
  if (period_volumes && !build.volumes.empty() && groups > 1) check_period_weights(header);

  FieldFitter fitter(build.clamp);
  LinkTable table(links_path, build, fitter);
  std::vector<Entry>& entries = table.entries;
  // An area_type column in the link table cannot be combined with either area option.
  if (table.area_type_column && (build.area.area_type || build.area.rings_given))
    throw Failure{links_path + ": row 1: the area_type column and " +
                  (build.area.area_type ? "--area-type" : "--area-rings") + " both give the area types; keep one"};

  std::optional<JoinedCounts> counts;
  {
    // The keys the joins match rows with, held only while a table is joined.
    std::vector<LinkKey> keys;
    // Keys are taken in the entries' table order, before sorting, so the joins' per-entry results
    // line up with the entries. The enclosing scope frees the keys once the joins end.
    if (!build.counts.empty() || !build.volumes.empty())
      for (const Entry& entry : entries) keys.push_back(entry.key);
    // Counts join before volumes.
    if (!build.counts.empty()) counts = join_counts(build.counts, keys, entries, fitter, build.join);
    if (!build.volumes.empty()) {
      if (period_volumes)
        join_period_volumes(build.volumes, keys, entries, build.join, groups, values);
      else
        join_volumes(build.volumes, keys, entries, build.join);
    }
  }

  set_stage("numbering the nodes of " + links_path);
  // Node ids are limited to 65535 under an odd packing flag (16-bit nodes) and to 16383 under an
  // even one (14-bit).
  NodeNumbers nodes(build.renumber, (header.packing_flag & 1) != 0 ? 65535 : 16383);
  for (const Entry& entry : entries) {
    nodes.add(entry.key.from, entry.where_from());
    nodes.add(entry.key.to, entry.where_to());
  }
  // Numbers are read only after settle, once every node id of every entry has been added.
  nodes.settle();
  // entry_nodes keeps the pre-sort order, the same order as the keys the counts were joined by.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> entry_nodes;  // by the keys' order, for NXCOUNTS.CSV
  entry_nodes.reserve(entries.size());
  for (Entry& entry : entries) {
    entry.link.a_node = nodes.number(entry.key.from);
    entry.link.b_node = nodes.number(entry.key.to);
    entry_nodes.emplace_back(entry.link.a_node, entry.link.b_node);
  }
  NodeCoordinates coordinates;
  if (!build.nodes.empty()) {
    coordinates = read_node_coordinates(build.nodes);
    // Rings are measured in the units of a projected system, before the
    // coordinates become longitude and latitude.
    if (!build.crs.empty() && build.crs != "EPSG:4326") coordinates.lon_lat = false;
  }
  // Area types are set before reprojection, so rings are measured in the coordinates' original
  // units.
  if (!table.area_type_column) set_area_types(entries, build, coordinates, links_path);
  if (!build.nodes.empty()) {
    if (!build.crs.empty())
      reproject_to_lon_lat(coordinates, build.crs);
    else if (!coordinates.lon_lat)
      note(build.nodes +
           ": the coordinates are not longitude and latitude and no crs is known: NXNODES.CSV holds them "
           "as they are, for the page's map (--crs EPSG:N or the crs of config.csv reprojects them; a run "
           "with LINKGEO stops)");
  }

  set_stage("building the network of " + links_path);
  // Entries are not sorted when a record column is present, since its rows must stay together and
  // in order.
  if (!settings.keep_order && !table.record_column) sort_entries(entries);
  // Also runs after sorting, when it finds nothing to report.
  warn_of_order(entries, table.record_column ? "the record column" : "--keep-order");

  // The files about the links beside the network, made before anything is
  // written so that an error leaves every file as it was.
  std::size_t replaced = 0;
  std::optional<std::string> link_map;
  // The link map is built only when the table has label columns or some entry has a link id.
  if (table.labels || std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return !e.key.link_id.empty(); }))
    link_map = link_map_csv_text(entries, replaced);
  if (replaced != 0)
    NoteLine() << links_path
              << ": replaced by U+FFFD in link ids, names, stations and geographies: " << replaced
              << " (bytes that are not UTF-8 text, and control characters)\n";
  std::optional<std::string> speeds;
  if (!build.speeds.empty()) {
    // The counter is reset so the speeds note counts only its own replacements.
    replaced = 0;
    speeds = speeds_csv_text(read_speeds(build.speeds, build.crosswalk, entries, build, replaced), entries);
    if (replaced != 0)
      NoteLine() << build.speeds << ": replaced by U+FFFD in period names: " << replaced
                << " (bytes that are not UTF-8 text, and control characters)\n";
  }

  const int entry_words = network_format::entry_words(groups, values);
  // For example, with a 500-word record and 10-word entries, (500 − 1) / 10 = 49 entries fit in
  // one record.
  const std::size_t entries_per_record = static_cast<std::size_t>((k_max_record_words - 1) / entry_words);
  NetworkFileBuilder file(header);
  std::vector<LinkSpec> record;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    // Without a record column, same_record is always false, so each entry is flushed as a record
    // of its own.
    bool same_record = table.record_column && i > 0 && entry.record_key == entries[i - 1].record_key;
    // A record that would outgrow its words is refused rather than split across LINK records.
    if (same_record && record.size() == entries_per_record)
      throw Failure{entry.key.where + ", column " + table.record_column_name + ": record " + entry.record_key +
                    " holds more entries than fit in 500 words"};
    if (!same_record && !record.empty()) {
      file.links(record);
      record.clear();
    }
    record.push_back(entry.link);
  }
  // Writes the last record, which the loop leaves unflushed.
  if (!record.empty()) file.links(record);

  if (!table.volume_columns && build.volumes.empty())
    note(links_path + ": no volume columns: every volume is 0 (--volumes FILE joins assigned volumes)");
  if (!table.passed_over.empty()) note(links_path + ": columns passed over: " + table.passed_over);
  for (const std::string& line : table.notes) note(line);
  fitter.report();
  std::size_t without_position = 0;
  std::string first_without;
  if (!build.nodes.empty())
    for (const auto& [node, id] : nodes.ids())
      if (!coordinates.points.count(id) && without_position++ == 0) first_without = id;
  if (without_position != 0)
    note(build.nodes + ": " + std::to_string(without_position) +
         " nodes of the network have no coordinates, the first node " + first_without);

  // The network and the files beside it are one set: all of them, or none.
  NetworkOutputs outputs(output);
  {
    // The byte buffer lives only inside this block, so it is freed once the network has been
    // handed to outputs.
    const std::vector<std::uint8_t> bytes = file.bytes();
    outputs.network(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  write_node_files(outputs, nodes, build.nodes.empty() ? nullptr : &coordinates, build.renumber);
  write_period_files(outputs, counts ? &*counts : nullptr, build.join, entry_nodes);
  if (link_map) outputs.side_file(k_link_map_file_name, *link_map);
  if (speeds) outputs.side_file(k_speeds_file_name, *speeds);
  // Every file is renamed into place only here; any failure before commit leaves OUTPUT and the
  // files beside it as they were.
  outputs.commit();
  return 0;
}

}  // namespace norax::tools
