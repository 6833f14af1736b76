/*
 * Builds the pieces of the HTML page: the page's style sheets and table-sorting script as constant
 * strings, text escaping, number formatting with thousands separators, an SVG writer, chart axes,
 * a table builder, a horizontal bar chart and a section wrapper. Svg and Table append markup to
 * m_text as each call is made, and finish() closes what is still open. Chart code first checks its
 * figures with chartable and returns a note instead of a chart when one is out of range. Round
 * axis steps come from nice_step, nice_top and axis_ticks, and Frame turns figures into SVG
 * positions.
 */
#include "page/html_parts.h"

#include <algorithm>
#include <cmath>

#include "base/fixed_text.h"

namespace norax {

const std::string_view k_page_style =
    "body{font-family:Helvetica,Arial,sans-serif;margin:24px;color:#1b1b1b;background:#fff}"
    "h1{font-size:22px;margin:0 0 4px}h2{font-size:17px;margin:28px 0 8px;border-bottom:1px solid #bbb}"
    "p.sub{margin:0;color:#444}"
    ".pair{display:flex;flex-wrap:wrap;gap:24px;align-items:flex-start}"
    "table{border-collapse:collapse;font-size:12px}"
    "caption{text-align:left;font-weight:bold;padding:0 0 4px}"
    "th,td{border:1px solid #ccc;padding:2px 6px}td.n{text-align:right}th{background:#eef1f5;text-align:left}"
    "td.meets{background:#e3f1e0}td.fails{background:#f9dcdc;font-weight:bold}"
    "svg{background:#fbfbfb;border:1px solid #ddd;font-size:11px}"
    ".note{font-size:12px;color:#555;max-width:900px}"
    ".notice{border:2px solid #b2182b;padding:6px 10px;max-width:900px;font-weight:bold}"
    ".verdict{font-size:15px;font-weight:bold}"
    "section{page-break-inside:avoid}"
    "@media print{body{margin:0}svg{border:none}}";

const std::string_view k_sort_style =
    "div.sortable th button{font:inherit;font-weight:bold;background:none;border:none;padding:0;cursor:pointer;"
    "text-align:left}"
    "div.sortable th[aria-sort=ascending] button::after{content:' \\25B2'}"
    "div.sortable th[aria-sort=descending] button::after{content:' \\25BC'}";

// For each div.sortable, turns the header cells of its first table into buttons. A click sorts the
// rows of all the div's tables together by that column's number, with commas removed, and puts
// rows without a number last in either direction. It then refills each table body with as many
// rows as it held before. A click on a column that is already ascending makes it descending; any
// other click makes it ascending.
const std::string_view k_sort_script =
    "(function(){document.querySelectorAll('div.sortable').forEach(function(d){"
    "var tables=Array.prototype.slice.call(d.querySelectorAll('table'));"
    "var heads=tables[0].querySelectorAll('thead th');"
    "Array.prototype.forEach.call(heads,function(h,c){"
    "var b=document.createElement('button');b.type='button';b.textContent=h.textContent;h.textContent='';"
    "h.appendChild(b);b.addEventListener('click',function(){"
    "var up=h.getAttribute('aria-sort')!=='ascending';"
    "tables.forEach(function(t){Array.prototype.forEach.call(t.querySelectorAll('thead th'),function(x,i){"
    "if(i===c)x.setAttribute('aria-sort',up?'ascending':'descending');else x.removeAttribute('aria-sort')})});"
    "var bodies=tables.map(function(t){return t.tBodies[0]}),sizes=bodies.map(function(t){return t.rows.length}),"
    "rows=[];bodies.forEach(function(t){rows=rows.concat(Array.prototype.slice.call(t.rows))});"
    "function key(r){var v=parseFloat(r.cells[c].textContent.replace(/,/g,''));return isNaN(v)?null:v}"
    "rows.sort(function(x,y){var a=key(x),z=key(y);if(a===null||z===null)return a===null?(z===null?0:1):-1;"
    "return up?a-z:z-a});"
    "var n=0;bodies.forEach(function(t,k){for(var i=0;i<sizes[k];++i)t.appendChild(rows[n++])})})})})})();";

// Replaces only these four characters; the single quote passes through, so the result fits element
// text and double-quoted attributes.
std::string escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string num(double value, int decimals) {
  // NaN and infinities print as "-".
  if (!std::isfinite(value)) return "-";
  std::string text = fixed_text(value, decimals);
  // The start skips a minus sign, so no comma is placed right after it.
  std::size_t start = text[0] == '-' ? 1 : 0;
  std::size_t point = text.find('.');
  std::size_t end = point == std::string::npos ? text.size() : point;
  // Inserts a comma every three digits, moving left from the end of the integer part. Working
  // leftward keeps earlier positions valid. For example, "1234567.5" has end 7, so commas go in at
  // 4 and then at 1, giving "1,234,567.5"; "-123" gets none.
  for (std::size_t pos = end; pos > start + 3; pos -= 3) text.insert(pos - 3, ",");
  return text;
}

std::string num(const std::optional<double>& value, int decimals) { return value ? num(*value, decimals) : "-"; }

std::string whole(long long value) { return num(static_cast<double>(value), 0); }

// Whole values print without decimals: 12.0 gives "12", and 12.5 with one decimal gives "12.5".
std::string count_num(double value, int decimals) { return num(value, value == std::floor(value) ? 0 : decimals); }

std::string coord(double value) {
  constexpr double k_far = 1e9;
  // NaN becomes 0 and values are clamped to ±1e9, so every SVG attribute gets a plain number with
  // two decimals and no separators.
  value = std::isnan(value) ? 0.0 : std::clamp(value, -k_far, k_far);
  return fixed_text(value, 2);
}

// Finite and at most 10^15 in magnitude; every chart checks its figures with this.
bool chartable(double value) {
  constexpr double k_largest_charted = 1e15;
  return std::isfinite(value) && std::fabs(value) <= k_largest_charted;
}

std::string out_of_range_chart(std::string_view title) {
  return "<p class=\"note\">" + escape(title) +
         ": chart not drawn; a figure is out of range (not a finite number, or beyond 10^15).</p>";
}

// Aims at about five steps: the first of 1, 2, 2.5, 5 or 10 times the power of ten of top/5 that
// reaches top/5. For top 730, raw is 146 and the power is 100, giving 200. A non-positive, NaN or
// unchartable top gives 1.
double nice_step(double top) {
  if (!(top > 0.0) || !chartable(top)) return 1.0;
  const double raw = top / 5.0;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * power >= raw) return m * power;
  return 10.0 * power;
}

