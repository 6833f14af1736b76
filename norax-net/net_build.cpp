// norax-net build: a CSV link table to a loaded-network file.
#include <cmath>
#include <set>

#include "net_csv.h"
#include "net_network_csv.h"
#include "net_verbs.h"

namespace norax::tools {

const char* const k_build_help =
    "usage: norax-net build LINKS.CSV OUTPUT [--options FILE] [options]\n"
    "\n"
    "Builds a loaded network from a CSV link table. The first row names the\n"
    "columns, in any order; every further row is one link entry. A column that\n"
    "is not given reads as 0 (volume columns excepted: all must be given).\n"
    "  from_node_id, to_node_id   A node and B node\n"
    "  facility_type, area_type, lanes\n"
    "  length                     miles (stored in hundredths)\n"
    "  ff_time, alt_time          free-flow and alternative time, minutes (hundredths)\n"
    "  congested_time             minutes, stored for every group; or\n"
    "  congested_time_g1 ...      one column per group\n"
    "  capacity, count, screenline, check\n"
    "  twoway                     1 for one direction of a two-way link\n"
    "  volume_g1_v1 ...           one column per group and value column\n"
    "  record                     rows with the same number, one after another,\n"
    "                             share one LINK record; without this column\n"
    "                             every entry has a record of its own\n"
    "\n"
    "Header settings (as options, or one per line in the --options FILE that\n"
    "`norax-net dump` writes; options given after --options override it):\n"
    "  --groups G  --values V          groups and value columns (1..48, 1..50)\n"
    "  --style N  --weighting N  --packing N   header flags (odd packing: 16-bit\n"
    "                                  node numbers; even: 14-bit)\n"
    "  --node-range N  --group-values N,N,...  --group-text G:TEXT\n"
    "  --text TEXT  --date DDMMMYY  --time HH:MM:SS\n"
    "  --coding profile|empty   profile (default): FT in the 8-bit type field and\n"
    "                           lanes in the 4-bit field, as a run with a\n"
    "                           non-empty PROFILE.MAS reads them; empty: swapped\n"
    "\n"
    "A value that does not fit its field is an error naming file, row and column.\n";

namespace {

struct FieldColumn {
  const char* name;
  double scale;
  int bits;  // width of the field in the file
};

}  // namespace

int build_verb(const Arguments& args) {
  if (args.size() < 2) throw Failure{"usage: norax-net build LINKS.CSV OUTPUT [options] (see --help)"};
  NetworkSettings settings;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (i + 1 >= args.size()) throw Failure{option + ": a value is missing"};
    const std::string& value = args[++i];
    if (option == "--options") read_options_file(value, settings);
    else if (!apply_header_option(option, value, settings)) throw Failure{"unknown option " + option};
  }
  HeaderSpec& header = settings.header;
  check_header_limits(header);
  const int groups = header.groups;
  const int values = header.values;

  CsvTable table(args[0], "column names");
  NamedCells named(table);
  std::set<std::string> known = {"from_node_id", "to_node_id", "facility_type", "area_type", "lanes",
                                 "length", "ff_time", "alt_time", "congested_time", "capacity",
                                 "count", "screenline", "twoway", "check", "record"};
  for (int g = 1; g <= groups; ++g) {
    known.insert(congested_column(g));
    for (int v = 1; v <= values; ++v) known.insert(volume_column(g, v));
  }
  for (const std::string& name : table.names)
    if (!known.count(name)) {
      bool volume = name.rfind("volume_", 0) == 0 || name.rfind("congested_time_", 0) == 0;
      throw Failure{args[0] + ": row 1: unknown column \"" + name + "\"" +
                    (volume ? " (--groups " + std::to_string(groups) + " --values " + std::to_string(values) + ")"
                            : "")};
    }
  for (int g = 1; g <= groups; ++g)
    for (int v = 1; v <= values; ++v)
      if (!named.has(volume_column(g, v)))
        throw Failure{args[0] + ": row 1: no column " + volume_column(g, v) + " (--groups " + std::to_string(groups) +
                      " --values " + std::to_string(values) + ")"};

  const int node_bits = (header.packing_flag & 1) != 0 ? 16 : 14;
  const int entry_words = network_format::entry_words(groups, values);
  const std::size_t entries_per_record = static_cast<std::size_t>((k_max_record_words - 1) / entry_words);

  NetworkFileBuilder file(header);
  std::vector<LinkSpec> record;
  std::string record_key;
  const CsvTable::Row* record_first_row = nullptr;
  auto flush = [&] {
    if (!record.empty()) file.links(record);
    record.clear();
  };
  for (const CsvTable::Row& row : table.rows) {
    auto where = [&](const std::string& name) { return table.where(row, name); };
    auto field = [&](const char* name, double scale, int bits) {
      std::uint32_t value = unsigned_field(named.get(row, name), scale, where(name));
      if (bits < 32 && value >= (1u << bits))
        throw Failure{where(name) + ": " + named.get(row, name) + " does not fit in its " + std::to_string(bits) +
                      "-bit field"};
      return value;
    };
    LinkSpec link;
    link.a_node = field("from_node_id", 1, node_bits);
    link.b_node = field("to_node_id", 1, node_bits);
    std::uint32_t ft = field("facility_type", 1, settings.profile_coding ? 8 : 4);
    std::uint32_t lanes = field("lanes", 1, settings.profile_coding ? 4 : 8);
    link.type8 = settings.profile_coding ? ft : lanes;
    link.type4 = settings.profile_coding ? lanes : ft;
    link.area_type = field("area_type", 1, 8);
    link.distance = field("length", 100, 12);
    link.ff_time = field("ff_time", 100, 12);
    link.alt_time = field("alt_time", 100, 12);
    link.capacity = field("capacity", 1, 20);
    link.count = field("count", 1, 19);
    link.screenline = field("screenline", 1, 8);
    link.check = field("check", 1, 12);
    link.two_way = field("twoway", 1, 1) != 0;
    auto minutes16 = [&](const std::string& name) {
      double time = std::round(number(named.get(row, name), where(name)) * 100);
      if (time < -32768 || time > 32767)
        throw Failure{where(name) + ": " + named.get(row, name) + " does not fit in its 16-bit field"};
      return static_cast<std::int16_t>(time);
    };
    std::int16_t all_groups = minutes16("congested_time");
    for (int g = 1; g <= groups; ++g)
      link.congested_times.push_back(named.has(congested_column(g)) ? minutes16(congested_column(g)) : all_groups);
    for (int g = 1; g <= groups; ++g)
      for (int v = 1; v <= values; ++v) {
        std::string name = volume_column(g, v);
        double volume = std::round(number(named.get(row, name), where(name)));
        if (volume < -2147483648.0 || volume > 2147483647.0)
          throw Failure{where(name) + ": " + named.get(row, name) + " does not fit in 32 bits"};
        link.volumes.push_back(static_cast<std::int32_t>(volume));
      }
    std::string key = named.get(row, "record");
    if (!named.has("record") || key != record_key || record.size() == entries_per_record) {
      if (named.has("record") && key == record_key && record_first_row != nullptr)
        throw Failure{where("record") + ": record " + key + " holds more entries than fit in 500 words"};
      flush();
      record_key = key;
      record_first_row = &row;
    }
    record.push_back(std::move(link));
  }
  flush();
  file.write(args[1]);
  return 0;
}

}  // namespace norax::tools
