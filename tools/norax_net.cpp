// norax-net: makes the binary input files of a run from text.
//
//   norax-net build LINKS.CSV OUTPUT [options]
//
// builds a loaded network from a CSV link table. The first row names the
// columns; a row per link entry follows. Columns (any order; those not given
// are 0):
//   a, b            A node and B node
//   ft, at, lanes   facility type, area type, lanes
//   distance        miles (stored in hundredths)
//   fftime, time    free-flow and congested time, minutes (hundredths); the
//                   congested time is stored for every group
//   alttime         alternative time, minutes
//   capacity, count, screenline, check
//   twoway          1 for one direction of a two-way link
//   vol...          every column whose name starts with "vol" is a volume, in
//                   column order: group 1 values 1..V, then group 2, ...
// Options:
//   --groups G  --values V  --style N  --weighting N  --packing N
//   --node-range N  --group-values N,N,...  --text TEXT
//   --coding profile|empty   where FT and lanes go: "profile" (the run has a
//                   non-empty PROFILE.MAS) puts FT in the 8-bit field and lanes
//                   in the 4-bit field; "empty" swaps them
//
//   norax-net aux AUX.CSV OUTPUT
//
// builds an auxiliary file (ZARNAUX.<ext>): one record per link entry of the
// network, in the network's order. Columns: a, b (0..65535; nodes above 32767
// need a network whose node range is 32768 or more), code (construction code,
// 0..255), group (group value, 0..255).
//
//   norax-net dbf TABLE.CSV OUTPUT
//
// builds a dBASE III table. The first row describes the columns, each as
// NAME:TYPE:WIDTH or NAME:TYPE:WIDTH:DECIMALS (for example ANODE:N:6,
// ONEWAY:C:1); every further row holds one record's values as text.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dbf_writer.h"
#include "network_writer.h"

namespace {

using norax::tools::HeaderSpec;
using norax::tools::LinkSpec;
using norax::tools::NetworkFileBuilder;

struct Failure {
  std::string message;
};

std::vector<std::string> split_csv(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (char c : line) {
    if (c == ',') {
      cells.push_back(cell);
      cell.clear();
    } else if (c != '\r') {
      cell += c;
    }
  }
  cells.push_back(cell);
  for (std::string& s : cells) {
    std::size_t b = s.find_first_not_of(" \t");
    std::size_t e = s.find_last_not_of(" \t");
    s = b == std::string::npos ? "" : s.substr(b, e - b + 1);
  }
  return cells;
}

// A CSV file read whole: its first row (column names or descriptions) and its
// data rows with their row numbers; blank rows are passed over.
struct CsvTable {
  std::string path;
  std::vector<std::string> names;
  struct Row {
    int number;
    std::vector<std::string> cells;
  };
  std::vector<Row> rows;

  CsvTable(const std::string& file, const char* first_row) : path(file) {
    std::ifstream in(path);
    if (!in) throw Failure{path + ": cannot read the file"};
    std::string line;
    if (!std::getline(in, line)) throw Failure{path + ": the file is empty; a row of " + first_row + " was expected"};
    names = split_csv(line);
    for (int number = 2; std::getline(in, line); ++number)
      if (line.find_first_not_of(" \t\r") != std::string::npos) rows.push_back({number, split_csv(line)});
  }

  // "PATH: row N, column NAME", for messages.
  std::string where(const Row& row, const std::string& name) const {
    return path + ": row " + std::to_string(row.number) + ", column " + name;
  }
};

// The cells of a row by column name; a column not given reads as empty.
class NamedCells {
 public:
  explicit NamedCells(const CsvTable& table) {
    for (std::size_t c = 0; c < table.names.size(); ++c) m_column[table.names[c]] = c;
  }
  std::string get(const CsvTable::Row& row, const std::string& name) const {
    auto it = m_column.find(name);
    if (it == m_column.end() || it->second >= row.cells.size()) return "";
    return row.cells[it->second];
  }

 private:
  std::map<std::string, std::size_t> m_column;
};

double number(const std::string& text, const std::string& where) {
  if (text.empty()) return 0.0;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(value))
    throw Failure{where + ": \"" + text + "\" is not a number"};
  return value;
}

std::uint32_t unsigned_field(const std::string& text, double scale, const std::string& where) {
  double value = std::round(number(text, where) * scale);
  if (value < 0 || value > 4294967295.0) throw Failure{where + ": " + text + " is out of range"};
  return static_cast<std::uint32_t>(value);
}

