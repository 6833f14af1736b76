// The norax-compare command: reads finished runs and writes COMPARE.CSV,
// COMPARE-LINKS.CSV and COMPARE.HTML.
//
//   norax-compare DIR DIR [DIR ...] [--out DIR] [--names NAME,NAME,...]
//
// The first folder is the base of every difference. Runs are named by
// --names, or by their folders' names (run1, run2, ... when two folders
// share a name). The files are written under temporary names and renamed
// when all three are complete, so a failed comparison leaves no part of its
// output. Exit status 0 on success and for --help and --version, 2 for bad
// arguments and for every file error, with one line on standard error.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace norax::compare {

int run_compare(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace norax::compare
