/*
 * Tests write_lane_table, which prints a table of facility type by area type by lane from a float
 * block. Grid lays out F×A×10 cells with the facility type varying fastest. Tests set only single
 * type cells and call form_totals through block() to fill the last facility type, the last area
 * type and the all-lanes slot. Each test renders a report through report_lines and splits it into
 * pages with pages_of. It then compares the sections with lines built by the same helpers:
 * title_block, area headings, ft_line, subtotal_line and totals_line.
 */
#include "report/lane_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "eval/stats.h"
#include "input/labels.h"
#include "report/report_driver.h"
#include "base/report.h"
#include "eval/totals.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::crlf_lines;
using testing::ScratchDir;

// Eight single lanes, the "9+" lane and an all-lanes slot: the ten columns of title_block.
constexpr int k_lanes = 10;

using testing::report_lines;

// The lines below each five-line page header.
std::vector<std::vector<std::string>> pages_of(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> pages;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    // The line " \f" opens a five-line page header; moving n on by 4, plus the loop's own step,
    // skips all of it.
    if (lines[n] == " \f") {
      pages.emplace_back();
      n += 4;
      continue;
    }
    // Any line before the first page header counts as a failure.
    if (pages.empty()) ADD_FAILURE() << "line before the first page: " << lines[n];
    else pages.back().push_back(lines[n]);
  }
  return pages;
}

// Texts placed at 1-based columns on an otherwise blank line.
std::string at_columns(const std::vector<std::pair<int, std::string>>& pieces) {
  std::string line;
  for (const auto& [column, text] : pieces) {
    // Pads with blanks up to the piece's column, then writes the piece there. Pieces are given in
    // column order; for example "1" lands at column 27 after "TOTAL LANES:" fills columns 2-13.
    if (line.size() < static_cast<std::size_t>(column - 1)) line.resize(column - 1, ' ');
    line.replace(column - 1, text.size(), text);
  }
  return line;
}

std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Facility labels fill 16 characters, so an ft_line puts its first value field at column 18.
std::string ft_label(int i) { return padded("FACILITY " + std::to_string(i), 16); }
std::string at_label(int j) { return padded("AREA " + std::to_string(j), 40); }

// Codes 1 to 99 all get labels, so every F up to 100 used below finds one.
TypeMaps labelled_types() {
  TypeMaps types;
  for (int n = 1; n <= 99; ++n) {
    types.ft_labels[n] = ft_label(n);
    types.at_labels[n] = at_label(n);
  }
  return types;
}

const std::string k_title = padded("TOTAL NUMBER OF LINKS", 49);

std::vector<std::string> title_block() {
  // k_title is 49 characters, but the expected title line holds 48 of them after a 36-character
  // prefix.
  std::string title_line = " NORAX -- YEAR/ALT (95A) -- REPORT: " + padded("TOTAL NUMBER OF LINKS", 48);
  std::string lanes = at_columns({{2, "TOTAL LANES:"}, {27, "1"}, {37, "2"}, {47, "3"}, {57, "4"}, {67, "5"},
                                  {77, "6"}, {87, "7"}, {97, "8"}, {107, "9+"}, {112, "TOTALS"}});
  return {title_line, "", "", lanes};
}

std::string area_heading(int j) { return at_columns({{53, "AREA TYPE: " + at_label(j)}}); }
std::string total_area_heading() { return at_columns({{51, "TOTAL AREA TYPES"}}); }

// One slot block with its totals formed.
struct Grid {
  Grid(int f, int a) : F(f), A(a), values(static_cast<std::size_t>(f * a * k_lanes), 0.0f) {}
  // The facility type varies fastest: with F = 3 and A = 3, at(2, 2, 2) is index 1 + 3 × (1 + 3 ×
  // 1) = 13.
  float& at(int i, int j, int k) { return values[static_cast<std::size_t>((i - 1) + F * ((j - 1) + A * (k - 1)))]; }
  const float* block() {
    form_totals(values.data(), F, A, k_lanes);
    return values.data();
  }
  int F, A;
  std::vector<float> values;
};

std::string whole_values(const std::vector<long>& values) {
  std::string out;
  char buf[32];
  for (long v : values) {
    // Each value takes a 10-character field, so ten lanes make 100 characters.
    std::snprintf(buf, sizeof buf, "%10ld", v);
    out += buf;
  }
  return out;
}

std::string decimal_values(const std::vector<double>& values) {
  std::string out;
  char buf[32];
  for (double v : values) {
    std::snprintf(buf, sizeof buf, "%10.2f", v);
    out += buf;
  }
  return out;
}