long option_number(const std::string& text, const std::string& option) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0') throw Failure{option + ": \"" + text + "\" is not a whole number"};
  return value;
}

int build(const std::vector<std::string>& args) {
  if (args.size() < 2) throw Failure{"usage: norax-net build LINKS.CSV OUTPUT [options]"};
  HeaderSpec header;
  bool profile_coding = true;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (i + 1 >= args.size()) throw Failure{option + ": a value is missing"};
    const std::string& value = args[++i];
    if (option == "--groups") header.groups = static_cast<std::int16_t>(option_number(value, option));
    else if (option == "--values") header.values = static_cast<std::int16_t>(option_number(value, option));
    else if (option == "--style") header.style_flag = static_cast<std::int16_t>(option_number(value, option));
    else if (option == "--weighting") header.weighting_flag = static_cast<std::int16_t>(option_number(value, option));
    else if (option == "--packing") header.packing_flag = static_cast<std::int16_t>(option_number(value, option));
    else if (option == "--node-range") header.node_range = static_cast<std::int32_t>(option_number(value, option));
    else if (option == "--text") header.text = value;
    else if (option == "--coding") {
      if (value != "profile" && value != "empty") throw Failure{"--coding: profile or empty expected"};
      profile_coding = value == "profile";
    } else if (option == "--group-values") {
      std::vector<std::string> parts = split_csv(value);
      if (parts.size() > header.group_values.size()) throw Failure{"--group-values: at most 10 values"};
      for (std::size_t g = 0; g < parts.size(); ++g)
        header.group_values[g] = static_cast<std::int16_t>(option_number(parts[g], option));
    } else {
      throw Failure{"unknown option " + option};
    }
  }
  if (header.groups < 1 || header.groups > 48 || header.values < 1 || header.values > 50)
    throw Failure{"--groups must lie in 1..48 and --values in 1..50"};

  CsvTable table(args[0], "column names");
  NamedCells named(table);
  std::vector<std::size_t> volume_columns;
  for (std::size_t c = 0; c < table.names.size(); ++c)
    if (table.names[c].rfind("vol", 0) == 0) volume_columns.push_back(c);
  std::size_t expected_volumes = static_cast<std::size_t>(header.groups) * static_cast<std::size_t>(header.values);
  if (volume_columns.size() != expected_volumes)
    throw Failure{args[0] + ": " + std::to_string(volume_columns.size()) + " volume columns, " +
                  std::to_string(expected_volumes) + " expected (groups x values)"};

  NetworkFileBuilder file(header);
  for (const CsvTable::Row& row : table.rows) {
    auto cell = [&](const char* name) { return named.get(row, name); };
    auto where = [&](const std::string& name) { return table.where(row, name); };
    LinkSpec link;
    link.a_node = unsigned_field(cell("a"), 1, where("a"));
    link.b_node = unsigned_field(cell("b"), 1, where("b"));
    std::uint32_t ft = unsigned_field(cell("ft"), 1, where("ft"));
    std::uint32_t lanes = unsigned_field(cell("lanes"), 1, where("lanes"));
    link.type8 = profile_coding ? ft : lanes;
    link.type4 = profile_coding ? lanes : ft;
    link.area_type = unsigned_field(cell("at"), 1, where("at"));
    link.distance = unsigned_field(cell("distance"), 100, where("distance"));
    link.ff_time = unsigned_field(cell("fftime"), 100, where("fftime"));
    link.alt_time = unsigned_field(cell("alttime"), 100, where("alttime"));
    link.capacity = unsigned_field(cell("capacity"), 1, where("capacity"));
    link.count = unsigned_field(cell("count"), 1, where("count"));
    link.screenline = unsigned_field(cell("screenline"), 1, where("screenline"));
    link.check = unsigned_field(cell("check"), 1, where("check"));
    link.two_way = unsigned_field(cell("twoway"), 1, where("twoway")) != 0;
    double time = std::round(number(cell("time"), where("time")) * 100);
    if (time < -32768 || time > 32767) throw Failure{where("time") + ": " + cell("time") + " does not fit in 16 bits"};
    link.congested_times.assign(static_cast<std::size_t>(header.groups), static_cast<std::int16_t>(time));
    for (std::size_t v = 0; v < volume_columns.size(); ++v) {
      std::size_t c = volume_columns[v];
      std::string text = c < row.cells.size() ? row.cells[c] : "";
      double volume = std::round(number(text, where(table.names[c])));
      if (volume < -2147483648.0 || volume > 2147483647.0) throw Failure{where(table.names[c]) + ": out of range"};
      link.volumes.push_back(static_cast<std::int32_t>(volume));
    }
    int node_bits = (header.packing_flag & 1) != 0 ? 16 : 14;
    auto fit = [&](std::uint32_t value, int bits, const char* name) {
      if (value >= (1u << bits))
        throw Failure{where(name) + ": " + std::to_string(value) + " does not fit in its " + std::to_string(bits) +
                      "-bit field"};
    };
    fit(link.a_node, node_bits, "a");
    fit(link.b_node, node_bits, "b");
    fit(ft, profile_coding ? 8 : 4, "ft");
    fit(lanes, profile_coding ? 4 : 8, "lanes");
    fit(link.area_type, 8, "at");
    fit(link.distance, 12, "distance");
    fit(link.ff_time, 12, "fftime");
    fit(link.alt_time, 12, "alttime");
    fit(link.capacity, 20, "capacity");
    fit(link.count, 19, "count");
    fit(link.screenline, 8, "screenline");
    fit(link.check, 12, "check");
    file.link(link);
  }
  file.write(args[1]);
  return 0;
}

