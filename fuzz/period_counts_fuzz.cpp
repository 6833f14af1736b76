// NXCOUNTS.CSV and NXPERIODMAP.CSV (the text after a line "--"): counts or a
// file error, never more rows than the counts file has lines, every row's
// period and class among the strata.
#include <algorithm>

#include "fuzz_support.h"
#include "input/period_counts.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const std::size_t split = text.find("\n--\n");
  const std::string_view counts_text = text.substr(0, split);
  const std::string_view map_text = split == std::string_view::npos ? std::string_view() : text.substr(split + 4);
  fuzz::run_reader([&] {
    const PeriodCounts counts = parse_period_counts(counts_text, map_text, 3, 2);
    if (counts.rows.size() > static_cast<std::size_t>(std::count(counts_text.begin(), counts_text.end(), '\n')))
      std::abort();
    for (const PeriodCount& row : counts.rows)
      if (row.stratum < 0 || static_cast<std::size_t>(row.stratum) >= counts.strata.size()) std::abort();
  });
  return 0;
}
