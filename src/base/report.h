// The report file NORAX.OUT and its page-header state.
//
// Every page writer goes through Report: it owns the file, the CR LF line end,
// the page and line counters and the texts of the page header. Pages start in
// one of two ways: a forced new page (force_new_page) or a counted call
// (count_lines), which starts a page only when the lines about to be written no
// longer fit under the 50-line limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/text_output.h"

namespace norax {

inline constexpr const char* k_report_file_name = "NORAX.OUT";
inline constexpr char k_form_feed = '\f';

// The texts printed in the page header, as they stand when a page starts.
struct PageHeading {
  std::string network_text = std::string(80, ' ');  // line 2
  std::string title = std::string(80, ' ');         // line 3
  std::string subtitle = std::string(80, ' ');      // line 4
  std::string date = std::string(8, ' ');           // DDMMMYY and a blank
  std::string time = std::string(8, ' ');           // HH:MM:SS
  std::int16_t style_flag = 1;                      // odd: first style; even: second
};

struct PageState {
  std::int32_t page_number = 0;
  std::int32_t line_count = 0;
  std::int32_t line_increment = 1;
  bool force_new_page = false;
  bool new_page_started = false;
};

class Report {
 public:
  Report() = default;
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Opens NORAX.OUT in `dir` without changing it (creating it when missing)
  // and locks it for the run: one run at a time in a folder. The lock holds
  // until the process ends, past close(). A second run meanwhile ends here
  // with a file-layer error, having changed nothing.
  void lock(const std::filesystem::path& dir);
  // Empties the locked report and starts writing it.
  void start();
  // lock() and start().
  void create(const std::filesystem::path& dir);
  void close() { m_file.close(); }
  // Closes the report after the run has reported a failure: what was written
  // stays there, and a failure to write it is not reported a second time.
  void close_quietly() { m_file.close_quietly(); }

  void line(std::string_view text) { m_file.line(text); }

  // The page header routine: with the force-new-page flag clear, adds the
  // increment to the line count and returns when the count stays below 51;
  // otherwise starts a new page and writes the five header lines. Sets or clears
  // the new-page-started flag.
  void page_header();
  // Sets the force-new-page flag and calls the page header routine.
  void force_new_page();
  // Sets the line increment to `lines` and calls the page header routine; true
  // when it started a new page.
  bool count_lines(int lines);

  PageHeading& heading() { return m_heading; }
  PageState& state() { return m_state; }
  const PageState& state() const { return m_state; }

 private:
  TextOutput m_file;
  int m_lock_descriptor = -1;
  PageHeading m_heading;
  PageState m_state;
};

// The five header lines of page `page_number`, without line ends.
std::string page_header_lines(const PageHeading& heading, std::int32_t page_number, int line);

}  // namespace norax
