/*
 * Parses NXLINKMAP.CSV into LinkNames. The header row decides which cell of a row holds each known
 * column, and each later row gives two node numbers and up to four cleaned texts. parse_link_names
 * reads text in memory and read_link_names reads the file in a folder, and both use the same CSV
 * options and link_names_from. Any problem ends in file_error with the display name, and the line
 * number when the reader knows it.
 */
#include "input/link_names.h"

#include <array>
#include <optional>

#include "base/csv_reader.h"
#include "base/run_exit.h"
#include "base/run_files.h"
#include "base/text_file.h"
#include "base/utf8_text.h"
#include "input/node_map.h"

namespace norax {
namespace {

// The columns the file may have, in the order of the header norax-net writes.
constexpr std::array<std::string_view, 6> k_columns = {"a", "b", "link_id", "name", "station", "geography"};

// Bare quotes are accepted, and a record is capped at k_max_text_line_bytes like every other text
// input.
CsvOptions link_names_options() {
  CsvOptions options;
  options.bare_quotes = true;
  options.max_record_bytes = k_max_text_line_bytes;
  return options;
}

LinkNames link_names_from(CsvRecordReader& records, const std::string& display_name) {
  // Each message gets the display name and the reader's current line number put in front of it.
  auto fail = [&](const std::string& what) {
    file_error(display_name + ": line " + std::to_string(records.line()) + ": " + what);
  };
  // A read error is reported without a line number and any other reader error with one. next
  // returning false means the end only when neither applies.
  auto check_fault = [&] {
    if (records.fault() == CsvFault::read_error) file_error(display_name + ": " + records.fault_text());
    if (records.fault() != CsvFault::none) fail(records.fault_text());
  };
  if (!records.next()) {
    check_fault();
    file_error(display_name + ": the file is empty; a header row with the columns a and b expected");
  }
  // Where each known column stands in a row.
  std::array<std::optional<std::size_t>, k_columns.size()> at;
  // Header cells are matched against the six known names and other cells are passed over; for
  // example, the header "b,x,a" gives at[0]=2 and at[1]=0.
  for (std::size_t cell = 0; cell < records.size(); ++cell)
    for (std::size_t c = 0; c < k_columns.size(); ++c)
      if (records.field(cell) == k_columns[c]) {
        if (at[c]) fail("the column " + std::string(k_columns[c]) + " is named twice");
        at[c] = cell;
      }
  if (!at[0] || !at[1]) fail("a header row with the columns a and b expected");
  // Every data row must have as many cells as the header row.
  const std::size_t cells = records.size();
  LinkNames names;
  while (records.next()) {
    if (records.size() != cells)
      fail(std::to_string(records.size()) + " cells, " + std::to_string(cells) + " expected as in the header row");
    std::int32_t nodes[2] = {0, 0};
    for (std::size_t end = 0; end < 2; ++end)
      if (const std::string problem = node_number_problem(k_columns[end], records.field(*at[end]), nodes[end]);
          !problem.empty())
        fail(problem);
    LinkName name;
    // The targets follow k_columns from index 2 on, so c - 2 picks the field: 2 goes to link_id
    // and 5 to geography.
    std::string* texts[] = {&name.link_id, &name.name, &name.station, &name.geography};
    for (std::size_t c = 2; c < k_columns.size(); ++c)
      if (at[c]) names.count_replaced(append_clean_utf8(*texts[c - 2], records.field(*at[c])));
    // add reports false only for an exact A-B pair already given; B-A is a separate key.
    if (!names.add(nodes[0], nodes[1], std::move(name)))
      fail("the link " + std::to_string(nodes[0]) + "-" + std::to_string(nodes[1]) + " is given twice");
  }
  // The loop also stops on a reader error, so the reader is checked before the result is returned.
  check_fault();
  return names;
}

}  // namespace

LinkNames parse_link_names(std::string_view contents, const std::string& display_name) {
  CsvRecordReader records(contents, link_names_options());
  return link_names_from(records, display_name);
}

LinkNames read_link_names(const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / k_link_names_file_name;
  // A missing file gives an empty LinkNames.
  if (!input_present(path, k_link_names_file_name)) return LinkNames();
  std::uint64_t size_bytes = 0;
  CsvRecordReader records(open_input(path, k_link_names_file_name, size_bytes), link_names_options());
  return link_names_from(records, k_link_names_file_name);
}

}  // namespace norax
