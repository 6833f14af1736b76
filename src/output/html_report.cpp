/*
 * Builds the HTML run report as a list of lines: a title block and run summary, then either fit
 * charts and tables comparing assigned volume with counts for a validation run, or
 * level-of-service, travel, emissions and construction sections for an analysis run.
 * HtmlLinkCollector::add gathers per-link data that html_page reads later: counted links in
 * validation mode, or miles, new lane miles and cost by construction code in analysis mode. Charts
 * are SVG strings drawn by Svg through a Frame that maps values to pixels, with nice_step and
 * nice_top choosing round axis ticks. Several charts check their figures with chartable and print
 * a note in place of a chart they cannot scale. write_html_report writes the lines to the optional
 * output file.
 */
#include "output/html_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <string_view>

#include "base/text_output.h"
#include "input/rates.h"
#include "output/csv_outputs.h"
#include "output/html_map.h"
#include "output/html_text.h"
#include "output/output_files.h"

namespace norax {
namespace {

// Length of the largest-differences table and of the list handed to the map.
constexpr std::size_t k_largest_differences = 25;
// Up to this many counted records every point is drawn; past it the scatter is thinned.
constexpr std::size_t k_scatter_points_all = 20000;

constexpr std::string_view k_style =
    "body{font-family:Helvetica,Arial,sans-serif;margin:24px;color:#1b1b1b;background:#fff}"
    "h1{font-size:22px;margin:0 0 4px}h2{font-size:17px;margin:28px 0 8px;border-bottom:1px solid #bbb}"
    "p.sub{margin:0;color:#444}"
    ".pair{display:flex;flex-wrap:wrap;gap:24px;align-items:flex-start}"
    "table{border-collapse:collapse;font-size:12px}"
    "th,td{border:1px solid #ccc;padding:2px 6px}td.n{text-align:right}th{background:#eef1f5}"
    "svg{background:#fbfbfb;border:1px solid #ddd;font-size:11px}"
    ".note{font-size:12px;color:#555;max-width:900px}"
    "section{page-break-inside:avoid}";

// Coordinates in SVG: two decimals are plenty. A coordinate far off the
// picture is held at a billion pixels, and one that is not a number at 0.
std::string coord(double value) {
  constexpr double k_far = 1e9;
  value = std::isnan(value) ? 0.0 : std::clamp(value, -k_far, k_far);
  char buffer[32];
  // Fixed notation with two decimals, so 3.14159 is written 3.14.
  std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  return std::string(buffer, r.ptr);
}

// Figures a chart can place: finite and within 10^15 of 0. A chart with any
// other figure says so instead of drawing it, so no chart's work depends on a
// figure's size.
constexpr double k_largest_charted = 1e15;
bool chartable(double value) { return std::isfinite(value) && std::fabs(value) <= k_largest_charted; }
std::string out_of_range_chart(std::string_view title) {
  return "<p class=\"note\">" + escape(title) +
         ": chart not drawn; a figure is out of range (not a finite number, or beyond 10^15).</p>";
}

// A round step for about five ticks up to `top`.
double nice_step(double top) {
  // A zero, negative, NaN or out-of-range top falls back to a step of 1.
  if (!(top > 0.0) || !chartable(top)) return 1.0;
  const double raw = top / 5.0;
  // Example: top 730 gives raw 146 and power 100; 1 x 100 is short of 146, 2 x 100 is not, so the
  // step is 200.
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * power >= raw) return m * power;
  return 10.0 * power;
}
double nice_top(double top) {
  const double step = nice_step(top);
  // With the step of 200, top 730 rounds up to 800; a top of 0 gets step 1 and ceil 0, and the max
  // keeps the axis at 0 to 1.
  return std::max(step, std::ceil(top / step) * step);
}

class Svg {
 public:
  // The label is escaped into aria-label for readers of the image.
  Svg(int width, int height, std::string_view label) : m_width(width), m_height(height) {
    m_text = "<svg width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
             std::to_string(width) + " " + std::to_string(height) + "\" role=\"img\" aria-label=\"" +
             escape(label) + "\">";
  }
  void line(double x1, double y1, double x2, double y2, std::string_view style) {
    m_text += "<line x1=\"" + coord(x1) + "\" y1=\"" + coord(y1) + "\" x2=\"" + coord(x2) + "\" y2=\"" + coord(y2) +
              "\" " + std::string(style) + "/>";
  }
  void rect(double x, double y, double w, double h, std::string_view fill) {
    // Negative sizes are drawn as zero, so a bar below its base collapses rather than flipping.
    m_text += "<rect x=\"" + coord(x) + "\" y=\"" + coord(y) + "\" width=\"" + coord(std::max(w, 0.0)) +
              "\" height=\"" + coord(std::max(h, 0.0)) + "\" fill=\"" + std::string(fill) + "\"/>";
  }
  void circle(double x, double y, double r, std::string_view fill) {
    // Partial opacity lets stacked scatter points show their overlap.
    m_text += "<circle cx=\"" + coord(x) + "\" cy=\"" + coord(y) + "\" r=\"" + coord(r) + "\" fill=\"" +
              std::string(fill) + "\" fill-opacity=\"0.75\"/>";
  }
  void polyline(const std::vector<std::pair<double, double>>& points, std::string_view style) {
    m_text += "<polyline fill=\"none\" " + std::string(style) + " points=\"";
    for (const auto& [x, y] : points) m_text += coord(x) + "," + coord(y) + " ";
    m_text += "\"/>";
  }
  void text(double x, double y, std::string_view content, std::string_view anchor = "start",
            std::string_view extra = "") {
    m_text += "<text x=\"" + coord(x) + "\" y=\"" + coord(y) + "\" text-anchor=\"" + std::string(anchor) + "\" " +
              std::string(extra) + ">" + escape(content) + "</text>";
  }
  std::string finish() { return m_text + "</svg>"; }
  int width() const { return m_width; }
  int height() const { return m_height; }

