// The page's numbers at the edges: axis ticks in closed form, charts that say
// when a figure is beyond what they can show, and the one map projection.
#include "page/html_parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "page/map_projection.h"

namespace norax {
namespace {

TEST(HtmlParts, AxisTicksComeFromTheSpanNotFromStepping) {
  struct Case {
    double first, last, step;
    std::vector<double> ticks;
  };
  const Case cases[] = {
      {0.0, 10.0, 2.0, {0, 2, 4, 6, 8, 10}},
      {-20.0, 20.0, 10.0, {-20, -10, 0, 10, 20}},
      {0.0, 1.0, 0.25, {0, 0.25, 0.5, 0.75, 1.0}},
      {0.0, 0.0, 1.0, {0}},
      {5.0, 4.0, 1.0, {}},
      // Past 2^53 a step of 1 no longer advances a double: no ticks, no hang.
      {0.0, 1e16, 1.0, {}},
      {0.0, HUGE_VAL, 1.0, {}},
      {0.0, 10.0, 0.0, {}},
      {0.0, 10.0, std::nan(""), {}},
      // A step far too small for the span.
      {0.0, 1e15, 1.0, {}},
  };
  for (const Case& c : cases) {
    const std::vector<double> ticks = axis_ticks(c.first, c.last, c.step);
    ASSERT_EQ(c.ticks.size(), ticks.size()) << c.first << " " << c.last << " " << c.step;
    for (std::size_t t = 0; t < ticks.size(); ++t) EXPECT_NEAR(c.ticks[t], ticks[t], 1e-12) << t;
  }
  // The largest top a chart shows still gets its round ticks.
  const double top = nice_top(9.9e14);
  EXPECT_EQ(1e15, top);
  EXPECT_EQ(6u, axis_ticks(0.0, top, nice_step(top)).size());
}

TEST(HtmlParts, ABarChartWithAFigureBeyondItsRangeSaysSo) {
  const std::vector<Bar> bars = {{"all", 1.02, "", ""}};
  const std::string note = out_of_range_chart("Volume/count");
  // A band or reference from NXTARGET.SYN (VCB 0 0.5 1E16) as well as a bar.
  EXPECT_EQ(note, bar_chart("Volume/count", bars, "#000", std::pair{0.5, 1e16}));
  EXPECT_EQ(note, bar_chart("Volume/count", bars, "#000", std::nullopt, HUGE_VAL));
  EXPECT_EQ(note, bar_chart("Volume/count", {{"all", 2e15, "", ""}}, "#000"));
  EXPECT_NE(note, bar_chart("Volume/count", bars, "#000", std::pair{0.9, 1.1}, 1.0));
}

NodeCoordinates nodes_of(const std::string& rows) { return NodeCoordinates::parse("node,x,y\n" + rows, "NXNODES.CSV"); }

TEST(MapProjection, LongitudeIsShortenedByTheCosineOfTheMiddleLatitude) {
  // Two degrees by two around 60 degrees north: half as wide as high.
  const MapProjection lon_lat(nodes_of("1,10,59\n2,12,61\n"), 500.0, 400.0);
  EXPECT_NEAR(std::cos(60.0 * std::numbers::pi / 180.0), lon_lat.width() / lon_lat.height(), 1e-12);
  EXPECT_DOUBLE_EQ(400.0, lon_lat.height());
  EXPECT_DOUBLE_EQ(0.0, lon_lat.x(10.0));
  EXPECT_DOUBLE_EQ(0.0, lon_lat.y(61.0)) << "north up";
  EXPECT_DOUBLE_EQ(400.0, lon_lat.y(59.0));
  // Metres of a projected system are drawn as they are.
  const MapProjection metres(nodes_of("1,500000,0\n2,502000,2000\n"), 500.0, 400.0);
  EXPECT_DOUBLE_EQ(1.0, metres.width() / metres.height());
  // A network in one place, or on one line, still has a finite scale.
  for (const char* rows : {"1,5,5\n", "1,5,5\n2,5,5\n", "1,0,0\n2,0,1e-320\n", "1,0,0\n2,3,0\n"}) {
    const MapProjection p(nodes_of(rows), 500.0, 400.0);
    EXPECT_TRUE(std::isfinite(p.x(5.0)) && std::isfinite(p.y(5.0)) && p.width() <= 500.0 + 1e-9 && p.height() <= 400.0 + 1e-9)
        << rows;
  }
}

}  // namespace
}  // namespace norax
