/*
 * Reads a link CSV into `entries` one row at a time: the header is checked first (required,
 * conflicting and unknown columns), then each row is filtered by allowed_uses and facility type,
 * converted to miles, mph and minutes, and fitted to its field through the FieldFitter, which
 * either throws or clamps. An undirected row becomes two entries. Rows left out and blank cells
 * are only counted during the loop and turned into `notes` afterwards, while unknown facility-type
 * names are collected and thrown as one error once every row has been read. After that, and only
 * with --pairing, pair_directions joins directed A-B and B-A entries.
 */
#include "net_link_table.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <set>
#include <tuple>

#include "base/fixed_text.h"
#include "net_nodes.h"

namespace norax::tools {

namespace {

// A prefix test: rfind at position 0 matches only when the name starts with volume_g or
// congested_time_g.
bool is_volume_like(const std::string& name) {
  return name.rfind("volume_g", 0) == 0 || name.rfind("congested_time_g", 0) == 0;
}

// Comparison ignores case; any other text, the empty cell included, gives nullopt.
std::optional<bool> truth(const std::string& text) {
  std::string t = NamedCells::lower_case(text);
  if (t == "true" || t == "t" || t == "1" || t == "yes" || t == "y") return true;
  if (t == "false" || t == "f" || t == "0" || t == "no" || t == "n") return false;
  return std::nullopt;
}

std::string two_places(double value) { return fixed_text(value, 2, Zeros::dropped); }

// The words of an allowed_uses cell ("auto;truck;bus", "WALK, BIKE").
std::vector<std::string> use_words(const std::string& cell) {
  std::vector<std::string> words;
  std::string word;
  // The appended ";" flushes the last word. Empty words between separators are skipped, so "WALK,
  // BIKE" gives walk and bike.
  for (char c : cell + ";") {
    if (c == ';' || c == ',' || c == '|' || c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(NamedCells::lower_case(word));
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// Rows counted by a name, each with its first row, for one line of text.
struct NamedRows {
  // The map keeps names in sorted order, so listed() prints them alphabetically.
  std::map<std::string, std::pair<long, int>> rows;  // name -> (rows, first row)
  long total = 0;
  void add(const std::string& name, int row) {
    // emplace leaves an existing name untouched, so the first row stays the one where the name
    // first appeared.
    auto [it, first] = rows.emplace(name, std::make_pair(0L, row));
    ++it->second.first;
    ++total;
  }
  std::string listed(bool quoted, bool with_first) const {
    std::string text;
    std::size_t shown = 0;
    for (const auto& [name, count] : rows) {
      // The test runs before the increment, so 20 names are shown; with 25 names the text ends ",
      // and 5 more".
      if (shown++ == 20) {
        text += ", and " + std::to_string(rows.size() - 20) + " more";
        break;
      }
      text += (text.empty() ? "" : ", ") + (quoted ? "\"" + name + "\"" : name) + " (" + rows_text(count.first) +
              (with_first ? ", the first row " + std::to_string(count.second) : "") + ")";
    }
    return text;
  }
};

// Pairs directed entries A-B and B-A (in row order, one each) as the two
// entries of a two-way link, each knowing the other's link_id and taking the
// other's labels where its own are blank; returns the number of pairs. Each
// entry pairs with the first entry of the other direction not yet paired that
// comes before it, so the entries of A-B and B-A are walked together in row
// order. Held: one index per pairable entry.
void pair_up(Entry& entry, Entry& other) {
  // Each entry takes the other's link_id as its reverse id. Each blank label is then filled from
  // the other, so a label stays blank only if both rows leave it blank.
  other.link.two_way = entry.link.two_way = true;
  other.paired = entry.paired = true;
  other.reverse_link_id = entry.key.link_id;
  entry.reverse_link_id = other.key.link_id;
  for (std::string LinkLabels::*label : {&LinkLabels::name, &LinkLabels::station, &LinkLabels::geography}) {
    if ((entry.labels.*label).empty()) entry.labels.*label = other.labels.*label;
    if ((other.labels.*label).empty()) other.labels.*label = entry.labels.*label;
  }
}

// Self-loops (from == to) and entries that are not pairable never join `order`. Undirected copies
// are among those, because pairable is false for them.
long pair_directions(std::vector<Entry>& entries) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].pairable && entries[i].key.from != entries[i].key.to) order.push_back(i);
  auto direction_before = [&](std::size_t x, std::size_t y) {
    return std::tie(entries[x].key.from, entries[x].key.to) < std::tie(entries[y].key.from, entries[y].key.to);
  };
  // By direction, and within one in row order.
  std::stable_sort(order.begin(), order.end(), direction_before);
  // Worked example, rows A-B 0, A-B 1, B-A 2, A-B 3, B-A 4. Rows 0 and 1 wait, 2 pairs with 0, 3
  // waits behind 1, and 4 pairs with 1. That gives 2 pairs, and row 3 stays one-way.
  long pairs = 0;
  std::vector<std::size_t> open;  // entries of one direction waiting for the other
  for (auto group = order.begin(); group != order.end();) {
    const LinkKey& key = entries[*group].key;
    auto group_end = std::find_if(group, order.end(), [&](std::size_t i) {
      return entries[i].key.from != key.from || entries[i].key.to != key.to;
    });
    // Each pair of directions once: from the one whose A node comes first.
    if (key.from < key.to) {
      // The binary search is valid because `order` is sorted by the same (from, to) key that this
      // comparator uses.
      auto reverse = std::lower_bound(order.begin(), order.end(), std::make_pair(&key.to, &key.from),
                                      [&](std::size_t i, const std::pair<const std::string*, const std::string*>& k) {
                                        return std::tie(entries[i].key.from, entries[i].key.to) <
                                               std::tie(*k.first, *k.second);
                                      });
      auto reverse_end = reverse;
      while (reverse_end != order.end() && entries[*reverse_end].key.from == key.to &&
             entries[*reverse_end].key.to == key.from)
        ++reverse_end;
      // `open` is a FIFO queue: open_first marks the oldest waiting entry, and every waiting entry
      // runs in direction open_forward.
      open.clear();
      std::size_t open_first = 0;
      bool open_forward = true;
      for (auto forward = group; forward != group_end || reverse != reverse_end;) {
        // Entry indices rise with row order, so taking the smaller index walks both directions
        // merged in row order.
        const bool take_forward = reverse == reverse_end || (forward != group_end && *forward < *reverse);
        const std::size_t i = take_forward ? *forward++ : *reverse++;
        // An entry of the opposite direction pairs with the oldest waiting one. An entry of the
        // same direction queues behind it.
        if (open_first < open.size() && open_forward != take_forward) {
          pair_up(entries[open[open_first++]], entries[i]);
          ++pairs;
        } else {
          // Only once the queue is used up may it restart in the other direction.
          if (open_first == open.size()) {
            open.clear();
            open_first = 0;
            open_forward = take_forward;
          }
          open.push_back(i);
        }
      }
    }
    group = group_end;
  }
  return pairs;
}

// The line ends of a file: at least its rows, for the room the entries take.
std::size_t line_count(const std::string& path) {
  // Counts '\n' bytes in 1 MiB blocks, which means the file is read an extra time before it is
  // parsed.
  std::FILE* file = open_input_file(path);
  std::vector<char> block(std::size_t{1} << 20);
  std::size_t lines = 0;
  for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), file)) != 0;)
    lines += static_cast<std::size_t>(std::count(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got), '\n'));
  std::fclose(file);
  return lines;
}

}  // namespace