 private:
  int m_width, m_height;
  std::string m_text;
};

constexpr std::string_view k_axis = "stroke=\"#666\" stroke-width=\"1\"";
constexpr std::string_view k_grid = "stroke=\"#e2e2e2\" stroke-width=\"1\"";

// A plot area inside an SVG with linear axes.
struct Frame {
  double left, top, right, bottom;  // pixels
  double x_min, x_max, y_min, y_max;
  double x(double v) const { return left + (v - x_min) / (x_max - x_min) * (right - left); }
  // SVG y grows downward, so values are measured up from bottom.
  double y(double v) const { return bottom - (v - y_min) / (y_max - y_min) * (bottom - top); }

  void axes(Svg& svg, int x_decimals, int y_decimals, std::string_view x_title, std::string_view y_title) const {
    const double xs = nice_step(x_max - x_min);
    // The tiny tolerance keeps the last tick at x_max when repeated additions fall just past it.
    for (double v = x_min; v <= x_max + xs * 1e-9; v += xs) {
      svg.line(x(v), top, x(v), bottom, k_grid);
      svg.text(x(v), bottom + 14, num(v, x_decimals), "middle");
    }
    const double ys = nice_step(y_max - y_min);
    // Y ticks start at the first multiple of the step at or above y_min, so a frame from -40 with
    // step 20 ticks at -40, -20, 0 and so on.
    for (double v = std::ceil(y_min / ys) * ys; v <= y_max + ys * 1e-9; v += ys) {
      svg.line(left, y(v), right, y(v), k_grid);
      svg.text(left - 4, y(v) + 4, num(v, y_decimals), "end");
    }
    svg.line(left, bottom, right, bottom, k_axis);
    svg.line(left, top, left, bottom, k_axis);
    svg.text((left + right) / 2, bottom + 30, x_title, "middle");
    // Rotated -90 degrees about its own anchor point to run up the left side.
    svg.text(14, (top + bottom) / 2, y_title, "middle",
             "transform=\"rotate(-90 14 " + coord((top + bottom) / 2) + ")\"");
  }
};

// The part of the line y = a x + b inside the frame, if any.
std::optional<std::array<double, 4>> clip_line(const Frame& f, double a, double b) {
  double x1 = f.x_min, x2 = f.x_max;
  if (a != 0.0) {
    // For a sloped line the x range shrinks to where y stays between y_min and y_max; in a 0 to
    // 100 frame, y = 2x + 10 gives xa -5 and xb 45, so the part from (0, 10) to (45, 100).
    double xa = (f.y_min - b) / a, xb = (f.y_max - b) / a;
    if (xa > xb) std::swap(xa, xb);
    x1 = std::max(x1, xa);
    x2 = std::min(x2, xb);
  } else if (b < f.y_min || b > f.y_max) {
    return std::nullopt;
  }
  // A line that misses the frame, or only touches it at one point, gives no segment.
  if (x1 >= x2) return std::nullopt;
  return std::array<double, 4>{x1, a * x1 + b, x2, a * x2 + b};
}

class Table {
 public:
  explicit Table(std::initializer_list<std::string_view> headings) {
    m_text = "<table><tr>";
    // The headings make a first row of escaped header cells.
    for (std::string_view h : headings) m_text += "<th>" + escape(h) + "</th>";
    m_text += "</tr>";
  }
  Table& row() {
    // Each row call closes the row before it, so cells always go into the newest row.
    if (m_open) m_text += "</tr>";
    m_text += "<tr>";
    m_open = true;
    return *this;
  }
  Table& text(std::string_view t) {
    m_text += "<td>" + escape(t) + "</td>";
    return *this;
  }
  Table& number(std::string_view t) {
    // The n class from k_style right-aligns number cells.
    m_text += "<td class=\"n\">" + escape(t) + "</td>";
    return *this;
  }
  std::string finish() { return m_text + (m_open ? "</tr>" : "") + "</table>"; }

