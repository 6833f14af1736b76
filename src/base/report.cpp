/*
 * Writes NORAX.OUT with page headers. lock opens the report and locks it. start empties it and
 * writes through a duplicate descriptor, so closing the stream leaves the lock held. page_header
 * keeps the counts in PageState and writes the five lines from page_header_lines when a page fills
 * or is forced. Callers change the header texts and counters through heading() and state().
 */
#include "base/report.h"

#include <unistd.h>

#include "base/fields.h"
#include "base/run_exit.h"
#include "base/run_files.h"

namespace norax {
namespace {

constexpr const char* k_first_style[3] = {"   MERA AUTHORITY ", "       VELMAR     ", "      VER 5.50    "};
constexpr const char* k_second_style[3] = {"  ZEB - CIVIC/SYS ", "  KAVLORAN SYSTEM ", "    VERSION 9.2   "};
constexpr int k_lines_per_page = 50;

}  // namespace

std::string page_header_lines(const PageHeading& heading, std::int32_t page_number, int line) {
  // The flag is tested on the low bit of its two's-complement value (-1 is odd).
  const char* const* style = (heading.style_flag & 1) != 0 ? k_first_style : k_second_style;
  const std::string gap(8, ' ');
  const std::string right_gap(12, ' ');
  switch (line) {
    case 1: return std::string(" ") + k_form_feed;
    case 2:
      return style[0] + gap + text_field(heading.network_text, 80) + right_gap + "PAGE NO." + int_field(page_number, 6);
    case 3:
      return style[1] + gap + text_field(heading.title, 80) + right_gap + "DATE   " + text_field(heading.date, 7);
    case 4:
      return style[2] + gap + text_field(heading.subtitle, 80) + right_gap + "TIME  " + text_field(heading.time, 8);
    default: return " ";
  }
}

Report::~Report() {
  // The stream goes first; closing the lock descriptor then releases the lock.
  m_file.close_quietly();
  if (m_lock_descriptor >= 0) ::close(m_lock_descriptor);
}

void Report::lock(const std::filesystem::path& dir) {
  m_file.close_quietly();
  if (m_lock_descriptor >= 0) ::close(m_lock_descriptor);
  // Reset before the call, so that if it throws, the destructor does not close a descriptor
  // already closed.
  m_lock_descriptor = -1;
  m_lock_descriptor = open_locked_output(dir / k_report_file_name, k_report_file_name);
}

void Report::start() {
  // Truncating through the locked descriptor means an old report is emptied only once this run
  // holds the lock, so lock must come before start.
  truncate_locked(m_lock_descriptor, k_report_file_name);
  // The report writes through a descriptor of its own, so closing it keeps
  // the lock.
  int descriptor = ::dup(m_lock_descriptor);
  std::FILE* file = descriptor < 0 ? nullptr : ::fdopen(descriptor, "wb");
  if (file == nullptr) {
    if (descriptor >= 0) ::close(descriptor);
    file_error(std::string(k_report_file_name) + ": cannot create the file");
  }
  m_file.attach(file, k_report_file_name);
}

void Report::create(const std::filesystem::path& dir) {
  lock(dir);
  start();
}


void Report::page_header() {
  // For example, a count of 48 with an increment of 3 gives 51, which is over 50: a new page
  // starts and the count becomes 3. A forced page skips the count.
  if (!m_state.force_new_page) {
    m_state.line_count += m_state.line_increment;
    m_state.new_page_started = false;
    if (m_state.line_count <= k_lines_per_page) return;
  }
  m_state.new_page_started = true;
  m_state.force_new_page = false;
  ++m_state.page_number;
  // The lines about to be written count on the new page; the header lines do not.
  m_state.line_count = m_state.line_increment;
  for (int line = 1; line <= 5; ++line) m_file.line(page_header_lines(m_heading, m_state.page_number, line));
}

void Report::force_new_page() {
  m_state.force_new_page = true;
  page_header();
}

bool Report::count_lines(int lines) {
  m_state.line_increment = lines;
  page_header();
  // The flag tells the caller whether this call wrote a header.
  return m_state.new_page_started;
}

}  // namespace norax
