// The run driver: the main sequence of a run, from preparing the report to the
// normal completion.
#pragma once

#include "run/run.h"

namespace norax {

inline constexpr const char* k_title_file_name = "TITLE";
inline constexpr int k_cell_bytes = 1720;              // 430 four-byte values per cell
inline constexpr int k_statistics_area_bytes = 4000000;

// Runs steps 1 to 17. Returns at the normal end; every other way out is a
// RunExit thrown to the entry point.
void run_driver(Run& run);

// The requirement line of the statistics-area check, for a grid of `cells`.
std::string memory_requirement_line(std::int64_t bytes);

}  // namespace norax