// Rounds up to a whole number of steps, at least one step: 730 gives 800, and 0 gives 1.
double nice_top(double top) {
  const double step = nice_step(top);
  return std::max(step, std::ceil(top / step) * step);
}

std::vector<double> axis_ticks(double first, double last, double step) {
  constexpr double k_most_ticks = 100.0;  // a round step gives a dozen at most
  std::vector<double> ticks;
  if (!chartable(first) || !chartable(last) || !chartable(step) || !(step > 0.0)) return ticks;
  // The 1e-6 keeps a last tick that rounding would drop: 0.3/0.1 is just under 3, yet it still
  // yields four ticks. No ticks are returned when last is below first or when there would be more
  // than 100.
  const double count = std::floor((last - first) / step + 1e-6) + 1.0;
  if (!(count >= 1.0 && count <= k_most_ticks)) return ticks;
  // Each tick is the one before plus the step; the count bounds the steps.
  double v = first;
  for (int n = 0; n < static_cast<int>(count) && v <= last + step * 1e-9; ++n, v += step) ticks.push_back(v);
  return ticks;
}

// The size and the viewBox are the same, so one unit is one pixel; the label is escaped into
// aria-label.
Svg::Svg(int width, int height, std::string_view label) {
  m_text = "<svg width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
           std::to_string(width) + " " + std::to_string(height) + "\" role=\"img\" aria-label=\"" + escape(label) +
           "\">";
}

// The style is raw attribute text, inserted unescaped.
void Svg::line(double x1, double y1, double x2, double y2, std::string_view style) {
  m_text += "<line x1=\"" + coord(x1) + "\" y1=\"" + coord(y1) + "\" x2=\"" + coord(x2) + "\" y2=\"" + coord(y2) +
            "\" " + std::string(style) + "/>";
}

void Svg::rect(double x, double y, double w, double h, std::string_view fill, std::string_view extra) {
  // A negative width or height is drawn as zero; extra attributes get a leading space only when
  // given.
  m_text += "<rect x=\"" + coord(x) + "\" y=\"" + coord(y) + "\" width=\"" + coord(std::max(w, 0.0)) +
            "\" height=\"" + coord(std::max(h, 0.0)) + "\" fill=\"" + std::string(fill) + "\"" +
            (extra.empty() ? "" : " " + std::string(extra)) + "/>";
}

