// The front pages of NORAX.OUT: the title page with NORAX in block letters,
// the description page with the run's date, time and type, and the
// assumptions page with the facility and area type definitions. They, and the
// construction-code definitions of the rate pages, are written straight to the
// report: a page starts with a form feed as the first character of its first
// line, and no page header is written.
#pragma once

#include <string>

namespace norax {

class Report;

// The title, description and assumptions pages, in this
// order. `run_date` is DDMMMYY and a blank, `run_time` HH:MM:SS (8 characters
// each); `analysis` picks the run type name "ANALYSIS" over "VALIDATE".
void write_front_pages(Report& report, const std::string& run_date, const std::string& run_time,
                     bool analysis);

// The word ASSUMPTIONS in block letters and the three empty lines after it;
// starts a new page.
void write_assumptions_banner(Report& report);

// The list of construction codes 1..9 and 0.
void write_code_definitions(Report& report);

}  // namespace norax
