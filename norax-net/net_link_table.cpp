#include "net_link_table.h"

#include <cmath>
#include <iostream>
#include <optional>
#include <set>

#include "base/fixed_text.h"
#include "base/number_fields.h"
#include "net_nodes.h"

namespace norax::tools {

namespace {

bool is_volume_like(const std::string& name) {
  return name.rfind("volume_g", 0) == 0 || name.rfind("congested_time_g", 0) == 0;
}

std::optional<bool> truth(const std::string& text) {
  std::string t = NamedCells::lower_case(text);
  if (t == "true" || t == "t" || t == "1" || t == "yes" || t == "y") return true;
  if (t == "false" || t == "f" || t == "0" || t == "no" || t == "n") return false;
  return std::nullopt;
}

std::string two_places(double value) { return fixed_text(value, 2, Zeros::dropped); }

}  // namespace

std::uint32_t FieldFitter::fit(double stored, std::uint32_t largest, const std::string& where,
                               const std::string& column, const std::string& value, const std::string& largest_text,
                               const std::string& help) {
  if (stored < 0) throw Failure{where + ": " + value + " is negative"};
  if (stored <= largest) return static_cast<std::uint32_t>(stored);
  if (!m_clamp)
    throw Failure{where + ": " + value + " does not fit: the field holds at most " + largest_text + " (" + help +
                  (help.empty() ? "" : "; ") + "--clamp stores the largest value)"};
  Clamped& clamped = m_clamped[column];
  if (clamped.count++ == 0) {
    clamped.first = where;
    clamped.largest = largest_text;
  }
  return largest;
}

void FieldFitter::report() const {
  for (const auto& [column, clamped] : m_clamped)
    std::cerr << "norax-net: " << clamped.count << " values of " << column << " clamped to " << clamped.largest
              << ", the first at " << clamped.first << "\n";
}

LinkTable::LinkTable(const std::string& path, const BuildOptions& build, FieldFitter& fitter) {
  const HeaderSpec& header = build.settings.header;
  const int groups = header.groups;
  const int values = header.values;
  const double miles_per_length = build.miles_per_length != 0 ? build.miles_per_length : 1.0;
  const double mph_per_speed = build.mph_per_speed != 0 ? build.mph_per_speed : 1.0;
  const std::string length_unit = length_unit_name(miles_per_length);
  CsvTable table(path, "column names");
  NamedCells named(table);
  std::set<std::string> known = {
      "link_id",        "from_node_id", "to_node_id",    "directed",   "dir_flag",  "length",  "lanes",
      "capacity",       "free_speed",   "facility_type", "link_type",  "area_type", "ff_time", "alt_time",
      "congested_time", "count",        "obs_volume",    "screenline", "twoway",    "check",   "record"};
  for (int g = 1; g <= groups; ++g) {
    known.insert(congested_column(g));
    for (int v = 1; v <= values; ++v) known.insert(volume_column(g, v));
  }

  for (const std::string& name : table.names) {
    std::string key = NamedCells::lower_case(name);
    if (known.count(key) || key.empty()) continue;
    if (is_volume_like(key))
      throw Failure{path + ": row 1: column \"" + name + "\" is not one of --groups " + std::to_string(groups) +
                    " --values " + std::to_string(values)};
    passed_over += (passed_over.empty() ? "" : ", ") + name;
  }
  for (const char* required : {"from_node_id", "to_node_id"})
    if (!named.has(required)) throw Failure{path + ": row 1: no column " + required};
  if (named.has("count") && named.has("obs_volume"))
    throw Failure{path + ": row 1: both count and obs_volume give the count; keep one"};
  const std::string count_column = named.has("obs_volume") ? "obs_volume" : "count";
  volume_columns = false;
  for (int g = 1; g <= groups; ++g)
    for (int v = 1; v <= values; ++v) volume_columns = volume_columns || named.has(volume_column(g, v));
  for (int g = 1; g <= groups; ++g)
    for (int v = 1; v <= values; ++v) {
      std::string name = volume_column(g, v);
      if (build.volumes.empty() && volume_columns && !named.has(name))
        throw Failure{path + ": row 1: no column " + name + " (--groups " + std::to_string(groups) + " --values " +
                      std::to_string(values) + ", or --volumes FILE)"};
      if (!build.volumes.empty() && named.has(name))
        throw Failure{path + ": row 1: column " + name + " and --volumes both give the volumes; keep one"};
    }

  record_column = named.has("record");
  record_column_name = named.spelled("record");
  entries.reserve(table.rows.size());
  for (const CsvTable::Row& row : table.rows) {
    auto where = [&](const std::string& name) { return table.where(row, named.spelled(name)); };
    auto cell = [&](const std::string& name) { return named.get(row, name); };
    auto value = [&](const std::string& name) { return number(cell(name), where(name)); };
    auto whole = [&](const std::string& name, std::uint32_t largest) {
      return fitter.fit(std::round(value(name)), largest, where(name), name, cell(name), std::to_string(largest), "");
    };
    auto hundredths = [&](const std::string& name, double minutes, const std::string& shown) {
      return fitter.fit(std::round(minutes * 100), 4095, where(name), name, shown, "40.95 minutes", "");
    };
    LinkSpec link;
    // FT: a code, or a name through --ft-map.
    std::string ft_name = named.has("facility_type") && !cell("facility_type").empty() ? "facility_type"
                          : named.has("link_type")                                     ? "link_type"
                                                                                       : "facility_type";
    std::string ft_text = cell(ft_name);
    auto mapped = build.ft_map.find(NamedCells::lower_case(ft_text));
    double ft_code = 0;
    if (mapped != build.ft_map.end())
      ft_code = static_cast<double>(mapped->second);
    else {
      if (!ft_text.empty() && !parse_decimal_number(ft_text, ft_code))
        throw Failure{where(ft_name) + ": \"" + ft_text + "\" has no FT code (--ft-map " + ft_text + ":CODE,...)"};
      ft_code = std::round(ft_code);
    }
    const std::uint32_t ft_largest = build.settings.profile_coding ? 255 : 15;
    std::uint32_t ft = fitter.fit(ft_code, ft_largest, where(ft_name), ft_name, ft_text, std::to_string(ft_largest),
                                  build.settings.profile_coding ? "--ft-map gives codes" : "--coding profile");
    std::uint32_t lanes = whole("lanes", build.settings.profile_coding ? 15 : 255);
    link.type8 = build.settings.profile_coding ? ft : lanes;
    link.type4 = build.settings.profile_coding ? lanes : ft;
    link.area_type = whole("area_type", 255);
    const double miles = value("length") * miles_per_length;
    link.distance =
        fitter.fit(std::round(miles * 100), 4095, where("length"), "length", cell("length"),
                   two_places(40.95 / miles_per_length) + " " + length_unit, "--length-unit names the column's unit");
    if (!cell("ff_time").empty() || !named.has("free_speed")) {
      link.ff_time = hundredths("ff_time", value("ff_time"), cell("ff_time"));
    } else {
      double mph = value("free_speed") * mph_per_speed;
      if (mph > 0) {
        double minutes = miles / mph * 60;
        link.ff_time = fitter.fit(std::round(minutes * 100), 4095, where("free_speed"), "ff_time",
                                  "a free-flow time of " + two_places(minutes) + " minutes (length / free_speed)",
                                  "40.95 minutes", "--length-unit and --speed-unit name the units");
      }
    }
    link.alt_time = hundredths("alt_time", value("alt_time"), cell("alt_time"));
    double capacity = value("capacity");
    if (build.capacity_per_lane) capacity *= lanes;
    capacity *= build.capacity_factor;
    link.capacity = fitter.fit(std::round(capacity), 1048575, where("capacity"), "capacity", cell("capacity"),
                               "1048575 vehicles after --capacity-per-lane and --capacity-factor",
                               "--capacity-factor scales the column");
    link.count = whole(count_column, 524287);
    link.screenline = whole("screenline", 255);
    link.check = named.has("check") ? whole("check", 4095) : 1;
    auto minutes16 = [&](const std::string& name) {
      double time = std::round(value(name) * 100);
      if (time < -32768 || time > 32767)
        throw Failure{where(name) + ": " + cell(name) +
                      " does not fit: the field holds -327.68 to 327.67 minutes (the column is in minutes)"};
      return static_cast<std::int16_t>(time);
    };
    std::int16_t all_groups = minutes16("congested_time");
    for (int g = 1; g <= groups; ++g)
      link.congested_times.push_back(named.has(congested_column(g)) ? minutes16(congested_column(g)) : all_groups);
    for (int g = 1; g <= groups; ++g)
      for (int v = 1; v <= values; ++v) {
        std::string name = volume_column(g, v);
        double volume = std::round(value(name));
        if (volume < -2147483648.0 || volume > 2147483647.0)
          throw Failure{where(name) + ": " + cell(name) + " does not fit: the field holds -2147483648 to 2147483647"};
        link.volumes.push_back(static_cast<std::int32_t>(volume));
      }

    bool directed = true;
    if (named.has("directed") && !cell("directed").empty()) {
      std::optional<bool> flag = truth(cell("directed"));
      if (!flag) throw Failure{where("directed") + ": \"" + cell("directed") + "\" is neither true nor false"};
      directed = *flag;
    }
    link.two_way = directed ? whole("twoway", 1) != 0 : true;
    LinkKey key{cell("link_id"), node_key(cell("from_node_id")), node_key(cell("to_node_id")), !directed,
                table.where(row)};
    if (key.from.empty()) throw Failure{where("from_node_id") + ": no node"};
    if (key.to.empty()) throw Failure{where("to_node_id") + ": no node"};
    entries.push_back({link, key, where("from_node_id"), where("to_node_id"), cell("record")});
    if (!directed) {
      Entry reverse = entries.back();
      std::swap(reverse.key.from, reverse.key.to);
      std::swap(reverse.where_from, reverse.where_to);
      entries.push_back(std::move(reverse));
    }
  }
}

}  // namespace norax::tools