void Svg::circle(double x, double y, double r, std::string_view fill) {
  m_text += "<circle cx=\"" + coord(x) + "\" cy=\"" + coord(y) + "\" r=\"" + coord(r) + "\" fill=\"" +
            std::string(fill) + "\" fill-opacity=\"0.75\"/>";
}

// Points are written as space-separated "x,y" pairs.
void Svg::polyline(const std::vector<std::pair<double, double>>& points, std::string_view style) {
  m_text += "<polyline fill=\"none\" " + std::string(style) + " points=\"";
  for (const auto& [x, y] : points) m_text += coord(x) + "," + coord(y) + " ";
  m_text += "\"/>";
}

// The content is escaped, but the anchor and extra attributes are not.
void Svg::text(double x, double y, std::string_view content, std::string_view anchor, std::string_view extra) {
  m_text += "<text x=\"" + coord(x) + "\" y=\"" + coord(y) + "\" text-anchor=\"" + std::string(anchor) + "\" " +
            std::string(extra) + ">" + escape(content) + "</text>";
}

void Frame::axes(Svg& svg, int x_decimals, int y_decimals, std::string_view x_title, std::string_view y_title) const {
  const double xs = nice_step(x_max - x_min);
  for (double v : axis_ticks(x_min, x_max, xs)) {
    svg.line(x(v), top, x(v), bottom, k_grid);
    svg.text(x(v), bottom + 14, num(v, x_decimals), "middle");
  }
  const double ys = nice_step(y_max - y_min);
  // Y ticks start at the first multiple of the step at or above y_min: y_min -13 with step 5
  // starts at -10. X ticks start at x_min itself.
  for (double v : axis_ticks(std::ceil(y_min / ys) * ys, y_max, ys)) {
    svg.line(left, y(v), right, y(v), k_grid);
    svg.text(left - 4, y(v) + 4, num(v, y_decimals), "end");
  }
  svg.line(left, bottom, right, bottom, k_axis);
  svg.line(left, top, left, bottom, k_axis);
  svg.text((left + right) / 2, bottom + 30, x_title, "middle");
  // The y title is rotated a quarter turn about its own anchor point.
  svg.text(14, (top + bottom) / 2, y_title, "middle", "transform=\"rotate(-90 14 " + coord((top + bottom) / 2) + ")\"");
}

// Clips the line y = a·x + b to the frame. It narrows the frame's x range to where the line
// crosses y_min and y_max, swapping the two for a negative slope. A flat line is kept whole when b
// lies within the y range. The result is none when nothing of length remains. With a=2, b=0 and a
// 0..10 frame, the result is (0,0)-(5,10).
std::optional<std::array<double, 4>> clip_line(const Frame& f, double a, double b) {
  double x1 = f.x_min, x2 = f.x_max;
  if (a != 0.0) {
    double xa = (f.y_min - b) / a, xb = (f.y_max - b) / a;
    if (xa > xb) std::swap(xa, xb);
    x1 = std::max(x1, xa);
    x2 = std::min(x2, xb);
  } else if (b < f.y_min || b > f.y_max) {
    return std::nullopt;
  }
  if (x1 >= x2) return std::nullopt;
  return std::array<double, 4>{x1, a * x1 + b, x2, a * x2 + b};
}

// Writes the caption and the header row and leaves the body open until finish().
Table::Table(std::string_view caption, std::initializer_list<std::string_view> headings) {
  m_text = "<table><caption>" + escape(caption) + "</caption><thead><tr>";
  for (std::string_view h : headings) m_text += "<th scope=\"col\">" + escape(h) + "</th>";
  m_text += "</tr></thead><tbody>";
}

Table::Table(std::string_view caption, const std::vector<std::string>& headings) {
  m_text = "<table><caption>" + escape(caption) + "</caption><thead><tr>";
  for (const std::string& h : headings) m_text += "<th scope=\"col\">" + escape(h) + "</th>";
  m_text += "</tr></thead><tbody>";
}

// Closes the previous row, if any, before opening the next.
Table& Table::row() {
  if (m_open) m_text += "</tr>";
  m_text += "<tr>";
  m_open = true;
  return *this;
}

