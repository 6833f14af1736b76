#include <string>

#include "page/html_parts.h"
#include "page/html_sections.h"

namespace norax {
namespace {

std::string node_pairs(const CheckedLinks& links, const NodeMap& node_ids) {
  std::string text;
  for (const CheckedLink& l : links.first)
    text += (text.empty() ? "" : ", ") + node_text(node_ids, l.a_node) + "\u2013" + node_text(node_ids, l.b_node);
  if (links.count > static_cast<std::int64_t>(links.first.size()))
    text += " and " + whole(links.count - static_cast<std::int64_t>(links.first.size())) + " more";
  return text;
}

std::string codes(const std::array<std::int64_t, k_checked_type_codes + 1>& per_code) {
  std::string text;
  for (int code = 1; code <= k_checked_type_codes; ++code) {
    const std::int64_t n = per_code[static_cast<std::size_t>(code)];
    if (n > 0) text += (text.empty() ? "" : ", ") + std::to_string(code) + ": " + whole(n);
  }
  if (per_code[0] > 0) text += (text.empty() ? "" : ", ") + std::string("codes outside 1\u201399: ") + whole(per_code[0]);
  return text;
}

}  // namespace

std::string data_checks_section(const DataChecks& checks, const UnmatchedRows& unmatched,
                                std::int64_t novol_report_pairs, const NodeMap& node_ids) {
  Table table("Data checks", {"Check", "Records", "Which"});
  auto row = [&](std::string_view check, std::int64_t n, const std::string& which) {
    table.row().label(check).number(whole(n)).text(n == 0 ? "none" : which);
  };
  row("Link records evaluated", checks.evaluated(), "");
  row("Skipped: facility type not selected", [&] {
    std::int64_t n = 0;
    for (std::int64_t c : checks.skipped_ft()) n += c;
    return n;
  }(), "by code: " + codes(checks.skipped_ft()));
  row("Skipped: area type not selected", [&] {
    std::int64_t n = 0;
    for (std::int64_t c : checks.skipped_at()) n += c;
    return n;
  }(), "by code: " + codes(checks.skipped_at()));
  std::string rows;
  for (const auto& [a, b] : unmatched.first)
    rows += (rows.empty() ? "" : ", ") + node_text(node_ids, a) + "\u2013" + node_text(node_ids, b);
  if (unmatched.count > static_cast<std::int64_t>(unmatched.first.size()))
    rows += " and " + whole(unmatched.count - static_cast<std::int64_t>(unmatched.first.size())) + " more";
  row("Auxiliary or dBASE rows not found on the network", unmatched.count, rows);
  row("Capacity below " + num(k_capacity_floor_per_lane, 0) + " a lane", checks.low_capacity().count,
      node_pairs(checks.low_capacity(), node_ids));
  row("Volume/capacity above " + num(k_over_capacity_ratio, 0), checks.over_capacity().count,
      node_pairs(checks.over_capacity(), node_ids));
  row("A count and no volume (below " + num(k_no_volume_below, 0) + ")", checks.counted_no_volume().count,
      node_pairs(checks.counted_no_volume(), node_ids));
  row("No volume (below " + num(k_no_volume_below, 0) + "), each direction", checks.no_volume().count,
      node_pairs(checks.no_volume(), node_ids));

  std::string text = "<section id=\"data-checks\"><h2>Data checks</h2>";
  if (checks.evaluated() == 0)
    text += "<p class=\"notice\">Nothing was evaluated: every link record was skipped" +
            std::string(checks.skipped() > 0 ? " (" + whole(checks.skipped()) + " records, for their types)" : "") +
            ". Every figure of this page is empty; check the label file's facility and area types.</p>";
  text += table.finish();
  text += "<p class=\"note\">Capacities below " + num(k_capacity_floor_per_lane, 0) +
          " vehicles a lane are implausible for a daily or hourly capacity and make volume/capacity and level of "
          "service meaningless. The report's list of links without volume holds one direction of a two-way road (" +
          whole(novol_report_pairs) +
          " pairs); this check looks at each direction. Lists show the first records in file order.</p>";
  return text + "</section>";
}

}  // namespace norax
