// The NXLINKS.CSV of two runs joined as norax-compare joins them into
// COMPARE-LINKS.CSV: the two files of the input cut at
// fuzz::k_file_separator. With the first byte odd both runs have
// NXNODEMAP.CSV, so the join is on the original ids where both files give
// them. Every link of either run is one row at least.
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "link_join.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  const std::vector<std::string_view> files = fuzz::files_of(fuzz::as_text(data + 1, size - 1), 2);
  std::vector<compare::RunOutputs> runs(2);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const std::string name = "LINKS" + std::to_string(r) + ".CSV";
    dir.write(name, files[r]);
    runs[r].name = r == 0 ? "base" : "run";
    runs[r].dir = dir.path();
    runs[r].links_file = dir.path() / name;
    runs[r].has_node_map = (data[0] & 1) != 0;
  }
  fuzz::run_reader([&] {
    const compare::LinkJoin join = compare::join_links(runs, dir.path() / compare::k_compare_links_file);
    if (join.runs.size() != runs.size()) std::abort();
    for (const compare::RunLinkSummary& run : join.runs)
      if (run.links > join.links) std::abort();
  });
  return 0;
}