std::uint32_t FieldFitter::fit(double stored, std::uint32_t largest, const std::string& where,
                               const std::string& column, const std::string& value, const std::string& largest_text,
                               const std::string& help) {
  // A negative value is an error even with --clamp.
  if (stored < 0) throw Failure{where + ": " + value + " is negative"};
  // Callers round before calling, so the cast drops no fraction they care about.
  if (stored <= largest) return static_cast<std::uint32_t>(stored);
  // The help text reads "(HELP; --clamp stores the largest value)", and the HELP part is left out
  // when help is empty.
  if (!m_clamp)
    throw Failure{where + ": " + value + " does not fit: the field holds at most " + largest_text + " (" + help +
                  (help.empty() ? "" : "; ") + "--clamp stores the largest value)"};
  // Clamps are counted by the column name the caller passes. An ff_time derived from free_speed
  // uses "ff_time", so it shares that count.
  Clamped& clamped = m_clamped[column];
  // Only the first clamp in a column records its place and the largest value shown.
  if (clamped.count++ == 0) {
    clamped.first = where;
    clamped.largest = largest_text;
  }
  return largest;
}

// Prints in the map's order, that is sorted by column name.
void FieldFitter::report() const {
  for (const auto& [column, clamped] : m_clamped)
    NoteLine() << clamped.count << " values of " << column << " clamped to " << clamped.largest
              << ", the first at " << clamped.first << "\n";
}

