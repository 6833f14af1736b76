/*
 * Builds the data-checks section of the HTML page: a table with one row per check and its record
 * count, then the lists of records that the non-empty checks found, and a sentence naming the
 * checks that found nothing. record_list is the shared renderer: it shows the first ten rows,
 * folds the rest under a details element, and adds a note for records a check counted but did not
 * keep. link_list, implausible_list and code_list turn their records into rows of text for it.
 * data_checks_section runs the checks in a fixed order and collects the lists and the names of the
 * clean checks while it adds table rows; only then does it assemble the section, so the table
 * comes before every list.
 */
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "page/html_parts.h"
#include "page/html_sections.h"

namespace norax {
namespace {

// Rows a list shows before the rest is folded away.
constexpr std::size_t k_rows_shown = 10;

// A list of records as a table whose caption gives how many there are: the
// first rows shown, the other listed rows folded under <details>, and a line
// for the records beyond those the check keeps.
std::string record_list(const std::string& caption, std::int64_t count, const std::vector<std::string>& headings,
                        const std::vector<std::vector<std::string>>& rows, bool sortable = false) {
  // Builds one table from rows[from, to). Cell 0 of each row is its label and the remaining cells
  // are number cells, so every row must hold at least one cell.
  auto table = [&](std::size_t from, std::size_t to, const std::string& title) {
    Table list(title, headings);
    for (std::size_t r = from; r < to; ++r) {
      list.row().label(rows[r][0]);
      for (std::size_t c = 1; c < rows[r].size(); ++c) list.number(rows[r][c]);
    }
    return list.finish();
  };
  // With 25 rows and a count of 40: 10 rows are shown, 15 are folded under "The next 15 records"
  // in a table captioned records 11 to 25, and a note says 15 more are not listed.
  const std::size_t shown = std::min(rows.size(), k_rows_shown);
  // The caption gives `count`, the check's full tally, not the number of kept rows; a count of
  // exactly 1 takes the singular.
  std::string text = table(0, shown, caption + ": " + whole(count) + (count == 1 ? " record" : " records"));
  if (rows.size() > shown) {
    const std::string rest = whole(static_cast<long long>(rows.size() - shown));
    text += "<details><summary>The next " + rest + " records</summary>" +
            table(shown, rows.size(), caption + ", records " + whole(static_cast<long long>(shown + 1)) + " to " +
                                          whole(static_cast<long long>(rows.size()))) +
            "</details>";
  }
  // The note appears only when the count exceeds the kept rows; a count at or below rows.size()
  // adds nothing.
  if (count > static_cast<std::int64_t>(rows.size()))
    text += "<p class=\"note\">" + whole(count - static_cast<std::int64_t>(rows.size())) +
            " more records are not listed here.</p>";
  // A sortable list sorts its shown and its folded rows as one.
  return sortable ? "<div class=\"sortable\">" + text + "</div>" : text;
}

// One row for each kept link. A count of 0 shows as a dash, while a volume of 0 still shows as 0.
// The caption uses links.count, which may exceed the kept links.
std::string link_list(const std::string& caption, const CheckedLinks& links, const NodeMap& node_ids) {
  std::vector<std::vector<std::string>> rows;
  for (const CheckedLink& l : links.first)
    rows.push_back({node_text(node_ids, l.a_node), node_text(node_ids, l.b_node), num(l.volume, 0),
                    l.count != 0.0f ? num(l.count, 0) : "-", num(l.capacity, 0), std::to_string(l.lanes)});
  return record_list(caption, links.count, {"A node", "B node", "Volume", "Count", "Capacity", "Lanes"}, rows);
}

// The records of an implausible-link check, with the figures that make them so.
std::string implausible_list(const std::string& caption, const CheckedLinks& links, const NodeMap& node_ids) {
  std::vector<std::vector<std::string>> rows;
  // Miles per hour from miles and minutes. When either is 0 or negative it shows a dash instead of
  // dividing. For example, 1.5 miles in 2 minutes gives 1.5 / (2 / 60) = 45.0.
  auto speed = [](double miles, double minutes) {
    return miles > 0.0 && minutes > 0.0 ? num(miles / (minutes / 60.0), 1) : std::string("-");
  };
  // Each row carries the free-flow and the congested speed. V/C is shown only where the capacity
  // is not 0. Passing true to record_list makes the list sortable.
  for (const CheckedLink& l : links.first)
    rows.push_back({node_text(node_ids, l.a_node), node_text(node_ids, l.b_node), std::to_string(l.ft_code),
                    num(l.miles, 2), num(l.ff_minutes, 2), num(l.minutes, 2), speed(l.miles, l.ff_minutes),
                    speed(l.miles, l.minutes), num(l.volume, 0), num(l.capacity, 0),
                    l.capacity != 0.0f ? num(l.volume_capacity, 2) : "-"});
  return record_list(caption, links.count,
                     {"A node", "B node", "FT", "Miles", "Free-flow min", "Congested min", "Free-flow mph",
                      "Congested mph", "Volume", "Capacity", "V/C"},
                     rows, true);
}

// Rows for codes 1..k_checked_type_codes in increasing order, each only if its tally is above 0,
// then one row for slot 0, which holds the codes outside that range.
std::string code_list(const std::string& caption, const std::array<std::int64_t, k_checked_type_codes + 1>& per_code,
                      std::int64_t total) {
  std::vector<std::vector<std::string>> rows;
  for (int code = 1; code <= k_checked_type_codes; ++code) {
    const std::int64_t n = per_code[static_cast<std::size_t>(code)];
    if (n > 0) rows.push_back({std::to_string(code), whole(n)});
  }
  if (per_code[0] > 0) rows.push_back({"outside 1\u201399", whole(per_code[0])});
  return record_list(caption, total, {"Code", "Records"}, rows);
}

// Sums every slot, index 0 included, so codes outside the range count toward the skipped totals.
std::int64_t sum(const std::array<std::int64_t, k_checked_type_codes + 1>& per_code) {
  std::int64_t n = 0;
  for (std::int64_t c : per_code) n += c;
  return n;
}

}  // namespace

std::string data_checks_section(const DataChecks& checks, const UnmatchedRows& unmatched,
                                std::int64_t novol_report_pairs, const NodeMap& node_ids) {
  Table table("Data checks", {"Check", "Records"});
  std::string lists;
  std::vector<std::string> clean;
  // Each check: a row with its count, and below the table the list of what
  // it found, or a word in one sentence when it found nothing.
  auto check = [&](const std::string& name, std::int64_t n, const std::string& list) {
    // Every check gets a row even when its count is 0. The list argument has already been built by
    // the caller whether or not it is used.
    table.row().label(name).number(whole(n));
    if (n == 0)
      clean.push_back(name);
    else
      lists += list;
  };
  // This row is not a check, so it never enters the clean list and adds no list.
  table.row().label("Link records evaluated").number(whole(checks.evaluated()));
  // Computed once, so the same totals feed both the table row and the caption of the matching
  // list.
  const std::int64_t skipped_ft = sum(checks.skipped_ft()), skipped_at = sum(checks.skipped_at());
  check("Skipped: facility type not selected", skipped_ft,
        code_list("Records skipped for their facility type, by code", checks.skipped_ft(), skipped_ft));
  check("Skipped: area type not selected", skipped_at,
        code_list("Records skipped for their area type, by code", checks.skipped_at(), skipped_at));
  std::vector<std::vector<std::string>> unmatched_rows;
  // Unmatched rows carry only the two node columns; their caption count is unmatched.count, not
  // the rows kept.
  for (const auto& [a, b] : unmatched.first) unmatched_rows.push_back({node_text(node_ids, a), node_text(node_ids, b)});
  check("Auxiliary or dBASE rows not found on the network", unmatched.count,
        record_list("Auxiliary or dBASE rows not found on the network", unmatched.count, {"A node", "B node"},
                    unmatched_rows));
  // The check's name is also its list caption, so the table row and the list heading read the
  // same.
  const std::string low_capacity = "Capacity below " + num(k_capacity_floor_per_lane, 0) + " a lane";
  check(low_capacity, checks.low_capacity().count, link_list(low_capacity, checks.low_capacity(), node_ids));
  const std::string over_capacity = "Volume/capacity above " + num(k_over_capacity_ratio, 0);
  check(over_capacity, checks.over_capacity().count, link_list(over_capacity, checks.over_capacity(), node_ids));
  const std::string counted_no_volume = "A count and no volume (below " + num(k_no_volume_below, 0) + ")";
  check(counted_no_volume, checks.counted_no_volume().count,
        link_list(counted_no_volume, checks.counted_no_volume(), node_ids));
  const std::string no_volume = "No volume (below " + num(k_no_volume_below, 0) + "), each direction";
  check(no_volume, checks.no_volume().count, link_list(no_volume, checks.no_volume(), node_ids));
  // One check for each entry of k_implausible_checks, in that order. Its wording depends on the
  // speed limit, and its records come from the same index of checks.implausible().
  for (std::size_t c = 0; c < k_implausible_checks.size(); ++c) {
    const std::string words = implausible_words(k_implausible_checks[c], checks.speed_limit());
    check(words, checks.implausible()[c].count, implausible_list(words, checks.implausible()[c], node_ids));
  }

  std::string text = "<section id=\"data-checks\"><h2>Data checks</h2>";
  // When nothing was evaluated, a notice comes before the table; the number of skipped records is
  // added only when it is above 0.
  if (checks.evaluated() == 0)
    text += "<p class=\"notice\">Nothing was evaluated: every link record was skipped" +
            std::string(checks.skipped() > 0 ? " (" + whole(checks.skipped()) + " records, for their types)" : "") +
            ". Every figure of this page is empty; check the label file's facility and area types.</p>";
  text += table.finish();
  if (!clean.empty()) {
    std::string names;
    // Joins the clean names as a sentence: a single name alone, two joined with "and", three as
    // "A, B and C". Each name is escaped and set in curly quotes.
    for (std::size_t c = 0; c < clean.size(); ++c)
      names += std::string(c == 0 ? "" : c + 1 == clean.size() ? " and " : ", ") + "\u201c" + escape(clean[c]) + "\u201d";
    text += "<p class=\"note\">" + std::string(clean.size() == 1 ? "The check " : "The checks ") + names +
            " found no record.</p>";
  }
  text += lists;
  std::string note = "Capacities below " + num(k_capacity_floor_per_lane, 0) +
                     " vehicles a lane are implausible for a daily or hourly capacity and make volume/capacity and "
                     "level of service meaningless. ";
  // Picks one of three sentences about the report's no-volume list: it is empty; there are two-way
  // roads, so the list holds one direction while this check looks at both; or a plain count,
  // singular for 1.
  if (novol_report_pairs == 0)
    note += "The report's list of links without volume is empty. ";
  else if (checks.two_way() > 0)
    note += "The report's list of links without volume (" + whole(novol_report_pairs) +
            " entries) holds one direction of each two-way road; this check looks at each direction. ";
  else
    note += "The report's list of links without volume holds " + whole(novol_report_pairs) +
            (novol_report_pairs == 1 ? " link. " : " links. ");
  note += "Speeds above " + num(checks.speed_limit(), 0) + " mph (NXTARGET.SYN's SPL record sets the limit) or below " +
          num(k_speed_floor_mph, 0) +
          " mph, free-flow speeds above the limit, a volume on a link without capacity, volume/capacity above " +
          num(k_implausible_volume_capacity, 0) +
          " and congested times below free-flow times mark links whose coding or assignment is implausible; the map "
          "names them in its hover text. Lists show the records in file order; a click on a heading of the "
          "implausible-link lists sorts them by that column (and again, the other way).";
  // The note is built as plain text and escaped once here, as a whole.
  return text + "<p class=\"note\">" + escape(note) + "</p></section>";
}

}  // namespace norax