Table& Table::label(std::string_view text) {
  m_text += "<th scope=\"row\">" + escape(text) + "</th>";
  return *this;
}

Table& Table::text(std::string_view text) {
  m_text += "<td>" + escape(text) + "</td>";
  return *this;
}

Table& Table::number(std::string_view text) {
  m_text += "<td class=\"n\">" + escape(text) + "</td>";
  return *this;
}

// The HTML is inserted unescaped; the class attribute is written only when one is given.
Table& Table::markup(std::string_view html, std::string_view css_class) {
  m_text += css_class.empty() ? "<td>" : "<td class=\"" + std::string(css_class) + "\">";
  m_text += std::string(html) + "</td>";
  return *this;
}

// Closes the last row only if a row was opened, so a table with no rows is still well formed.
std::string Table::finish() { return m_text + (m_open ? "</tr>" : "") + "</tbody></table>"; }

std::string bar_chart(std::string_view title, const std::vector<Bar>& bars, std::string_view color,
                      std::optional<std::pair<double, double>> band, std::optional<double> reference) {
  const int row_height = 22;
  // 22 units a bar plus 60 for the title and axis, with room for one row when there are no bars.
  const int height = 60 + row_height * static_cast<int>(std::max<std::size_t>(bars.size(), 1));
  for (const Bar& bar : bars)
    if (!chartable(bar.value)) return out_of_range_chart(title);
  if ((band && (!chartable(band->first) || !chartable(band->second))) || (reference && !chartable(*reference)))
    return out_of_range_chart(title);
  bool marks = false;
  for (const Bar& bar : bars) marks = marks || !bar.mark.empty();
  // A wider chart leaves room for the marks written to the right of the plot.
  const int width = marks ? 560 : 460;
  Svg svg(width, height, title);
  double top = 0.0;
  // The axis must reach the largest bar, the band's upper end and the reference.
  for (const Bar& bar : bars) top = std::max(top, bar.value);
  if (band) top = std::max(top, band->second);
  if (reference) top = std::max(top, *reference);
  Frame f{150, 24, 440, static_cast<double>(height - 36), 0.0, nice_top(top), 0.0, 1.0};
  svg.text(f.left, 15, title, "start", "font-weight=\"bold\"");
  // The band is drawn first, so the grid and the bars lie over it.
  if (band)
    svg.rect(f.x(band->first), f.top, f.x(band->second) - f.x(band->first), f.bottom - f.top, "#d8ecd8",
             "stroke=\"#7fbf7f\" stroke-dasharray=\"2 2\"");
  const double xs = nice_step(f.x_max);
  for (double v : axis_ticks(0, f.x_max, xs)) {
    svg.line(f.x(v), f.top, f.x(v), f.bottom, k_grid);
    // An axis top of at most 5 gets two decimals, so fractional ticks such as 0.5 do not all round
    // to whole numbers.
    svg.text(f.x(v), f.bottom + 14, num(v, f.x_max <= 5 ? 2 : 0), "middle");
  }
  double y = f.top + 4;
  for (const Bar& bar : bars) {
    svg.text(f.left - 6, y + 13, bar.label, "end");
    // A negative value draws a bar of zero length; a bar's own colour overrides the chart's.
    svg.rect(f.x(0), y, f.x(std::max(bar.value, 0.0)) - f.x(0), row_height - 6, bar.color.empty() ? color : bar.color);
    if (!bar.mark.empty()) svg.text(f.right + 6, y + 13, bar.mark, "start");
    y += row_height;
  }
  // The reference is drawn after the bars so that it shows above them.
  if (reference) svg.line(f.x(*reference), f.top, f.x(*reference), f.bottom, "stroke=\"#333\" stroke-dasharray=\"4 3\"");
  svg.line(f.left, f.top, f.left, f.bottom, k_axis);
  svg.line(f.left, f.bottom, f.right, f.bottom, k_axis);
  return svg.finish();
}

std::string section(std::string_view heading, const std::string& chart, const std::string& table,
                    std::string_view note) {
  // The chart and the table are inserted unescaped, side by side in a wrapping flex row; a note is
  // added only when it is not empty.
  std::string text = "<section><h2>" + escape(heading) + "</h2><div class=\"pair\">" + chart + table + "</div>";
  if (!note.empty()) text += "<p class=\"note\">" + escape(note) + "</p>";
  return text + "</section>";
}

}  // namespace norax