 private:
  std::string m_text;
  bool m_open = false;
};

// One named series of values over categories: a horizontal bar chart.
struct Bar {
  std::string label;
  double value = 0.0;
};

std::string bar_chart(std::string_view title, const std::vector<Bar>& bars, int decimals, std::string_view color,
                      std::optional<std::pair<double, double>> band = std::nullopt,
                      std::optional<double> reference = std::nullopt) {
  const int row_height = 22;
  // Height grows 22 pixels a bar, keeping room for one row when there are no bars.
  const int height = 60 + row_height * static_cast<int>(std::max<std::size_t>(bars.size(), 1));
  // One bar that cannot be charted replaces the whole chart with a note.
  for (const Bar& bar : bars)
    if (!chartable(bar.value)) return out_of_range_chart(title);
  Svg svg(460, height, title);
  double top = 0.0;
  for (const Bar& bar : bars) top = std::max(top, bar.value);
  if (band) top = std::max(top, band->second);
  if (reference) top = std::max(top, *reference);
  // The x axis reaches the largest of bars, band and reference, so both always fit; e.g. bars 0.9
  // and 1.3, band 0.8 to 1.2 and reference 1 give top 1.3, step 0.5 and an axis to 1.5 with
  // two-decimal labels. The 0 to 1 y range is unused, since bars are placed row by row.
  Frame f{150, 24, 440, static_cast<double>(height - 36), 0.0, nice_top(top), 0.0, 1.0};
  svg.text(f.left, 15, title, "start", "font-weight=\"bold\"");
  if (band) svg.rect(f.x(band->first), f.top, f.x(band->second) - f.x(band->first), f.bottom - f.top, "#d8ecd8");
  const double xs = nice_step(f.x_max);
  for (double v = 0; v <= f.x_max + xs * 1e-9; v += xs) {
    svg.line(f.x(v), f.top, f.x(v), f.bottom, k_grid);
    svg.text(f.x(v), f.bottom + 14, num(v, f.x_max <= 5 ? 2 : 0), "middle");
  }
  double y = f.top + 4;
  for (const Bar& bar : bars) {
    svg.text(f.left - 6, y + 13, bar.label, "end");
    // Negative values draw an empty bar at zero.
    svg.rect(f.x(0), y, f.x(std::max(bar.value, 0.0)) - f.x(0), row_height - 6, color);
    y += row_height;
  }
  if (reference) svg.line(f.x(*reference), f.top, f.x(*reference), f.bottom, "stroke=\"#333\" stroke-dasharray=\"4 3\"");
  svg.line(f.left, f.top, f.left, f.bottom, k_axis);
  svg.line(f.left, f.bottom, f.right, f.bottom, k_axis);
  (void)decimals;
  return svg.finish();
}

std::string section(std::string_view heading, const std::string& chart, const std::string& table,
                    std::string_view note = "") {
  // Chart and table sit side by side in the flex pair box; the optional note is escaped below
  // them.
  std::string text = "<section><h2>" + escape(heading) + "</h2><div class=\"pair\">" + chart + table + "</div>";
  if (!note.empty()) text += "<p class=\"note\">" + escape(note) + "</p>";
  return text + "</section>";
}

std::string trimmed_label(const std::string& label) { return trimmed(label); }

// ---- validation run ----

std::string scatter_section(const std::vector<EvaluatedLink>& counted, const FitSummary& fit) {
  double top = 0.0;
  for (const EvaluatedLink& link : counted) top = std::max({top, static_cast<double>(link.volume), static_cast<double>(link.count)});
  Svg svg(560, 500, "Assigned volume against count");
  // Both axes share one top so the dashed diagonal drawn next is exactly volume equal to count.
  Frame f{70, 30, 540, 440, 0.0, nice_top(top), 0.0, nice_top(top)};
  f.axes(svg, 0, 0, "Count", "Assigned volume");
  svg.text(f.left, 18, "Assigned volume against count", "start", "font-weight=\"bold\"");
  svg.line(f.x(0), f.y(0), f.x(f.x_max), f.y(f.y_max), "stroke=\"#888\" stroke-dasharray=\"6 4\"");
  // Past a size the page could not carry every point: points on a pixel
  // already drawn are left out.
  const bool thinned = counted.size() > k_scatter_points_all;
  std::set<std::pair<long, long>> drawn;
  for (const EvaluatedLink& link : counted) {
    const double x = f.x(link.count), y = f.y(link.volume);
    // Pixels are rounded positions; the first record at each pixel, in input order, is kept.
    if (thinned && !drawn.insert({std::lround(x), std::lround(y)}).second) continue;
    svg.circle(x, y, 3.5, "#2166ac");
  }
  std::string equation = "no fit";
  // The fit line and equation need both slope and intercept; otherwise the text reads no fit.
  if (fit.slope && fit.intercept) {
    if (auto seg = clip_line(f, *fit.slope, *fit.intercept))
      svg.line(f.x((*seg)[0]), f.y((*seg)[1]), f.x((*seg)[2]), f.y((*seg)[3]), "stroke=\"#b2182b\" stroke-width=\"2\"");
    // A negative intercept is written as a minus sign before its magnitude.
    equation = "volume = " + num(*fit.slope, 4) + " \u00d7 count " + (*fit.intercept < 0 ? "\u2212 " : "+ ") +
               num(std::fabs(*fit.intercept), 1);
  }
  svg.text(f.left + 10, f.top + 16, "R\u00b2 = " + num(fit.r_squared, 4), "start", "fill=\"#b2182b\"");
  svg.text(f.left + 10, f.top + 32, equation, "start", "fill=\"#b2182b\"");
  svg.text(f.right - 4, f.top + 16, "dashed: volume = count", "end", "fill=\"#666\"");

  Table table({"Figure", "Value"});
  table.row().text("Records with counts").number(num(fit.counts, 0));
  table.row().text("Total volume").number(num(fit.total_volume, 0));
  table.row().text("Total count").number(num(fit.total_count, 0));
  table.row().text("Volume/count").number(num(fit.volume_over_count, 3));
  table.row().text("Percent difference").number(num(fit.percent_difference, 1));
  table.row().text("RMSE").number(num(fit.rmse, 1));
  table.row().text("%RMSE").number(num(fit.percent_rmse, 1));
  table.row().text("R\u00b2").number(num(fit.r_squared, 4));
  table.row().text("Slope of the fit").number(num(fit.slope, 4));
  table.row().text("Intercept of the fit").number(num(fit.intercept, 1));
  table.row().text("Share with GEH < 5 (%)").number(num(fit.geh_below_5_share, 1));
  return section("Volume against count", svg.finish(), table.finish(),
                 std::string("Every link record with a count, one point per direction") +
                     (thinned ? " (one point a pixel: the records are too many to draw each)" : "") +
                     ". The line is the least-squares fit of volume on count; R\u00b2 is its coefficient of "
                     "determination.");
}

std::string ft_section(const HtmlRun& run, const FitReport& fit, const FitTargets& targets) {
  std::vector<Bar> bars;
  Table table({"Facility type", "Counts", "Volume", "Count", "Vol/count", "Band", "%Diff", "%RMSE", "R\u00b2",
               "GEH<5 %"});
  // The band given for 0 is the one shaded on the chart; each table row shows its own facility
  // type's band.
  VolumeCountBand common = targets.band_for(0);
  for (std::size_t r = 0; r < fit.by_ft_row.size(); ++r) {
    const FitSummary& s = fit.by_ft_row[r];
    // Facility types without counts are left out of chart and table; row r belongs to facility
    // cell r + 1, as labels start at 1.
    if (s.counts == 0) continue;
    const int row = static_cast<int>(r) + 1;
    const std::string label = trimmed_label(run.types.ft_labels[static_cast<std::size_t>(row)]);
    const VolumeCountBand band = targets.band_for(row);
    // A missing volume/count is charted as 0 while the table shows it as missing through num.
    bars.push_back({label, s.volume_over_count.value_or(0.0)});
    table.row().text(label).number(num(s.counts, 0)).number(num(s.total_volume, 0)).number(num(s.total_count, 0));
    table.number(num(s.volume_over_count, 3)).number(num(band.low, 2) + "\u2013" + num(band.high, 2));
    table.number(num(s.percent_difference, 1)).number(num(s.percent_rmse, 1)).number(num(s.r_squared, 3));
    table.number(num(s.geh_below_5_share, 1));
  }
  return section("Volume/count by facility type",
                 bar_chart("Volume/count by facility type", bars, 3, "#4393c3",
                           std::make_pair(common.low, common.high), 1.0),
                 table.finish(), "Shaded: the acceptable band; dashed: volume equal to count.");
}

std::string at_section(const HtmlRun& run, const FitReport& fit) {
  std::vector<Bar> bars;
  Table table({"Area type", "Counts", "Volume", "Count", "Vol/count", "%Diff", "%RMSE", "R\u00b2", "GEH<5 %"});
  for (std::size_t c = 0; c < fit.by_at_column.size(); ++c) {
    const FitSummary& s = fit.by_at_column[c];
    if (s.counts == 0) continue;
    // Area column c is labelled with entry c + 1, as labels start at 1.
    const std::string label = trimmed_label(run.types.at_labels[c + 1]);
    bars.push_back({label, s.volume_over_count.value_or(0.0)});
    table.row().text(label).number(num(s.counts, 0)).number(num(s.total_volume, 0)).number(num(s.total_count, 0));
    table.number(num(s.volume_over_count, 3)).number(num(s.percent_difference, 1)).number(num(s.percent_rmse, 1));
    table.number(num(s.r_squared, 3)).number(num(s.geh_below_5_share, 1));
  }
  return section("Volume/count by area type", bar_chart("Volume/count by area type", bars, 3, "#92c5de", {}, 1.0),
                 table.finish());
}

std::string group_section(const FitReport& fit) {
  const int n = static_cast<int>(fit.by_group.size());
  // Each group gets 56 pixels once there are more than the 460-pixel minimum holds.
  const int width = std::max(460, 90 + 56 * n);
  Svg svg(width, 320, "%RMSE by volume group");
  double top = 0.0;
  for (const GroupFit& g : fit.by_group) top = std::max({top, g.rmse_target, g.fit.percent_rmse.value_or(0.0)});
  for (const GroupFit& g : fit.by_group)
    if (!chartable(g.rmse_target) || !chartable(g.fit.percent_rmse.value_or(0.0))) top = HUGE_VAL;
  // Group g spans x from g to g + 1; at least one slot keeps the frame non-empty with no groups.
  Frame f{60, 30, static_cast<double>(width - 20), 250, 0.0, static_cast<double>(std::max(n, 1)), 0.0, nice_top(top)};
  svg.text(f.left, 18, "%RMSE by volume group (count range)", "start", "font-weight=\"bold\"");
  const double ys = nice_step(f.y_max);
  for (double v = 0; v <= f.y_max + ys * 1e-9; v += ys) {
    svg.line(f.left, f.y(v), f.right, f.y(v), k_grid);
    svg.text(f.left - 4, f.y(v) + 4, num(v, 0), "end");
  }
  Table table({"Count range", "Counts", "Volume", "Count", "Vol/count", "%RMSE", "Target", "Met"});
  for (int g = 0; g < n; ++g) {
    const GroupFit& group = fit.by_group[static_cast<std::size_t>(g)];
    const double x0 = f.x(g), x1 = f.x(g + 1);
    const double centre = (x0 + x1) / 2;
    // A bar only for groups with a %RMSE, green at or under the target; the target mark is drawn
    // for every group.
    if (group.fit.percent_rmse) {
      const bool met = *group.fit.percent_rmse <= group.rmse_target;
      svg.rect(x0 + 8, f.y(*group.fit.percent_rmse), x1 - x0 - 16, f.y(0) - f.y(*group.fit.percent_rmse),
               met ? "#4daf4a" : "#e41a1c");
    }
    svg.line(x0 + 3, f.y(group.rmse_target), x1 - 3, f.y(group.rmse_target), "stroke=\"#111\" stroke-width=\"3\"");
    svg.text(centre, f.bottom + 14, group.label, "middle", "font-size=\"9\"");
    table.row().text(group.label).number(num(group.fit.counts, 0)).number(num(group.fit.total_volume, 0));
    table.number(num(group.fit.total_count, 0)).number(num(group.fit.volume_over_count, 3));
    table.number(num(group.fit.percent_rmse, 1)).number(num(group.rmse_target, 0));
    table.text(group.fit.percent_rmse ? (*group.fit.percent_rmse <= group.rmse_target ? "yes" : "no") : "-");
  }
  svg.line(f.left, f.bottom, f.right, f.bottom, k_axis);
  svg.line(f.left, f.top, f.left, f.bottom, k_axis);
  svg.text(f.left, f.bottom + 36, "Bars: %RMSE (green within target, red above); black marks: target", "start");
  return section("%RMSE by volume group", chartable(top) ? svg.finish() : out_of_range_chart("%RMSE by volume group"),
                 table.finish(),
                 "%RMSE needs at least two counts in a group.");
}

std::string geh_section(const std::vector<EvaluatedLink>& counted, double hour_percent, const FitTargets& targets) {
  constexpr int k_bins = 11;  // 0-1, ..., 9-10, 10 and above
  std::array<int, k_bins> bins{};
  for (const EvaluatedLink& link : counted) {
    const double g = geh(link.volume, link.count, hour_percent);
    // A GEH that is not a number counts in the last bin.
    const int bin = g >= 0.0 && g < k_bins - 1 ? static_cast<int>(g) : k_bins - 1;
    bins[static_cast<std::size_t>(bin)] += 1;
  }
  int most = 0;
  for (int b : bins) most = std::max(most, b);
  Svg svg(460, 300, "GEH distribution");
  // A floor of 1 gives empty data a scale.
  Frame f{50, 30, 440, 240, 0.0, static_cast<double>(k_bins), 0.0, nice_top(std::max(most, 1))};
  svg.text(f.left, 18, "GEH of counted records (hourly: " + num(hour_percent, 0) + " % of the daily values)", "start",
           "font-weight=\"bold\"");
  const double ys = nice_step(f.y_max);
  for (double v = 0; v <= f.y_max + ys * 1e-9; v += ys) {
    svg.line(f.left, f.y(v), f.right, f.y(v), k_grid);
    // When all bins are 0 or 1 the step is 0.2, so labels need one decimal.
    svg.text(f.left - 4, f.y(v) + 4, num(v, ys < 1 ? 1 : 0), "end");
  }
  Table table({"GEH", "Records", "Share %"});
  const double total = static_cast<double>(counted.size());
  for (int b = 0; b < k_bins; ++b) {
    const std::string label = b + 1 < k_bins ? std::to_string(b) + "\u2013" + std::to_string(b + 1) : "10+";
    const int n = bins[static_cast<std::size_t>(b)];
    // The colour follows geh_class of the bin's lower bound.
    svg.rect(f.x(b) + 2, f.y(n), f.x(b + 1) - f.x(b) - 4, f.y(0) - f.y(n), k_geh_colors[static_cast<std::size_t>(geh_class(b))]);
    svg.text((f.x(b) + f.x(b + 1)) / 2, f.bottom + 14, label, "middle", "font-size=\"9\"");
    // Shares are of all counted records; with none the column shows a dash.
    table.row().text(label).number(num(n, 0)).number(total > 0 ? num(100.0 * n / total, 1) : "-");
  }
  svg.line(f.left, f.bottom, f.right, f.bottom, k_axis);
  svg.line(f.left, f.top, f.left, f.bottom, k_axis);
  svg.text(f.left, f.bottom + 36, "Green: GEH < 5; orange: 5 to 10; red: 10 and above", "start");
  return section("GEH distribution", svg.finish(), table.finish(),
                 "Target: at least " + num(targets.geh_share_target, 0) + " % of counted links with GEH below 5.");
}

std::string screenline_section(const HtmlRun& run, const FitReport& fit, const FitTargets& targets) {
  double x_top = 0.0, y_top = 0.0;
  for (const ScreenlineFit& s : fit.screenlines) {
    x_top = std::max(x_top, s.count);
    y_top = std::max(y_top, std::fabs(s.deviation));
    // Any figure that cannot be charted makes x_top infinite, so drawn turns false and the table
    // stands alone.
    if (!chartable(s.count) || !chartable(s.deviation) || !chartable(s.max_deviation)) x_top = HUGE_VAL;
  }
  bool drawn = chartable(x_top) && chartable(y_top);
  x_top = nice_top(x_top);
  // The deviation axis is widened to the maximum desirable deviation at a twentieth of the rounded
  // count axis, so the curves are visible from there on.
  y_top = std::max(y_top, targets.max_deviation(x_top / 20));
  drawn = drawn && chartable(y_top);
  y_top = nice_top(y_top);
  Svg svg(560, 380, "Screenline deviations");
  // The frame is symmetric about zero deviation.
  Frame f{70, 30, 540, 320, 0.0, x_top, -y_top, y_top};
  f.axes(svg, 0, 0, "Screenline count", "Deviation, %");
  svg.text(f.left, 18, "Screenline deviation against the maximum desirable deviation", "start", "font-weight=\"bold\"");
  svg.line(f.left, f.y(0), f.right, f.y(0), k_axis);
  std::vector<std::pair<double, double>> upper, lower;
  for (int step = 0; step <= 100; ++step) {
    const double x = f.x_max * (step == 0 ? 0.01 : step / 100.0);
    // Curve values are capped at the axis top so the polylines stay inside the frame; the first of
    // the 101 points is taken at 1 % of the axis, not at 0.
    const double d = std::min(targets.max_deviation(x), f.y_max);
    upper.emplace_back(f.x(x), f.y(d));
    lower.emplace_back(f.x(x), f.y(-d));
  }
  svg.polyline(upper, "stroke=\"#b2182b\" stroke-width=\"2\"");
  svg.polyline(lower, "stroke=\"#b2182b\" stroke-width=\"2\"");
  Table table({"Screenline", "Name", "Volume", "Count", "Deviation %", "Max. desirable %", "Within"});
  for (const ScreenlineFit& s : fit.screenlines) {
    // Deviations past the axis are drawn at its edge; the table keeps the true value.
    const double d = std::clamp(s.deviation, f.y_min, f.y_max);
    svg.circle(f.x(s.count), f.y(d), 5, s.within() ? "#4daf4a" : "#e41a1c");
    svg.text(f.x(s.count) + 7, f.y(d) - 6, std::to_string(s.screenline));
    table.row().number(std::to_string(s.screenline));
    table.text(trimmed_label(run.types.screenline_names[static_cast<std::size_t>(s.screenline)]));
    table.number(num(s.volume, 0)).number(num(s.count, 0)).number(num(s.deviation, 1));
    table.number(num(s.max_deviation, 1)).text(s.within() ? "yes" : "no");
  }
  return section("Screenlines", drawn ? svg.finish() : out_of_range_chart("Screenline deviations"), table.finish(),
                 "Red curves: the maximum desirable deviation for the screenline's total count.");
}

// The counted records with the largest absolute difference of volume and
// count, largest first.
std::vector<const EvaluatedLink*> largest_differences(const std::vector<EvaluatedLink>& counted) {
  std::vector<const EvaluatedLink*> order;
  for (const EvaluatedLink& link : counted) order.push_back(&link);
  auto difference = [](const EvaluatedLink* l) {
    return std::fabs(static_cast<double>(l->volume) - static_cast<double>(l->count));
  };
  // The stable sort keeps input order among equal differences.
  std::stable_sort(order.begin(), order.end(),
                   [&](const EvaluatedLink* a, const EvaluatedLink* b) { return difference(a) > difference(b); });
  if (order.size() > k_largest_differences) order.resize(k_largest_differences);
  return order;
}

std::string largest_section(const std::vector<EvaluatedLink>& counted, double hour_percent) {
  const std::vector<const EvaluatedLink*> order = largest_differences(counted);
  Table table({"A node", "B node", "FT", "AT", "Volume", "Count", "Difference", "Vol/count", "GEH"});
  for (const EvaluatedLink* l : order) {
    const double v = l->volume, c = l->count;
    table.row().number(std::to_string(l->a_node)).number(std::to_string(l->b_node));
    table.number(std::to_string(l->ft_code)).number(std::to_string(l->at_code));
    // Every counted record has a non-zero count, as only those are collected, so the ratio is
    // defined.
    table.number(num(v, 0)).number(num(c, 0)).number(num(v - c, 0)).number(num(v / c, 3));
    table.number(num(geh(v, c, hour_percent), 2));
  }
  return "<section><h2>The " + std::to_string(k_largest_differences) +
         " records with the largest absolute differences</h2>" + table.finish() + "</section>";
}

// ---- analysis run ----

std::vector<int> used_rows(const HtmlRun& run) {
  std::vector<int> rows;
  const StatsBlock& stats = run.eval.stats;
  for (int i = 1; i < stats.ft_cells(); ++i)
    if (stats.at(i, stats.at_cells(), k_lane_classes, Slot::links) != 0.0f) rows.push_back(i);
  return rows;
}

std::string los_section(const HtmlRun& run) {
  const LosTable& los = run.eval.los_miles;
  const int total_row = run.eval.stats.ft_cells();
  std::vector<int> rows;
  // Class 7 is the row total; rows without any mileage are left out.
  for (int i = 1; i < total_row; ++i)
    if (los.at(i, 7) != 0.0f) rows.push_back(i);
  double top = 0.0;
  for (int i : rows) top = std::max(top, static_cast<double>(los.at(i, 7)));
  for (int i : rows)
    for (int m = 1; m <= 7; ++m)
      if (!chartable(los.at(i, m))) top = HUGE_VAL;
  const int height = 90 + 24 * static_cast<int>(std::max<std::size_t>(rows.size(), 1));
  Svg svg(520, height, "Miles at each level of service");
  Frame f{150, 30, 500, static_cast<double>(height - 50), 0.0, nice_top(top), 0.0, 1.0};
  svg.text(f.left, 18, "Miles of roadway at each level of service", "start", "font-weight=\"bold\"");
  const double xs = nice_step(f.x_max);
  for (double v = 0; v <= f.x_max + xs * 1e-9; v += xs) {
    svg.line(f.x(v), f.top, f.x(v), f.bottom, k_grid);
    svg.text(f.x(v), f.bottom + 14, num(v, xs < 1 ? 1 : 0), "middle");
  }
  Table table({"Facility class", "A", "B", "C", "D", "E", "F", "Total", "% of system"});
  double y = f.top + 4;
  for (int i : rows) {
    const std::string label = trimmed_label(run.types.ft_labels[static_cast<std::size_t>(i)]);
    svg.text(f.left - 6, y + 14, label, "end");
    double start = 0.0;
    table.row().text(label);
    // The six classes stack left to right, each starting where the last ended: A of 2 and B of 3
    // miles span 0 to 2 and 2 to 5.
    for (int m = 1; m <= 6; ++m) {
      const double miles = los.at(i, m);
      svg.rect(f.x(start), y, f.x(start + miles) - f.x(start), 18, k_los_colors[m - 1]);
      start += miles;
      table.number(num(miles, 2));
    }
    // The last column is the row's share of all system miles from the percent table.
    table.number(num(los.at(i, 7), 2)).number(num(run.eval.los_percent.at(i, 7), 2));
    y += 24;
  }
  table.row().text("Total");
  for (int m = 1; m <= 7; ++m) table.number(num(los.at(total_row, m), 2));
  table.number(num(run.eval.los_percent.at(total_row, 7), 2));
  svg.line(f.left, f.bottom, f.right, f.bottom, k_axis);
  svg.line(f.left, f.top, f.left, f.bottom, k_axis);
  // Legend swatches for the six classes, 55 pixels apart under the axis.
  for (int m = 0; m < 6; ++m) {
    svg.rect(f.left + m * 55, f.bottom + 24, 12, 12, k_los_colors[m]);
    svg.text(f.left + m * 55 + 16, f.bottom + 34, std::string("LOS ") + static_cast<char>('A' + m));
  }
  return section("Level of service", chartable(top) ? svg.finish() : out_of_range_chart("Miles at each level of service"),
                 table.finish());
}

struct Measure {
  std::string_view title;
  Slot slot;
  std::string_view color;
  int decimals;
};

// Draws one bar chart per measure, stacked in one box, beside a table with a column per measure;
// every figure is the all-area, all-lane cell of its facility class, with a total row from the
// last facility cell.
std::string measures_section(const HtmlRun& run, std::string_view heading, std::initializer_list<Measure> measures) {
  const StatsBlock& stats = run.eval.stats;
  const int A = stats.at_cells();
  const std::vector<int> rows = used_rows(run);
  std::string charts = "<div>";
  Table table({"Facility class"});
  std::string header = "<table><tr><th>Facility class</th>";
  for (const Measure& m : measures) header += "<th>" + escape(m.title) + "</th>";
  header += "</tr>";
  std::string body;
  for (const Measure& m : measures) {
    std::vector<Bar> bars;
    for (int i : rows)
      bars.push_back({trimmed_label(run.types.ft_labels[static_cast<std::size_t>(i)]), stats.at(i, A, k_lane_classes, m.slot)});
    charts += bar_chart(m.title, bars, m.decimals, m.color);
  }
  charts += "</div>";
  for (int i : rows) {
    body += "<tr><td>" + escape(trimmed_label(run.types.ft_labels[static_cast<std::size_t>(i)])) + "</td>";
    for (const Measure& m : measures)
      body += "<td class=\"n\">" + num(stats.at(i, A, k_lane_classes, m.slot), m.decimals) + "</td>";
    body += "</tr>";
  }
  body += "<tr><td>Total</td>";
  for (const Measure& m : measures)
    body += "<td class=\"n\">" + num(stats.at(stats.ft_cells(), A, k_lane_classes, m.slot), m.decimals) + "</td>";
  body += "</tr></table>";
  return section(heading, charts, header + body);
}

std::string construction_section(const HtmlLinkCollector& links) {
  std::vector<Bar> cost, lane_miles;
  Table table({"Code", "Miles", "New lane miles", "Cost (x $1000)"});
  for (int code = 0; code < k_code_rows; ++code) {
    const std::size_t c = static_cast<std::size_t>(code);
    if (links.code_miles()[c] == 0.0 && links.code_new_lane_miles()[c] == 0.0 && links.code_cost()[c] == 0.0)
      continue;
    // The last code row gathers every code add could not place, labelled Other codes.
    const std::string label = code < k_code_rows - 1 ? "Code " + std::to_string(code) : "Other codes";
    // Once any unknown code was met, all costs show 0, both charted and in the table.
    const double cost_value = links.code_inconsistency() ? 0.0 : links.code_cost()[c];
    cost.push_back({label, cost_value});
    lane_miles.push_back({label, links.code_new_lane_miles()[c]});
    table.row().text(label).number(num(links.code_miles()[c], 2)).number(num(links.code_new_lane_miles()[c], 2));
    table.number(num(cost_value, 0));
  }
  std::string charts = "<div>" + bar_chart("Construction cost (x $1000)", cost, 0, "#8073ac") +
                       bar_chart("New lane miles", lane_miles, 2, "#b2abd2") + "</div>";
  return section("Construction by code", charts, table.finish(),
                 links.code_inconsistency()
                     ? "A construction code above 10 was met: the construction cost is zeroed, as in the report."
                     : "");
}

std::string input_list(const HtmlRun& run) {
  std::string names[] = {k_profile_file_name, run.network_name.file_name(), "VELMAR.CTL", "TITLE",
                         k_labels_file_name,  k_screen_names_file_name,     "NXRATES.SYN", k_target_file_name};
  Table table({"Input", "Present"});
  for (const std::string& name : names) {
    // With the error_code, a failed check reads as not present instead of throwing.
    std::error_code ec;
    table.row().text(name).text(std::filesystem::exists(run.dir / name, ec) ? "yes" : "no (defaults)");
  }
  return table.finish();
}

std::string summary_table(const HtmlRun& run, const FitReport* fit) {
  const StatsBlock& s = run.eval.stats;
  // The total cell: last facility cell, last area cell, all lanes.
  auto total = [&](Slot slot) -> double { return s.at(s.ft_cells(), s.at_cells(), k_lane_classes, slot); };
  Table table({"Summary", "Value"});
  table.row().text("Links").number(num(total(Slot::links), 1));
  table.row().text("System miles").number(num(total(Slot::sys_miles), 2));
  table.row().text("Lane miles").number(num(total(Slot::lane_miles), 2));
  table.row().text("VMT, all links").number(num(total(Slot::vmt_all), 0));
  table.row().text("VHT, all links").number(num(total(Slot::vht_all), 0));
  table.row().text("Congested speed (mph)").number(num(total(Slot::cong_speed), 2));
  // A fit exists only for validation runs, which choose the count rows; analysis runs get cost and
  // delay rows.
  if (fit != nullptr) {
    table.row().text("Records with counts").number(num(fit->system.counts, 0));
    table.row().text("Volume/count").number(num(fit->system.volume_over_count, 3));
    table.row().text("%RMSE").number(num(fit->system.percent_rmse, 1));
    table.row().text("R\u00b2").number(num(fit->system.r_squared, 4));
    table.row().text("Share with GEH < 5 (%)").number(num(fit->system.geh_below_5_share, 1));
    table.row().text("Links without volume").number(std::to_string(run.eval.no_volume_list.size()));
  } else {
    table.row().text("VMT volume/capacity").number(num(total(Slot::vmt_ratio), 3));
    table.row().text("Delay (veh-hrs)").number(num(total(Slot::delay), 0));
    table.row().text("Fuel (gallons)").number(num(total(Slot::fuel_gals), 0));
    table.row().text("Users cost ($)").number(num(run.eval.users_cost, 0));
    table.row().text("Maintenance cost ($)").number(num(run.eval.maint_cost, 0));
  }
  return table.finish();
}

}  // namespace