LinkTable::LinkTable(const std::string& path, const BuildOptions& build, FieldFitter& fitter) {
  const HeaderSpec& header = build.settings.header;
  const int groups = header.groups;
  const int values = header.values;
  // 0 means the option was not given, so the cells are taken as already in miles (and mph).
  const double miles_per_length = build.miles_per_length != 0 ? build.miles_per_length : 1.0;
  const double mph_per_speed = build.mph_per_speed != 0 ? build.mph_per_speed : 1.0;
  const std::string length_unit = length_unit_name(miles_per_length);
  // Rows are read one at a time: the table is never held whole, and the
  // entries are made room for at once.
  entries.reserve(line_count(path));
  CsvRows table(path, "column names");
  NamedCells named(table);
  // Names are held in lower case. A header outside this set is listed in passed_over, unless it
  // looks like a volume column, in which case it is an error.
  std::set<std::string> known = {
      "link_id",        "from_node_id", "to_node_id",    "directed",   "dir_flag",  "length",  "lanes",
      "capacity",       "free_speed",   "facility_type", "link_type",  "area_type", "ff_time", "alt_time",
      "congested_time", "count",        "obs_volume",    "screenline", "twoway",    "check",   "record",
      "link_type_name", "allowed_uses", "name",    "geography"};
  // The station column, if any, counts as known and makes the table carry labels.
  const std::string station = station_column(named, build.join);
  if (!station.empty()) known.insert(NamedCells::lower_case(station));
  labels = named.has("name") || named.has("geography") || !station.empty();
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
  // Otherwise obs_volume is used where present, and count in every other case.
  if (named.has("count") && named.has("obs_volume"))
    throw Failure{path + ": row 1: both count and obs_volume give the count; keep one"};
  const std::string count_column = named.has("obs_volume") ? "obs_volume" : "count";
  volume_columns = false;
  for (int g = 1; g <= groups; ++g)
    for (int v = 1; v <= values; ++v) volume_columns = volume_columns || named.has(volume_column(g, v));
  for (int g = 1; g <= groups; ++g)
    for (int v = 1; v <= values; ++v) {
      std::string name = volume_column(g, v);
      // The volume columns all come together or not at all, and never together with --volumes.
      if (build.volumes.empty() && volume_columns && !named.has(name))
        throw Failure{path + ": row 1: no column " + name + " (--groups " + std::to_string(groups) + " --values " +
                      std::to_string(values) + ", or --volumes FILE)"};
      if (!build.volumes.empty() && named.has(name))
        throw Failure{path + ": row 1: column " + name + " and --volumes both give the volumes; keep one"};
    }

  record_column = named.has("record");
  record_column_name = named.spelled("record");
  area_type_column = named.has("area_type");
  // The column of facility-type names or codes: facility_type where a row
  // gives it, else link_type_name when a --ft-map is given, else link_type.
  const bool type_names = build.ft_map.given() && named.has("link_type_name");
  // The order is link_type_name (only with --ft-map), then link_type, then facility_type. A row
  // whose facility_type cell is filled still uses facility_type.
  const std::string fallback_type = type_names ? "link_type_name" : named.has("link_type") ? "link_type" : "facility_type";
  NamedRows unknown_types, not_roads;
  long not_for_cars = 0;
  int first_not_for_cars = 0;
  std::map<std::string, std::pair<long, int>> blank;  // column -> (rows, first row)
  RoundingNote count_rounding(path, named.spelled(count_column));
  std::map<std::string, RoundingNote> volume_rounding;
  for (CsvRow row; table.next(row);) {
    auto where = [&](const std::string& name) { return table.where(row, named.spelled(name)); };
    auto cell = [&](const std::string& name) { return named.get(row, name); };
    auto value = [&](const std::string& name) { return number(cell(name), where(name)); };
    // Rounds to the nearest whole number and fits it into 0..largest.
    auto whole = [&](const std::string& name, std::uint32_t largest) {
      return fitter.fit(std::round(value(name)), largest, where(name), name, cell(name), std::to_string(largest), "");
    };
    // Stores minutes as hundredths, at most 4095, which is 40.95 minutes. For example, 12.345
    // minutes rounds to 1235.
    auto hundredths = [&](const std::string& name, double minutes, const std::string& shown) {
      return fitter.fit(std::round(minutes * 100), 4095, where(name), name, shown, "40.95 minutes", "");
    };
    LinkSpec link;
    // Modes: a row whose allowed_uses names none of --modes is left out.
    if (named.has("allowed_uses") && !cell("allowed_uses").empty()) {
      bool for_cars = false;
      for (const std::string& word : use_words(cell("allowed_uses")))
        for_cars = for_cars || std::find(build.modes.begin(), build.modes.end(), word) != build.modes.end();
      if (!for_cars) {
        if (not_for_cars++ == 0) first_not_for_cars = row.number;
        continue;
      }
    }
    // FT: a code, or a name through --ft-map.
    std::string ft_name = named.has("facility_type") && !cell("facility_type").empty() ? "facility_type"
                                                                                       : fallback_type;
    std::string ft_text = cell(ft_name);
    double ft_code = 0;
    // A not_road row is only noted. An unknown name is gathered here and thrown after the loop, so
    // that a single message lists every such name.
    FacilityTypeMap::Found found = build.ft_map.find(ft_text, ft_code);
    if (found == FacilityTypeMap::Found::not_road) {
      not_roads.add(NamedCells::lower_case(ft_text), row.number);
      continue;
    }
    if (found == FacilityTypeMap::Found::none) {
      unknown_types.add(ft_text, row.number);
      continue;
    }
    for (const char* column : {"capacity", "lanes"})
      if (cell(column).empty()) {
        auto [it, first] = blank.emplace(column, std::make_pair(0L, row.number));
        ++it->second.first;
      }
    // The two field limits swap with profile coding: FT up to 255 goes to type8 and lanes up to 15
    // to type4; otherwise FT up to 15 goes to type4 and lanes up to 255 to type8.
    const std::uint32_t ft_largest = build.settings.profile_coding ? 255 : 15;
    std::uint32_t ft = fitter.fit(ft_code, ft_largest, where(ft_name), ft_name, ft_text, std::to_string(ft_largest),
                                  build.settings.profile_coding ? "--ft-map gives codes" : "--coding profile");
    std::uint32_t lanes = whole("lanes", build.settings.profile_coding ? 15 : 255);
    link.type8 = build.settings.profile_coding ? ft : lanes;
    link.type4 = build.settings.profile_coding ? lanes : ft;
    link.area_type = whole("area_type", 255);
    // `miles` is kept unrounded on the entry. distance holds hundredths of a mile up to 40.95; the
    // limit is shown in the column's own unit, for example 81.9 when miles_per_length is 0.5.
    const double miles = value("length") * miles_per_length;
    link.distance =
        fitter.fit(std::round(miles * 100), 4095, where("length"), "length", cell("length"),
                   two_places(40.95 / miles_per_length) + " " + length_unit, "--length-unit names the column's unit");
    // With a free_speed column and a blank ff_time cell, the time is derived instead: 2 miles at
    // 40 mph gives 3 minutes, stored as 300. A speed of 0 or less leaves ff_time unset.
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
    // Multiplies by the fitted lane count. For example, 1800 per lane with 3 lanes and a factor of
    // 0.9 gives 4860.
    if (build.capacity_per_lane) capacity *= lanes;
    capacity *= build.capacity_factor;
    link.capacity = fitter.fit(std::round(capacity), 1048575, where("capacity"), "capacity", cell("capacity"),
                               "1048575 vehicles after --capacity-per-lane and --capacity-factor",
                               "--capacity-factor scales the column");
    link.count = fitter.fit(count_rounding.round(value(count_column), where(count_column)), 524287,
                            where(count_column), count_column, cell(count_column), "524287", "");
    link.screenline = whole("screenline", 255);
    link.check = named.has("check") ? whole("check", 4095) : 1;
    // Signed hundredths of a minute that must fit an int16. Going out of range is always an error,
    // even with --clamp.
    auto minutes16 = [&](const std::string& name) {
      double time = std::round(value(name) * 100);
      if (time < -32768 || time > 32767)
        throw Failure{where(name) + ": " + cell(name) +
                      " does not fit: the field holds -327.68 to 327.67 minutes (the column is in minutes)"};
      return static_cast<std::int16_t>(time);
    };
    // Serves as the fallback for each group that lacks its own congested_time column.
    std::int16_t all_groups = minutes16("congested_time");
    for (int g = 1; g <= groups; ++g)
      link.congested_times.push_back(named.has(congested_column(g)) ? minutes16(congested_column(g)) : all_groups);
    for (int g = 1; g <= groups; ++g)
      for (int v = 1; v <= values; ++v) {
        std::string name = volume_column(g, v);
        // One RoundingNote per volume column is made on first use, so that each column reports its
        // own rounding.
        double volume =
            volume_rounding.try_emplace(name, path, named.spelled(name)).first->second.round(value(name), where(name));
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
    // An undirected row is always two-way. A directed row takes twoway fitted to 0..1.
    link.two_way = directed ? whole("twoway", 1) != 0 : true;
    // A filled twoway cell, whether 0 or 1, keeps the row out of pairing.
    const bool pairable = directed && cell("twoway").empty();
    LinkKey key{cell("link_id"), node_key(cell("from_node_id")), node_key(cell("to_node_id")), !directed,
                table.where(row)};
    if (key.from.empty()) throw Failure{where("from_node_id") + ": no node"};
    if (key.to.empty()) throw Failure{where("to_node_id") + ": no node"};
    LinkLabels texts{cell("name"), station.empty() ? "" : cell(station), cell("geography")};
    entries.push_back({link, key, cell("record"), pairable, false, miles, texts, false, ""});
    // The copy has pairable false and reversed true, so where_from and where_to name the swapped
    // columns.
    if (!directed) {
      Entry reverse = entries.back();
      std::swap(reverse.key.from, reverse.key.to);
      reverse.reversed = true;
      entries.push_back(std::move(reverse));
    }
  }

  if (unknown_types.total != 0)
    throw Failure{path + ": " +
                  (unknown_types.rows.size() == 1 ? std::string("a name has no FT code: ")
                                                  : std::to_string(unknown_types.rows.size()) + " names have no FT code: ") +
                  unknown_types.listed(true, true) +
                  " (--ft-map NAME:CODE,..., --ft-map FILE of name,code rows, or --ft-map osm)"};
  if (not_roads.total != 0)
    notes.push_back(path + ": " + rows_text(not_roads.total) + " left out, not roads: " + not_roads.listed(false, false));
  if (not_for_cars != 0) {
    std::string modes;
    for (const std::string& mode : build.modes) modes += (modes.empty() ? "" : ", ") + mode;
    notes.push_back(path + ": " + rows_text(not_for_cars) + " left out, allowed_uses allows none of " + modes +
                    " (--modes changes the list), the first row " + std::to_string(first_not_for_cars));
  }
  for (const auto& [column, rows] : blank)
    notes.push_back(path + ": " + rows_text(rows.first) + " without " + column + ", stored as 0, the first row " +
                    std::to_string(rows.second));
  count_rounding.report();
  for (const auto& [name, rounding] : volume_rounding) rounding.report();
  // Pairing runs only after every row has been read, because a row may pair with any earlier row
  // of the opposite direction.
  if (build.pairing) {
    long pairs = pair_directions(entries);
    if (pairs != 0)
      notes.push_back(path + ": " + std::to_string(pairs) +
                      " pairs of directed rows A-B and B-A made two-way links (--no-pairing keeps them one-way)");
  }
}

}  // namespace norax::tools
