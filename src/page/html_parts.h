// The pieces NORAX.HTML is built from: escaped text, numbers for reading, SVG
// charts and accessible tables. Every piece returns or collects text; the page
// writers put the pieces together in sections.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norax {

// The page's style sheet: screen and print.
extern const std::string_view k_page_style;

// The script that sorts the tables of a <div class="sortable"> by the column
// whose heading is clicked (numbers by value, a cell that is none last), the
// rows of all its tables as one list; without it the tables stay in file order.
extern const std::string_view k_sort_script;
extern const std::string_view k_sort_style;

// Text with &, <, > and " as entities.
std::string escape(std::string_view text);
// A number for reading: `decimals` places, thousands separated by commas; "-"
// when it is not finite or undefined.
std::string num(double value, int decimals);
std::string num(const std::optional<double>& value, int decimals);
// A count of things: a whole number with thousands separators.
std::string whole(long long value);
// A count that may hold a half (roads, a two-way road counting one half in
// each direction): without decimals when it is whole, else to `decimals`.
std::string count_num(double value, int decimals);
// Coordinates in SVG: two decimals are plenty. A coordinate far off the
// picture is held at a billion pixels, and one that is not a number at 0.
std::string coord(double value);
// Figures a chart can place: finite and within 10^15 of 0. A chart with any
// other figure says so instead of drawing it, so no chart's work depends on a
// figure's size.
bool chartable(double value);
std::string out_of_range_chart(std::string_view title);
// A round step for about five ticks up to `top`, and the first tick at or
// above `top`.
double nice_step(double top);
double nice_top(double top);
// The ticks of an axis from `first` up to `last` (within a billionth of a
// step), `step` apart. Their number comes from the span and the step, not from
// stepping until `last` is passed, so it never depends on the size of the
// values; a span or step a chart cannot show (not chartable) has none.
std::vector<double> axis_ticks(double first, double last, double step);

class Svg {
 public:
  Svg(int width, int height, std::string_view label);
  void line(double x1, double y1, double x2, double y2, std::string_view style);
  void rect(double x, double y, double w, double h, std::string_view fill, std::string_view extra = "");
  void circle(double x, double y, double r, std::string_view fill);
  void polyline(const std::vector<std::pair<double, double>>& points, std::string_view style);
  void text(double x, double y, std::string_view content, std::string_view anchor = "start",
            std::string_view extra = "");
  // Markup drawn as it is given.
  void raw(std::string_view markup) { m_text += markup; }
  std::string finish() { return m_text + "</svg>"; }

 private:
  std::string m_text;
};

inline constexpr std::string_view k_axis = "stroke=\"#666\" stroke-width=\"1\"";
inline constexpr std::string_view k_grid = "stroke=\"#e2e2e2\" stroke-width=\"1\"";

// A plot area inside an SVG with linear axes.
struct Frame {
  double left, top, right, bottom;  // pixels
  double x_min, x_max, y_min, y_max;
  double x(double v) const { return left + (v - x_min) / (x_max - x_min) * (right - left); }
  double y(double v) const { return bottom - (v - y_min) / (y_max - y_min) * (bottom - top); }

  void axes(Svg& svg, int x_decimals, int y_decimals, std::string_view x_title, std::string_view y_title) const;
};

// The part of the line y = a x + b inside the frame, if any.
std::optional<std::array<double, 4>> clip_line(const Frame& f, double a, double b);

// A table with a caption, its column headings in a head (scope="col"), and
// rows whose first cell may head the row (scope="row").
class Table {
 public:
  Table(std::string_view caption, std::initializer_list<std::string_view> headings);
  Table(std::string_view caption, const std::vector<std::string>& headings);
  Table& row();
  // A cell that heads its row.
  Table& label(std::string_view text);
  Table& text(std::string_view text);
  Table& number(std::string_view text);
  // A cell of markup, written as it is given.
  Table& markup(std::string_view html, std::string_view css_class = "");
  std::string finish();

 private:
  std::string m_text;
  bool m_open = false;
};

// One named value of a horizontal bar chart, with a word or mark that tells
// its verdict without colour ("meets", "×").
struct Bar {
  std::string label;
  double value = 0.0;
  std::string mark;
  std::string color;  // empty: the chart's colour
};

std::string bar_chart(std::string_view title, const std::vector<Bar>& bars, std::string_view color,
                      std::optional<std::pair<double, double>> band = std::nullopt,
                      std::optional<double> reference = std::nullopt);

// A section: its heading, then a chart and a table side by side, then a note.
std::string section(std::string_view heading, const std::string& chart, const std::string& table,
                    std::string_view note = "");

}  // namespace norax
