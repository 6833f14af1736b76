// NXTARGET.SYN of many volume groups, as a validation run takes it: read,
// every counted link put in its group, the fit figures and the page's
// verdict table. Time grows with the number of groups in proportion (the
// complexity line says so); a file of 29,000 groups once took most of a
// minute.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/text_file.h"
#include "eval/fit_statistics.h"
#include "eval/fit_table.h"
#include "eval/link_figures.h"
#include "input/fit_targets.h"
#include "input/labels.h"
#include "page/html_sections.h"

namespace {

std::string targets_text(int groups) {
  std::string text;
  for (int k = 0; k < groups; ++k) {
    const std::string bound = std::to_string(10 * k);
    text += "RNG " + std::string(10 - bound.size(), ' ') + bound + "      50.0\n";
  }
  return text;
}

void BM_ManyVolumeGroups(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  const std::string text = targets_text(groups);
  const norax::TypeMaps types;
  norax::ScreenlineTables screenlines;
  for (auto _ : state) {
    norax::TextFile file = norax::TextFile::from_text(text, "NXTARGET.SYN");
    const norax::FitTargets targets = norax::read_fit_targets(file);
    norax::FitCollector collector(targets);
    // Counts in every other stretch of groups, so that half the groups are
    // empty and left out of the verdicts.
    for (int k = 0; k < 20000; ++k) {
      norax::EvaluatedLink link;
      link.count = static_cast<float>((k * 7919) % (10 * groups) / 2);
      link.volume = link.count * 1.1f;
      link.ft_code = 1;
      link.at_code = 1;
      norax::form_link_figures(link, 10.0);
      collector.add(link);
    }
    const norax::FitReport report = collector.report(screenlines);
    const std::vector<norax::FitFigure> figures = norax::fit_figures(report, targets, 10.0);
    benchmark::DoNotOptimize(norax::verdict_section(figures, types));
  }
  state.SetComplexityN(groups);
}
BENCHMARK(BM_ManyVolumeGroups)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(29000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
