// NXTARGET.SYN, read from the run's folder, then used as a validation run
// uses it: every lowest count finds its own group, every deviation of the
// curve lies within 0..100, and the fit of a few links is judged by them.
#include <cmath>
#include <cstdlib>

#include "eval/fit_statistics.h"
#include "eval/fit_table.h"
#include "eval/link_figures.h"
#include "fuzz_support.h"
#include "input/fit_targets.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  dir.write(k_target_file_name, fuzz::as_text(data, size));
  fuzz::run_reader([&] {
    const FitTargets targets = load_fit_targets(dir.path());
    if (targets.groups.empty() || targets.curve.empty()) std::abort();
    for (std::size_t g = 0; g < targets.groups.size(); ++g) {
      if (g > 0 && targets.group_of(targets.groups[g].lowest_count) != g) std::abort();
      if (targets.group_label(g).empty()) std::abort();
    }
    for (const CurvePoint& point : targets.curve)
      for (double count : {point.count - 0.5, point.count, point.count + 0.5}) {
        const double deviation = targets.max_deviation(count);
        if (!(deviation >= 0.0 && deviation <= 100.0)) std::abort();
      }
    FitCollector collector(targets);
    ScreenlineTables screenlines;
    const float volumes[][2] = {{1100, 1000}, {1900, 2000}, {0, 70000}, {3e6f, 1}};
    for (const auto& v : volumes) {
      EvaluatedLink link;
      link.volume = v[0];
      link.count = v[1];
      link.ft_code = 11;
      link.at_code = 1;
      link.screenline = 3;
      form_link_figures(link, 10.0);
      collector.add(link);
    }
    screenlines.sl_vol[3] = 3e6f;
    screenlines.sl_ref[3] = 73001;
    const FitReport report = collector.report(screenlines);
    if (report.by_group.size() != targets.groups.size()) std::abort();
    fit_figures(report, targets, 10.0);
  });
  return 0;
}