// A value v in lane 1 and 2v in lane 3 (all lanes 3v).
std::vector<long> lane_values(long v) { return {v, 0, 2 * v, 0, 0, 0, 0, 0, 0, 3 * v}; }

std::string ft_line(int i, const std::string& values) { return " " + ft_label(i) + values; }
std::string totals_line(const std::string& values) { return " Totals          " + values; }

// A subtotal line: the label from column 2, lane 1 in 10 columns, lanes 2 to
// 10 in 9, each followed by "*".
std::string subtotal_line(const std::string& name, const std::vector<std::string>& fields) {
  // " Total " plus a 10-character name makes 17 characters, cut to 16: " Total Freeway   " becomes
  // " Total Freeway  ". The fields are 11 + 9 × 10 = 101 characters with their stars, giving the
  // 118 checked below.
  std::string line = " " + (" Total " + name).substr(0, 16);
  for (const std::string& field : fields) line += field + "*";
  return line;
}

std::vector<std::string> whole_subtotal_fields(const std::vector<long>& values) {
  std::vector<std::string> fields;
  char buf[32];
  for (std::size_t k = 0; k < values.size(); ++k) {
    // Lane 1 is 10 wide and the others 9; this helper only builds subtotals whose values fit those
    // widths.
    std::snprintf(buf, sizeof buf, k == 0 ? "%10ld" : "%9ld", values[k]);
    fields.push_back(buf);
  }
  return fields;
}

// Facility lines with all-zero values are left out, so area type 2 shows no facility type 1 line.
// The small F keeps all three sections on one page.
TEST(LaneTableTest, SmallGridRunsItsSectionsOnOnePageWithoutSubtotals) {
  // F = 3: facility types 1 and 2 and the total; A = 3.
  Grid grid(3, 3);
  grid.at(1, 1, 1) = 7.0f;
  grid.at(2, 1, 9) = 5.0f;
  grid.at(2, 2, 2) = 1.0f;  // area type 2 has only facility type 2
  grid.at(1, 2, 4) = -0.6f;  // rounds to 0 (-0.1 truncated): left out
  const TypeMaps types = labelled_types();

  auto lines = report_lines([&](Report& r) {
    write_lane_table(r, "95A", types, k_title, grid.block(), 3, 3, true, 0, true);
  });

  std::vector<std::string> expected = title_block();
  auto add = [&](std::vector<std::string> more) { expected.insert(expected.end(), more.begin(), more.end()); };
  add({"", area_heading(1), ft_line(1, whole_values({7, 0, 0, 0, 0, 0, 0, 0, 0, 7})),
       ft_line(2, whole_values({0, 0, 0, 0, 0, 0, 0, 0, 5, 5})),
       totals_line(whole_values({7, 0, 0, 0, 0, 0, 0, 0, 5, 12}))});
  add({"", area_heading(2), ft_line(2, whole_values({0, 1, 0, 0, 0, 0, 0, 0, 0, 1})),
       totals_line(whole_values({0, 1, 0, 0, 0, 0, 0, 0, 0, 0}))});
  add({"", total_area_heading(), ft_line(1, whole_values({7, 0, 0, 0, 0, 0, 0, 0, 0, 6})),
       ft_line(2, whole_values({0, 1, 0, 0, 0, 0, 0, 0, 5, 6})),
       totals_line(whole_values({7, 1, 0, 0, 0, 0, 0, 0, 5, 12}))});
  const auto pages = pages_of(lines);
  ASSERT_EQ(1u, pages.size());
  EXPECT_EQ(expected, pages[0]);
  // 84 characters: the 36-character prefix with "95A", plus the 48-character title.
  EXPECT_EQ(84u, pages[0][0].size());
}

