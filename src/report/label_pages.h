// The label file's pages in the report: the echo of NXLABELS.SYN with the
// notes under its records, and the page of selected and skipped types.
#pragma once

#include "input/labels.h"

namespace norax {

class Report;

// The echo of the label file, starting on a new page under the heading
// " "NXLABELS.SYN" CONTENTS:" (repeated on every page), each record indented
// by 10 blanks and followed by the lines of its note.
void write_label_echo(Report& report, const LabelFile& labels);

// The codes 1..99 selected and skipped, facility types then area types, ten
// to a line, on a new page.
void write_type_lists(Report& report, bool analysis, const TypeMaps& maps);

}  // namespace norax