int build_aux(const std::vector<std::string>& args) {
  if (args.size() != 2) throw Failure{"usage: norax-net aux AUX.CSV OUTPUT"};
  CsvTable table(args[0], "column names");
  NamedCells named(table);
  std::vector<std::vector<std::uint8_t>> records;
  for (const CsvTable::Row& row : table.rows) {
    auto field = [&](const char* name, std::uint32_t limit) {
      std::uint32_t value = unsigned_field(named.get(row, name), 1, table.where(row, name));
      if (value > limit)
        throw Failure{table.where(row, name) + ": " + std::to_string(value) + " is above " + std::to_string(limit)};
      return value;
    };
    std::uint32_t a = field("a", 65535);
    std::uint32_t b = field("b", 65535);
    std::uint32_t code = field("code", 255);
    std::uint32_t group = field("group", 255);
    records.push_back(norax::tools::encode_aux_record(a, b, code, group));
  }
  std::vector<std::uint8_t> bytes = norax::tools::aux_file_bytes(records);
  std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw Failure{args[1] + ": cannot write the file"};
  return 0;
}

int build_dbf(const std::vector<std::string>& args) {
  if (args.size() != 2) throw Failure{"usage: norax-net dbf TABLE.CSV OUTPUT"};
  CsvTable table(args[0], "column descriptions");
  std::vector<norax::tools::DbfColumnSpec> columns;
  for (const std::string& description : table.names) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t colon; (colon = description.find(':', start)) != std::string::npos; start = colon + 1)
      parts.push_back(description.substr(start, colon - start));
    parts.push_back(description.substr(start));
    if (parts.size() < 3 || parts.size() > 4 || parts[1].size() != 1)
      throw Failure{args[0] + ": row 1: column \"" + description + "\" is not NAME:TYPE:WIDTH[:DECIMALS]"};
    norax::tools::DbfColumnSpec column;
    column.name = parts[0];
    column.type = parts[1][0];
    column.width = static_cast<int>(option_number(parts[2], args[0] + ": row 1: width of " + parts[0]));
    if (parts.size() == 4) column.decimals = static_cast<int>(option_number(parts[3], args[0] + ": row 1: decimals"));
    columns.push_back(column);
  }
  std::vector<std::vector<std::string>> rows;
  for (const CsvTable::Row& row : table.rows) rows.push_back(row.cells);
  std::string problem = norax::tools::check_dbf_table(columns, rows);
  if (!problem.empty()) throw Failure{args[0] + ": " + problem};
  std::vector<std::uint8_t> bytes = norax::tools::build_dbf_table(columns, rows);
  std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw Failure{args[1] + ": cannot write the file"};
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.empty() || args[0] == "--help") {
      std::cout << "usage: norax-net build LINKS.CSV OUTPUT [options]\n"
                   "       norax-net aux AUX.CSV OUTPUT\n"
                   "       norax-net dbf TABLE.CSV OUTPUT\n"
                   "(see the head of tools/norax_net.cpp for the columns and options)\n";
      return args.empty() ? 2 : 0;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "build") return build(rest);
    if (args[0] == "aux") return build_aux(rest);
    if (args[0] == "dbf") return build_dbf(rest);
    throw Failure{"unknown verb " + args[0]};
  } catch (const Failure& failure) {
    std::cerr << "norax-net: " << failure.message << '\n';
    return 2;
  }
}
