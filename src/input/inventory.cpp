/*
 * Reads the road inventory CSV into rows and reads the map that puts facility-type codes in
 * functional systems and area-type codes in urban or rural. inventory_from does every row check,
 * so parse_inventory and read_inventory differ only in where the CSV text comes from. Each
 * successful read sets `present`, which tells a read file apart from the empty default returned
 * when the file is absent. A bad cell or record goes to the row or file reader's fail with a
 * message quoting the offending text.
 */
#include "input/inventory.h"

#include <cmath>
#include <sstream>

#include "base/number_fields.h"
#include "base/run_exit.h"
#include "base/run_files.h"
#include "base/shortest_text.h"
#include "base/text_file.h"
#include "base/utf8_text.h"
#include "input/csv_rows.h"

namespace norax {
namespace {

// Lowers ASCII letters only, so "URBAN" and "Urban" both become "urban"; every other byte, UTF-8
// bytes included, passes unchanged.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

Inventory inventory_from(CsvRows& rows) {
  Inventory inventory;
  inventory.present = true;
  // The four columns asked for with true are dereferenced at once; only lane_miles is handled as
  // possibly absent.
  const std::size_t f_system = *rows.column("f_system", true);
  const std::size_t geography = *rows.column("geography", true);
  const std::size_t urban_rural = *rows.column("urban_rural", true);
  const std::size_t vmt = *rows.column("daily_vmt", true);
  const std::optional<std::size_t> lane_miles = rows.column("lane_miles", false);
  while (rows.next()) {
    InventoryRow row;
    const std::optional<double> f = rows.number(f_system, "f_system");
    // The system must be a whole number in 1..7: "3" and "3.0" give 3, while "2.5", "0" and "8"
    // fail.
    if (!f || *f != std::floor(*f) || *f < 1.0 || *f > 7.0)
      rows.fail("f_system \"" + std::string(rows.cell(f_system)) + "\" is not a functional system 1 to 7");
    row.f_system = static_cast<int>(*f);
    append_clean_utf8(row.geography, rows.cell(geography));
    // Kept lowered so that the duplicate check below treats "Rural" and "rural" as the same row;
    // an empty cell stays empty and stands for both.
    row.urban_rural = lower(rows.cell(urban_rural));
    if (!row.urban_rural.empty() && row.urban_rural != "urban" && row.urban_rural != "rural")
      rows.fail("urban_rural \"" + std::string(rows.cell(urban_rural)) + "\" is neither urban nor rural");
    const std::optional<double> daily = rows.number(vmt, "daily_vmt");
    // Zero VMT is accepted; a negative value or a cell that gives no number is rejected.
    if (!daily || *daily < 0.0) rows.fail("daily_vmt \"" + std::string(rows.cell(vmt)) + "\" must be a number from 0 up");
    row.daily_vmt = *daily;
    if (lane_miles) {
      // Only a value below 0 is rejected here; when the cell gives no number the row simply has no
      // lane miles.
      row.lane_miles = rows.number(*lane_miles, "lane_miles");
      if (row.lane_miles && *row.lane_miles < 0.0)
        rows.fail("lane_miles \"" + std::string(rows.cell(*lane_miles)) + "\" must be a number from 0 up");
    }
    // Each new row is compared with every earlier one. Only all three keys equal is a duplicate,
    // so a row of system 1 with empty geography and a row of system 1 with a named geography are
    // both kept.
    for (const InventoryRow& other : inventory.rows)
      if (other.f_system == row.f_system && other.geography == row.geography && other.urban_rural == row.urban_rural)
        rows.fail("a second row of functional system " + std::to_string(row.f_system) +
                  (row.geography.empty() ? "" : ", geography \"" + row.geography + "\"") +
                  (row.urban_rural.empty() ? "" : ", " + row.urban_rural));
    inventory.rows.push_back(std::move(row));
  }
  return inventory;
}

}  // namespace

Inventory parse_inventory(std::string_view contents, const std::string& display_name) {
  CsvRows rows(contents, display_name);
  return inventory_from(rows);
}

Inventory read_inventory(const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / k_inventory_file_name;
  if (!input_present(path, k_inventory_file_name)) return Inventory{};
  CsvRows rows(path, k_inventory_file_name);
  return inventory_from(rows);
}

// ft_given and at_given last for the whole file, so a code repeated on a later line fails, even
// one marked URBAN on one line and RURAL on another.
FunctionalSystems read_functional_systems(TextFile& file) {
  FunctionalSystems map;
  map.present = true;
  std::array<bool, k_map_codes> ft_given{}, at_given{};
  while (file.next()) {
    std::istringstream words(file.record());
    std::string kind;
    // A line with no words, or whose first word starts with "*", is a comment; a word that was
    // read has at least one character, so kind[0] exists.
    if (!(words >> kind) || kind[0] == '*') continue;
    // Takes the next word as a whole number in 0..highest; a missing word or one outside the range
    // fails, naming `what`.
    auto code = [&](std::string_view what, int highest) {
      std::string text;
      std::int32_t value = 0;
      if (!(words >> text)) file.fail(std::string(what) + " missing");
      if (!parse_whole_number(text, value) || value < 0 || value > highest)
        file.fail(std::string(what) + " \"" + text + "\" must be a whole number from 0 to " + std::to_string(highest));
      return value;
    };
    if (kind == "FT") {
      const int ft = code("facility-type code", k_map_codes - 1);
      const int f_system = code("functional system", 7);
      // The shared reader lets 0 through, so 0 is the only value that reaches this check, which is
      // why the message names it.
      if (f_system < 1) file.fail("functional system 0 must be a whole number from 1 to 7");
      if (ft_given[static_cast<std::size_t>(ft)])
        file.fail("facility type " + std::to_string(ft) + " is given a functional system twice");
      ft_given[static_cast<std::size_t>(ft)] = true;
      map.f_system[static_cast<std::size_t>(ft)] = static_cast<std::int8_t>(f_system);
      std::string rest;
      // An FT record holds exactly two codes; any third word fails.
      if (words >> rest) file.fail("\"" + rest + "\" follows the functional system");
    } else if (kind == "URBAN" || kind == "RURAL") {
      int codes = 0;
      // Skips blanks and stops at the end of the line, so "URBAN 1 2 5" marks three area types
      // urban and a trailing blank adds none.
      while (words >> std::ws && !words.eof()) {
        const int at = code("area-type code", k_map_codes - 1);
        if (at_given[static_cast<std::size_t>(at)]) file.fail("area type " + std::to_string(at) + " is given twice");
        at_given[static_cast<std::size_t>(at)] = true;
        // The views refer to string literals, so they stay valid after the record is gone.
        map.urban_rural[static_cast<std::size_t>(at)] = kind == "URBAN" ? "urban" : "rural";
        ++codes;
      }
      if (codes == 0) file.fail(kind + " names no area-type code");
    } else {
      file.fail("unknown record kind \"" + kind + "\" (FT, URBAN or RURAL)");
    }
  }
  return map;
}

FunctionalSystems load_functional_systems(const std::filesystem::path& dir, bool required) {
  const std::filesystem::path path = dir / k_functional_systems_file_name;
  if (!input_present(path, k_functional_systems_file_name)) {
    if (required)
      file_error(std::string(k_functional_systems_file_name) + ": file not found; " + k_inventory_file_name +
                 " needs it to put the network's facility types in functional systems");
    return FunctionalSystems{};
  }
  TextFile file = TextFile::open(path, k_functional_systems_file_name);
  return read_functional_systems(file);
}

}  // namespace norax
