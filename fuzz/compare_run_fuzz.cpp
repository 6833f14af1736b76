// A finished run's folder as norax-compare reads it: NXSTATS.CSV, NXFIT.CSV
// and NORAX.OUT, the three files of the input cut at fuzz::k_file_separator
// (the last two written only when not empty), beside an empty NXLINKS.CSV.
#include <cstdlib>
#include <vector>

#include "base/report.h"
#include "export/output_files.h"
#include "fuzz_support.h"
#include "run_outputs.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  const std::vector<std::string_view> files = fuzz::files_of(fuzz::as_text(data, size), 3);
  dir.write(k_stats_csv_file_name, files[0]);
  if (!files[1].empty()) dir.write(k_fit_csv_file_name, files[1]);
  if (!files[2].empty()) dir.write(k_report_file_name, files[2]);
  dir.write(k_links_csv_file_name, "");
  fuzz::run_reader([&] {
    const compare::RunOutputs run = compare::read_run_outputs(dir.path(), "run");
    if (run.has_fit != !files[1].empty()) std::abort();
    for (const compare::RunFigure& figure : run.figures)
      if (figure.table.empty()) std::abort();
  });
  return 0;
}
