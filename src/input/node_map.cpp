/*
 * Reads the node-number-to-original-id map of NXNODEMAP.CSV into a NodeMap. Both entry points
 * build a CsvRecordReader with node_map_options and pass it to node_map_from, which checks the
 * exact header row and then reads one node and one id per row. Each id is cleaned to UTF-8, and
 * the count of replaced bytes is added to the map. A node given twice, a bad node number or an
 * empty id ends the run. Reader faults are checked after the last next(), because next() also
 * returns false when it stops on a fault.
 */
#include "input/node_map.h"

#include "base/csv_reader.h"
#include "base/run_exit.h"
#include "base/run_files.h"
#include "base/number_fields.h"
#include "base/text_file.h"
#include "base/utf8_text.h"
#include "input/network_format.h"

namespace norax {
namespace {

// The prefix of every row error, taken from the reader's current line, so it names the row just
// read.
std::string where(const std::string& display_name, const CsvRecordReader& records) {
  return display_name + ": line " + std::to_string(records.line()) + ": ";
}

// A quote inside a bare cell is text; a record is bounded as a line of any
// text input is. The file is read as it goes, not held whole: a network of
// 65,535 nodes with long original ids runs to megabytes.
CsvOptions node_map_options() {
  CsvOptions options;
  options.bare_quotes = true;
  options.max_record_bytes = k_max_text_line_bytes;
  return options;
}

NodeMap node_map_from(CsvRecordReader& records, const std::string& display_name) {
  auto fail = [&](const std::string& what) { file_error(where(display_name, records) + what); };
  // A read error is a fault of the file as a whole and is named without a line; any other fault
  // names the line it was met on.
  auto check_fault = [&] {
    if (records.fault() == CsvFault::read_error) file_error(display_name + ": " + records.fault_text());
    if (records.fault() != CsvFault::none) fail(records.fault_text());
  };
  NodeMap map;
  // The fault check comes first, so a file that fails on its first record reports that fault
  // rather than calling the file empty.
  if (!records.next()) {
    check_fault();
    file_error(display_name + ": the file is empty; the header row \"node,id\" expected");
  }
  // The header is compared byte for byte: no blanks are trimmed, and case matters.
  if (records.size() != 2 || records.field(0) != "node" || records.field(1) != "id")
    fail("the header row \"node,id\" expected");
  while (records.next()) {
    if (records.size() != 2) fail(std::to_string(records.size()) + " cells, 2 expected (node,id)");
    const std::string node_text(records.field(0));
    std::int32_t node = 0;
    if (const std::string problem = node_number_problem("node", node_text, node); !problem.empty()) fail(problem);
    if (records.field(1).empty()) fail("node " + node_text + " has no id");
    std::string id;
    map.count_replaced(append_clean_utf8(id, records.field(1)));
    if (!map.add(node, std::move(id))) fail("node " + node_text + " is given twice");
  }
  // The loop ends at the end of the file or on a fault; this check tells the two apart.
  check_fault();
  return map;
}

}  // namespace

// The nine-digit cap keeps the parse within std::int32_t, since 999999999 is below 2^31. A sign, a
// blank or any other non-digit fails, so "-5", " 7" and "12a" are each not a node number.
std::string node_number_problem(std::string_view column, std::string_view text, std::int32_t& node) {
  const std::string shown(text);
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos ||
      !parse_whole_number(shown, node))
    return std::string(column) + " \"" + shown + "\" is not a node number";
  if (node > network_format::k_max_node_number)
    return std::string(column) + " " + shown + " is past " + std::to_string(network_format::k_max_node_number) +
           ", the largest node number of a network";
  return {};
}

NodeMap parse_node_map(std::string_view contents, const std::string& display_name) {
  CsvRecordReader records(contents, node_map_options());
  return node_map_from(records, display_name);
}

NodeMap read_node_map(const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / k_node_map_file_name;
  // An absent file gives an empty map, not an error.
  if (!input_present(path, k_node_map_file_name)) return NodeMap();
  std::uint64_t size_bytes = 0;
  CsvRecordReader records(open_input(path, k_node_map_file_name, size_bytes), node_map_options());
  return node_map_from(records, k_node_map_file_name);
}

}  // namespace norax