void HtmlLinkCollector::add(const EvaluatedLink& link) {
  if (!m_analysis) {
    // Validation mode keeps a copy of each link with a count and nothing else.
    if (link.count != 0.0f) m_counted.push_back(link);
    return;
  }
  const std::int32_t code = link.construction_code;
  // Flagged before the distance test, so a long link with an unknown code still zeroes the costs.
  if (!construction_code_known(code)) m_code_inconsistency = true;
  if (link.miles > 99.99f) return;  // the link pass adds these measures only for distances up to 99.99
  const std::size_t row = construction_code_known(code) ? static_cast<std::size_t>(code) : k_code_rows - 1;
  const float new_lanes = new_lanes_of_code(code);
  const int cost_row = cost_row_of_code(code);
  // The facility cell is held within 0 to k_rate_ft before indexing the construction rates.
  const std::size_t ft = static_cast<std::size_t>(std::clamp(link.ft_cell, 0, k_rate_ft));
  m_code_miles[row] += static_cast<double>(link.miles * link.weight);
  // New lanes count both directions: 1 new lane on 0.5 miles with weight 2 adds 1 x 2 x 0.5 x 2 =
  // 2 lane miles.
  m_code_new_lane_miles[row] += static_cast<double>(new_lanes * 2.0f * link.miles * link.weight);
  m_code_cost[row] += static_cast<double>(link.weight * link.miles * m_rates.construction[static_cast<std::size_t>(cost_row)][ft]);
}

