/*
 * Tests Report, the writer of NORAX.OUT, and page_header_lines. create empties the file and locks
 * the folder; close keeps that lock, and only the Report's destruction frees it. count_lines adds
 * an increment to the line count and starts a page, with a five-line header, when the sum passes
 * 50. force_new_page starts a page at once and sets the count to line_increment. The fixture
 * creates its report in a scratch folder, and written_lines closes it and splits the file at CR
 * LF.
 */
#include "base/report.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/scratch_run.h"

namespace norax {
namespace {

class ReportTest : public ::testing::Test {
 protected:
  ReportTest() { m_report.create(m_dir.path()); }

  std::vector<std::string> written_lines() {
    // Closes before reading; the lock still lasts until the fixture's Report is destroyed.
    m_report.close();
    return testing::crlf_lines(m_dir.read("NORAX.OUT"));
  }

  testing::ScratchDir m_dir;
  Report m_report;
};

TEST(ReportFile, CreateReplacesAnOldReport) {
  testing::ScratchDir dir;
  dir.write("NORAX.OUT", "old report\r\n");
  Report report;
  report.create(dir.path());
  report.close();
  EXPECT_EQ("", dir.read("NORAX.OUT"));
}

// The report stays locked after it is closed, until the Report goes: a second
// run in the folder meanwhile stops at once and leaves the report as it is.
TEST(ReportFile, SecondRunInTheFolderStopsWhileTheFirstHoldsTheLock) {
  testing::ScratchDir dir;
  auto first = std::make_unique<Report>();
  first->create(dir.path());
  first->line("first run");
  // close alone does not free the lock, so the second Report fails in lock and the first run's
  // line stays.
  first->close();
  Report second;
  EXPECT_EQ("NORAX.OUT: another run is in progress in this folder",
            testing::file_error_of([&] { second.lock(dir.path()); }));
  EXPECT_EQ("first run\r\n", dir.read("NORAX.OUT"));
  // Destroying the first Report frees the folder, so the second can create and empty the report.
  first.reset();
  second.create(dir.path());
  second.close();
  EXPECT_EQ("", dir.read("NORAX.OUT"));
}

TEST_F(ReportTest, FirstCallWithoutForceWritesNothing) {
  // From a count of 0, 0 + 1 fits, so no page starts and nothing is written; page_number 0 means
  // no header yet.
  EXPECT_FALSE(m_report.count_lines(1));
  EXPECT_EQ(0, m_report.state().page_number);
  EXPECT_EQ(1, m_report.state().line_count);
  EXPECT_TRUE(written_lines().empty());
}

TEST_F(ReportTest, FiftyCountedLinesFitUnderAHeader) {
  m_report.force_new_page();
  EXPECT_EQ(1, m_report.state().page_number);
  EXPECT_EQ(1, m_report.state().line_count);
  EXPECT_TRUE(m_report.state().new_page_started);
  EXPECT_FALSE(m_report.state().force_new_page);
  // Forcing left a count of 1; 49 more lines bring it to 50, the last that fits.
  for (int call = 1; call <= 49; ++call) {
    EXPECT_FALSE(m_report.count_lines(1)) << "call " << call;
    EXPECT_FALSE(m_report.state().new_page_started) << "call " << call;
  }
  EXPECT_EQ(50, m_report.state().line_count);
  // 50 + 1 passes 50, so page 2 starts and the count restarts at the increment, 1.
  EXPECT_TRUE(m_report.count_lines(1));
  EXPECT_EQ(2, m_report.state().page_number);
  EXPECT_EQ(1, m_report.state().line_count);
  // Counted lines write nothing themselves; only the two headers reach the file.
  EXPECT_EQ(10u, written_lines().size());  // two headers of five lines
}

TEST_F(ReportTest, IncrementThatNoLongerFitsStartsAPage) {
  struct Case { int count, increment; bool new_page; int count_after; };
  // Each case is the count, the increment, whether a page starts and the count after. 40 + 10 = 50
  // still fits, but 41 + 10 and 45 + 10 do not, and 0 + 60 starts page 1 although no page was
  // open.
  const Case k_cases[] = {{45, 10, true, 10}, {40, 10, false, 50}, {41, 10, true, 10}, {0, 60, true, 60}};
  for (const Case& c : k_cases) {
    // Each case has its own Report and folder, apart from the fixture's report, which holds the
    // lock on m_dir.
    Report report;
    testing::ScratchDir dir;
    report.create(dir.path());
    report.state().line_count = c.count;
    EXPECT_EQ(c.new_page, report.count_lines(c.increment)) << c.count << " + " << c.increment;
    EXPECT_EQ(c.count_after, report.state().line_count) << c.count << " + " << c.increment;
    EXPECT_EQ(c.new_page ? 1 : 0, report.state().page_number) << c.count << " + " << c.increment;
  }
}

TEST_F(ReportTest, TwoForcedCallsStartTwoPages) {
  m_report.state().line_increment = 3;
  m_report.force_new_page();
  m_report.force_new_page();
  EXPECT_EQ(2, m_report.state().page_number);
  EXPECT_EQ(3, m_report.state().line_count);
  std::vector<std::string> lines = written_lines();
  ASSERT_EQ(10u, lines.size());
  EXPECT_EQ(" \f", lines[5]);
  EXPECT_EQ("PAGE NO.     2", lines[6].substr(118));
}

// Columns first..last (from 1) of a line.
std::string columns(const std::string& line, int first, int last) {
  // Columns count from 1 and are inclusive: 19 to 26 is substr(18, 8).
  return line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

struct Span { int line, first, last; std::string expected; };

void expect_header(const std::vector<std::string>& lines, const std::vector<Span>& spans) {
  // A header is five lines: a blank with a form feed, three lines of 132 columns, and a blank
  // line.
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ(" \f", lines[0]);
  for (int line = 2; line <= 4; ++line) EXPECT_EQ(132u, lines[static_cast<std::size_t>(line - 1)].size()) << line;
  EXPECT_EQ(" ", lines[4]);
  for (const Span& s : spans)
    EXPECT_EQ(s.expected, columns(lines[static_cast<std::size_t>(s.line - 1)], s.first, s.last))
        << "line " << s.line << " columns " << s.first << "-" << s.last;
}

// Heading text is padded to 80 columns in 27-106. The date's 8 characters get 7 columns, so its
// trailing blank is dropped.
std::vector<Span> common_spans() {
  return {
      {2, 19, 26, std::string(8, ' ')},  {2, 27, 106, "NETWORK TEXT" + std::string(68, ' ')},
      {2, 107, 118, std::string(12, ' ')}, {2, 119, 126, "PAGE NO."}, {2, 127, 132, "     1"},
      {3, 19, 26, std::string(8, ' ')},  {3, 27, 106, "RUN TITLE" + std::string(71, ' ')},
      {3, 107, 118, std::string(12, ' ')}, {3, 119, 125, "DATE   "}, {3, 126, 132, "05MAR07"},
      {4, 19, 26, std::string(8, ' ')},  {4, 27, 106, "RUN SUBTITLE" + std::string(68, ' ')},
      {4, 107, 118, std::string(12, ' ')}, {4, 119, 124, "TIME  "}, {4, 125, 132, "09:04:05"},
  };
}

TEST_F(ReportTest, HeaderLinesFirstStyle) {
  PageHeading& heading = m_report.heading();
  heading.network_text = "NETWORK TEXT";
  heading.title = "RUN TITLE";
  heading.subtitle = "RUN SUBTITLE";
  heading.date = "05MAR07 ";
  heading.time = "09:04:05";
  heading.style_flag = 1;
  m_report.force_new_page();
  std::vector<Span> spans = common_spans();
  spans.push_back({2, 1, 18, "   MERA AUTHORITY "});
  spans.push_back({3, 1, 18, "       VELMAR     "});
  spans.push_back({4, 1, 18, "      VER 5.50    "});
  expect_header(written_lines(), spans);
}

TEST_F(ReportTest, HeaderLinesSecondStyle) {
  PageHeading& heading = m_report.heading();
  heading.network_text = "NETWORK TEXT";
  heading.title = "RUN TITLE";
  heading.subtitle = "RUN SUBTITLE";
  heading.date = "05MAR07 ";
  heading.time = "09:04:05";
  heading.style_flag = 0;
  m_report.force_new_page();
  std::vector<Span> spans = common_spans();
  spans.push_back({2, 1, 18, "  ZEB - CIVIC/SYS "});
  spans.push_back({3, 1, 18, "  KAVLORAN SYSTEM "});
  spans.push_back({4, 1, 18, "    VERSION 9.2   "});
  expect_header(written_lines(), spans);
}

// The style flag is odd or even by its low bit, negative values included.
TEST(PageHeaderLinesTest, StyleFlagParity) {
  struct Case { std::int16_t flag; const char* first_style_text; };
  // In C++ -1 % 2 is -1, so these cases tie the choice to the low bit: -1 and -32767 count as odd,
  // -32768 as even.
  const Case k_cases[] = {{1, "   MERA AUTHORITY "}, {3, "   MERA AUTHORITY "}, {-1, "   MERA AUTHORITY "},
                          {-32767, "   MERA AUTHORITY "}, {0, "  ZEB - CIVIC/SYS "}, {2, "  ZEB - CIVIC/SYS "},
                          {-2, "  ZEB - CIVIC/SYS "}, {-32768, "  ZEB - CIVIC/SYS "}};
  for (const Case& c : k_cases) {
    PageHeading heading;
    heading.style_flag = c.flag;
    // The returned text starts with the first 132-column line, so its first 18 characters are
    // columns 1 to 18.
    EXPECT_EQ(c.first_style_text, page_header_lines(heading, 1, 2).substr(0, 18)) << c.flag;
  }
}

TEST(PageHeaderLinesTest, PageNumberWidthSix) {
  PageHeading heading;
  EXPECT_EQ("PAGE NO.999999", page_header_lines(heading, 999999, 2).substr(118));
  // The page number is right-aligned in six columns after "PAGE NO."; 999999 fills all six.
  EXPECT_EQ("PAGE NO.    42", page_header_lines(heading, 42, 2).substr(118));
}

}  // namespace
}  // namespace norax
