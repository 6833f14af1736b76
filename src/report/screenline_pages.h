// The screenline summary pages of the report and the SCRNLINE.ASC records.
//
// For every screenline 1..98 that carries volume or a reference value, one line
// per member link and a totals line; then screenline 99: in a validation run
// its single links and totals (only when it carries anything), in an analysis
// run its totals line always. The reference value is the count in a validation
// run and the capacity in an analysis run.
#pragma once

#include <string>

namespace norax {

class Report;
class TextOutput;
struct ScreenlineTables;
struct TypeMaps;

// Writes the pages, starting on a new page. `screenline_export` is the open
// SCRNLINE.ASC (null when the ASCII switch is off); it gets one record per
// screenline written and stays open.
void write_screenline_summary(Report& report, const std::string& year_alt, const TypeMaps& types,
                            const ScreenlineTables& tables, bool analysis, TextOutput* screenline_export);

}  // namespace norax