std::vector<std::string> html_page(const HtmlRun& run, const HtmlLinkCollector& links, const FitTargets& targets,
                                   const LinkMap* map) {
  const bool analysis = run.settings.analysis;
  const double hour_percent = run.settings.geh_percent;
  std::vector<std::string> page;
  page.push_back("<!DOCTYPE html>");
  page.push_back("<html lang=\"en\"><head><meta charset=\"utf-8\">");
  page.push_back("<title>NORAX -- " + escape(trimmed(run.title)) + "</title>");
  // The map's style is added only when a map is drawn.
  page.push_back("<style>" + std::string(k_style) + (map ? std::string(k_map_style) : "") + "</style></head><body>");
  page.push_back("<h1>" + escape(trimmed(run.title)) + "</h1>");
  if (!trimmed(run.settings.subtitle).empty()) page.push_back("<p class=\"sub\">" + escape(trimmed(run.settings.subtitle)) + "</p>");
  page.push_back("<p class=\"sub\">NORAX -- YEAR/ALT (" + escape(run.network_name.year_alt) + ") -- " +
                 (analysis ? "analysis run" : "validation run") + " -- " + escape(trimmed(run.header.date_field)) +
                 " " + escape(trimmed(run.header.time_field)) + "</p>");
  // The fit is computed only for validation runs; whether it exists then picks the sections below.
  std::optional<FitReport> fit;
  if (!analysis)
    fit = compute_fit(links.counted(), run.eval.stats.ft_cells(), run.eval.stats.at_cells(), run.eval.screenlines,
                      targets, hour_percent);
  page.push_back("<section><h2>Run</h2><div class=\"pair\">" + input_list(run) +
                 summary_table(run, fit ? &*fit : nullptr) + "</div></section>");
  // The map highlights the largest differences only in validation runs; analysis runs pass an
  // empty list.
  if (map) page.push_back(map->section(fit ? largest_differences(links.counted()) : std::vector<const EvaluatedLink*>{}));
  if (fit) {
    page.push_back(scatter_section(links.counted(), fit->system));
    page.push_back(ft_section(run, *fit, targets));
    page.push_back(at_section(run, *fit));
    page.push_back(group_section(*fit));
    page.push_back(geh_section(links.counted(), hour_percent, targets));
    page.push_back(screenline_section(run, *fit, targets));
    page.push_back(largest_section(links.counted(), hour_percent));
    page.push_back("<section><h2>Links without volume</h2><p>" + std::to_string(run.eval.no_volume_list.size()) +
                   " links carry an assigned volume below 2 (listed in the report).</p></section>");
  } else {
    page.push_back(los_section(run));
    page.push_back(measures_section(run, "Travel by facility class",
                                    {{"VMT", Slot::vmt_all, "#4393c3", 0},
                                     {"VHT", Slot::vht_all, "#92c5de", 0},
                                     {"Delay (veh-hrs)", Slot::delay, "#f4a582", 0}}));
    page.push_back(measures_section(run, "Emissions and fuel by facility class",
                                    {{"CO (kg)", Slot::co, "#bababa", 0},
                                     {"HC (kg)", Slot::hc, "#878787", 0},
                                     {"NOx (kg)", Slot::nox, "#4d4d4d", 0},
                                     {"Fuel (gallons)", Slot::fuel_gals, "#e08214", 0}}));
    page.push_back(construction_section(links));
  }
  // The map script comes after every section so the page content exists when it runs.
  if (map) page.push_back("<script>" + std::string(k_map_script) + "</script>");
  page.push_back("</body></html>");
  return page;
}

void write_html_report(const HtmlRun& run, const HtmlLinkCollector& links, const FitTargets& targets,
                       const LinkMap* map) {
  TextOutput file;
  create_optional_output(file, run.dir, k_html_file_name);
  // Each string of the page is written as one line.
  for (const std::string& line : html_page(run, links, targets, map)) file.line(line);
  file.close();
}

}  // namespace norax
