// The rate pages of an analysis run: the rates, emission and fuel tables and
// the construction costs, continuing the assumptions page of the front pages.
#pragma once

#include "input/rates.h"

namespace norax {

class Report;

// The rate pages of an analysis run (they continue the
// assumptions page of the front pages).
void write_rate_pages(Report& report, const Rates& rates);

}  // namespace norax
