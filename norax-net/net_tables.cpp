// norax-net aux and dbf: the auxiliary file and a dBASE III table from CSV.
#include "dbf_writer.h"
#include "net_csv.h"
#include "net_verbs.h"
#include "network_writer.h"

namespace norax::tools {

const char* const k_aux_help =
    "usage: norax-net aux AUX.CSV OUTPUT\n"
    "\n"
    "Builds an auxiliary file (ZARNAUX.<ext>): one record per link entry of the\n"
    "network, in the network's order. Columns: from_node_id, to_node_id\n"
    "(0..65535; nodes above 32767 need a network whose node range is 32768 or\n"
    "more), code (construction code, 0..255), group (group value, 0..255).\n";

const char* const k_dbf_help =
    "usage: norax-net dbf TABLE.CSV OUTPUT\n"
    "\n"
    "Builds a dBASE III table. The first row describes the columns, each as\n"
    "NAME:TYPE:WIDTH or NAME:TYPE:WIDTH:DECIMALS (for example ANODE:N:6,\n"
    "ONEWAY:C:1); every further row holds one record's values as text.\n";

// Each value is read by column name and any other column name is refused; one aux record is
// written per CSV row in row order, so the rows have to follow the network's entry order.
int aux_verb(const Arguments& args) {
  if (args.size() != 2) throw Failure{"usage: norax-net aux AUX.CSV OUTPUT (see --help)"};
  CsvTable table(args[0], "column names");
  NamedCells named(table);
  for (const std::string& name : table.names)
    if (name != "from_node_id" && name != "to_node_id" && name != "code" && name != "group")
      throw Failure{args[0] + ": row 1: unknown column \"" + name + "\""};
  std::vector<std::vector<std::uint8_t>> records;
  for (const CsvTable::Row& row : table.rows) {
    // Read as an unsigned number and refused above limit, so a code of 300 fails with its row and
    // column.
    auto field = [&](const char* name, std::uint32_t limit) {
      std::uint32_t value = unsigned_field(named.get(row, name), 1, table.where(row, name));
      if (value > limit)
        throw Failure{table.where(row, name) + ": " + std::to_string(value) + " is above " + std::to_string(limit)};
      return value;
    };
    std::uint32_t a = field("from_node_id", 65535);
    std::uint32_t b = field("to_node_id", 65535);
    std::uint32_t code = field("code", 255);
    std::uint32_t group = field("group", 255);
    records.push_back(encode_aux_record(a, b, code, group));
  }
  write_output(args[1], aux_file_bytes(records));
  return 0;
}

// The header row gives the layout and each further row the text of one record; a cell longer than
// its width is refused here, before check_dbf_table sees the whole table.
int dbf_verb(const Arguments& args) {
  if (args.size() != 2) throw Failure{"usage: norax-net dbf TABLE.CSV OUTPUT (see --help)"};
  CsvTable table(args[0], "column descriptions");
  std::vector<DbfColumnSpec> columns;
  for (std::size_t c = 0; c < table.names.size(); ++c) {
    const std::string& description = table.names[c];
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits at every colon: ANODE:N:6 gives three parts and DIST:N:8:2 four, the last being the
    // decimals.
    for (std::size_t colon; (colon = description.find(':', start)) != std::string::npos; start = colon + 1)
      parts.push_back(description.substr(start, colon - start));
    parts.push_back(description.substr(start));
    std::string where = args[0] + ": row 1, column " + std::to_string(c + 1);
    // Fewer than three or more than four parts, or a type of more than one character, stops the
    // run.
    if (parts.size() < 3 || parts.size() > 4 || parts[1].size() != 1)
      throw Failure{where + ": \"" + description + "\" is not NAME:TYPE:WIDTH[:DECIMALS]"};
    DbfColumnSpec column;
    column.name = parts[0];
    column.type = parts[1][0];
    column.width = static_cast<int>(option_number(parts[2], where + ": width"));
    if (parts.size() == 4) column.decimals = static_cast<int>(option_number(parts[3], where + ": decimals"));
    columns.push_back(column);
  }
  std::vector<std::vector<std::string>> rows;
  for (const CsvTable::Row& row : table.rows) {
    for (std::size_t c = 0; c < columns.size(); ++c)
      if (columns[c].width >= 0 && row.cells[c].size() > static_cast<std::size_t>(columns[c].width))
        throw Failure{table.where(row, columns[c].name) + ": \"" + row.cells[c] + "\" is wider than the column (" +
                      std::to_string(columns[c].width) + ")"};
    rows.push_back(row.cells);
  }
  // A non-empty message from check_dbf_table stops the run with the input path in front, and no
  // output is written.
  std::string problem = check_dbf_table(columns, rows);
  if (!problem.empty()) throw Failure{args[0] + ": " + problem};
  write_output(args[1], build_dbf_table(columns, rows));
  return 0;
}

}  // namespace norax::tools