// With F = 13 and A = 3, each of the two area types and the total section fills its own page, and
// area type 2 shows only a zero totals line.
TEST(LaneTableTest, WideGridStartsEveryAreaTypeSectionOnANewPage) {
  Grid grid(13, 3);
  grid.at(11, 1, 1) = 4.0f;
  const TypeMaps types = labelled_types();
  const auto pages = pages_of(report_lines([&](Report& r) {
    write_lane_table(r, "95A", types, k_title, grid.block(), 13, 3, true, 0, true);
  }));
  ASSERT_EQ(3u, pages.size());
  const std::string zero_totals = totals_line(whole_values({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  const std::string four_totals = totals_line(whole_values({4, 0, 0, 0, 0, 0, 0, 0, 0, 4}));
  const std::string line_11 = ft_line(11, whole_values({4, 0, 0, 0, 0, 0, 0, 0, 0, 4}));
  const std::vector<std::vector<std::string>> sections = {
      {"", area_heading(1), line_11, four_totals},
      {"", area_heading(2), zero_totals},
      {"", total_area_heading(), line_11, four_totals},
  };
  for (std::size_t n = 0; n < pages.size(); ++n) {
    std::vector<std::string> expected = title_block();
    expected.insert(expected.end(), sections[n].begin(), sections[n].end());
    EXPECT_EQ(expected, pages[n]) << "page " << n + 1;
  }
}

TEST(LaneTableTest, GroupsWithTwoOrMoreNonZeroLinesGetASubtotal) {
  struct Case {
    const char* what;
    int F;
    std::vector<int> cells;  // non-zero facility-type cells, value = cell number
    bool group_subtotals;
    // Section lines between the heading and the totals line: a cell number,
    // or -g for the subtotal of group g.
    std::vector<int> lines;
  };
  // Group g covers facility types 10g to 10g+9, and group 0 covers 1 to 9. A group's subtotal
  // follows its last printed line only when it has two or more non-zero lines; it comes before the
  // totals line when the group runs to F-1.
  const Case cases[] = {
      {"single lines get none", 23, {1, 11, 12, 21}, true, {1, 11, 12, -1, 21}},
      {"group 0 and a group closed by the total", 23, {1, 2, 21, 22}, true, {1, 2, -100, 21, 22, -2}},
      {"subtotals switched off", 23, {1, 2, 11, 12}, false, {1, 2, 11, 12}},
      {"F a multiple of 10 closes its group once", 20, {11, 19}, true, {11, 19, -1}},
      {"F = 100: group 9 covers 90-99", 100, {85, 88, 90, 99}, true, {85, 88, -8, 90, 99, -9}},
      {"F = 98: group 9 covers 90-97", 98, {90, 95, 97}, true, {90, 95, 97, -9}},
  };
  const char* const names[] = {"FT 1-9    ", "Freeway   ", "Div Art   ", "Undiv Art ", "Collector ",
                               "Centroid  ", "Oneway    ", "Ramps     ", "HOV Fac   ", "Toll Fac  "};
  const TypeMaps types = labelled_types();
  for (const Case& c : cases) {
    Grid grid(c.F, 2);
    long total = 0;
    std::map<int, long> group_sums;
    for (int cell : c.cells) {
      // Each cell holds its number in lane 1 and twice that in lane 3, so a line is
      // lane_values(cell) and a subtotal is lane_values of the group's sum.
      grid.at(cell, 1, 1) = static_cast<float>(cell);
      grid.at(cell, 1, 3) = static_cast<float>(2 * cell);
      total += cell;
      group_sums[cell / 10] += cell;
    }
    std::vector<std::string> expected = {"", area_heading(1)};
    for (int entry : c.lines) {
      if (entry > 0) {
        expected.push_back(ft_line(entry, whole_values(lane_values(entry))));
      } else {
        // -100 stands for group 0, since -0 cannot be told apart from 0.
        const int group = entry == -100 ? 0 : -entry;
        expected.push_back(subtotal_line(names[group], whole_subtotal_fields(lane_values(group_sums[group]))));
      }
    }
    expected.push_back(totals_line(whole_values(lane_values(total))));

    const auto pages = pages_of(report_lines([&](Report& r) {
      write_lane_table(r, "95A", types, k_title, grid.block(), c.F, 2, true, 0, c.group_subtotals);
    }));
    // A = 2 with F of 20 or more gives one page for area type 1 and one for the total section.
    ASSERT_EQ(2u, pages.size()) << c.what;
    // The first four lines are the title block.
    std::vector<std::string> section(pages[0].begin() + 4, pages[0].end());
    EXPECT_EQ(expected, section) << c.what;
  }
}

TEST(LaneTableTest, SubtotalLineColumnsAndOverflow) {
  // Two lines of 600,000,000 in lanes 1 and 2: the lane 1 sum fills its ten
  // columns, the lane 2 sum overflows the nine of its subtotal field.
  Grid grid(13, 2);
  for (int cell : {11, 12}) {
    grid.at(cell, 1, 1) = 600000000.0f;
    grid.at(cell, 1, 2) = 600000000.0f;
  }
  const TypeMaps types = labelled_types();
  const auto pages = pages_of(report_lines([&](Report& r) {
    write_lane_table(r, "95A", types, k_title, grid.block(), 13, 2, true, 0, true);
  }));
  ASSERT_EQ(2u, pages.size());
  // Lane 1 sums to 1,200,000,000, which fits 10 characters; lane 2's sum does not fit its 9, so it
  // prints 9 stars before its own star.
  std::string expected = "  Total Freeway  1200000000*" + std::string(10, '*');
  for (int k = 3; k <= 9; ++k) expected += "        0*";
  expected += std::string(10, '*');  // the all-lanes sum, 2.4e9, leaves the 32-bit range
  ASSERT_EQ(10u, pages[0].size());
  // Index 8 follows the 4 title lines, the empty line, the heading and the two facility lines.
  EXPECT_EQ(expected, pages[0][8]);
  EXPECT_EQ(118u, expected.size());
  EXPECT_EQ(std::string(" Total Freeway"), expected.substr(1, 14));
}

TEST(LaneTableTest, WholeSubtotalRoundsTheSumNotTheLines) {
  Grid grid(13, 2);
  // Each 0.6 prints as 1 on its own line, but their sum of 1.2 rounds to 1, so the subtotal shows
  // 1 rather than 2.
  grid.at(11, 1, 1) = 0.6f;
  grid.at(12, 1, 1) = 0.6f;
  const TypeMaps types = labelled_types();
  const auto pages = pages_of(report_lines([&](Report& r) {
    write_lane_table(r, "95A", types, k_title, grid.block(), 13, 2, true, 0, true);
  }));
  ASSERT_EQ(2u, pages.size());
  const std::vector<std::string> section(pages[0].begin() + 6, pages[0].end());
  const std::vector<std::string> expected = {
      ft_line(11, whole_values({1, 0, 0, 0, 0, 0, 0, 0, 0, 1})),
      ft_line(12, whole_values({1, 0, 0, 0, 0, 0, 0, 0, 0, 1})),
      subtotal_line("Freeway   ", whole_subtotal_fields({1, 0, 0, 0, 0, 0, 0, 0, 0, 1})),
      totals_line(whole_values({1, 0, 0, 0, 0, 0, 0, 0, 0, 1})),
  };
  EXPECT_EQ(expected, section);
}

TEST(LaneTableTest, SmallValueIsLeftOutOfAWholeTableButNotOfADecimalOne) {
  Grid grid(3, 2);
  // In a whole-number table 0.4 rounds to 0, so the line is left out; with 2 decimals it prints
  // 0.40 and is kept. The block is formed once and shared by both cases.
  grid.at(1, 1, 5) = 0.4f;
  const float* block = grid.block();
  const TypeMaps types = labelled_types();
  struct Case {
    bool whole_numbers;
    std::vector<std::string> section;
  };
  const Case cases[] = {
      {true, {"", area_heading(1), totals_line(whole_values({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))}},
      {false,
       {"", area_heading(1), ft_line(1, decimal_values({0, 0, 0, 0, 0.4, 0, 0, 0, 0, 0.4})),
        totals_line(decimal_values({0, 0, 0, 0, 0.4, 0, 0, 0, 0, 0.4}))}},
  };
  for (const Case& c : cases) {
    const auto pages = pages_of(report_lines([&](Report& r) {
      write_lane_table(r, "95A", types, k_title, block, 3, 2, c.whole_numbers, 2, true);
    }));
    ASSERT_EQ(1u, pages.size());
    const std::vector<std::string> section(pages[0].begin() + 4, pages[0].begin() + 4 + c.section.size());
    EXPECT_EQ(c.section, section) << (c.whole_numbers ? "whole" : "decimal");
  }
}

TEST(LaneTableTest, DecimalSubtotalCarriesTheDecimals) {
  Grid grid(13, 2);
  // Lane 9 of facility types 1 and 2 holds 1.25 and 2.5, so group 0's subtotal shows 3.750 there
  // and in the all-lanes field, with 3 decimals.
  grid.at(1, 1, 10 - 1) = 1.25f;
  grid.at(2, 1, 10 - 1) = 2.5f;
  const TypeMaps types = labelled_types();
  const auto pages = pages_of(report_lines([&](Report& r) {
    write_lane_table(r, "95A", types, k_title, grid.block(), 13, 2, false, 3, true);
  }));
  ASSERT_EQ(2u, pages.size());
  const std::string expected =
      "  Total FT 1-9        0.000*    0.000*    0.000*    0.000*    0.000*    0.000*    0.000*    0.000*    "
      "3.750*    3.750*";
  EXPECT_EQ(expected, pages[0][8]);
}

}  // namespace
}  // namespace norax
