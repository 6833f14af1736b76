// Field writers are called for every number of every report and export line.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "eval/link_figures.h"
#include "export/csv_outputs.h"
#include "export/link_export.h"
#include "base/shortest_text.h"
#include "base/fields.h"
#include "base/run_files.h"
#include "base/text_output.h"

namespace {

void BM_FixedField(benchmark::State& state) {
  float value = 1234.5678f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(norax::fixed_field(value, 10, 2));
    value += 0.37f;
  }
}
BENCHMARK(BM_FixedField);

void BM_WholeField(benchmark::State& state) {
  float value = 98765.25f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(norax::whole_field(value, 10));
    value += 1.5f;
  }
}
BENCHMARK(BM_WholeField);

void BM_IntField(benchmark::State& state) {
  std::int64_t value = -5000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(norax::int_field(value, 7));
    value += 37;
  }
}
BENCHMARK(BM_IntField);

// The same field into a line buffer, as the export lines are built.
void BM_PutIntField(benchmark::State& state) {
  char line[7];
  std::int64_t value = -5000;
  for (auto _ : state) {
    norax::put_int_field(line, value, 7);
    benchmark::DoNotOptimize(line);
    value += 37;
  }
}
BENCHMARK(BM_PutIntField);

// A VAVUZI.ASC line of a network with V columns, written to /dev/null.
void BM_LinkExportLine(benchmark::State& state) {
  const int values = static_cast<int>(state.range(0));
  norax::TextOutput out;
  out.create("/dev/null", "VAVUZI.ASC");
  float columns[50] = {};
  for (int v = 0; v < values; ++v) columns[v] = 100.5f * static_cast<float>(v + 1);
  norax::LinkExportRecord record{1234, 5678, 1, 2, 2, 0, 150, 230, 310, 4567.5f, 1800, 0, columns, values};
  for (auto _ : state) {
    norax::write_link_export(out, record, true);
    ++record.a_node;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinkExportLine)->Arg(1)->Arg(4)->Arg(12);

// The numbers of NXLINKS.CSV with a fraction: a speed (miles over minutes
// in hours, single precision) and a volume/capacity ratio (double).
void BM_ShortestTextSpeed(benchmark::State& state) {
  char text[norax::k_shortest_text_bytes];
  int step = 0;
  for (auto _ : state) {
    const float miles = static_cast<float>(40 + step % 300) * 0.01f;
    const float minutes = static_cast<float>(30 + step % 170) * 0.01f;
    benchmark::DoNotOptimize(norax::shortest_text(text, miles / (minutes / 60.0f)));
    ++step;
  }
}
BENCHMARK(BM_ShortestTextSpeed);

void BM_ShortestTextRatio(benchmark::State& state) {
  char text[norax::k_shortest_text_bytes];
  int step = 0;
  for (auto _ : state) {
    const double volume = 500 + step % 19000;
    const double capacity = 1800 * (1 + step % 23);
    benchmark::DoNotOptimize(norax::shortest_text(text, volume / capacity));
    ++step;
  }
}
BENCHMARK(BM_ShortestTextRatio);

// Rows of NXLINKS.CSV, a counted link in ten, written to a scratch folder.
void BM_LinkCsvRow(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "norax-bench-link-csv";
  std::filesystem::create_directories(dir);
  const norax::NodeMap no_ids;
  const norax::LinkNames no_names;
  norax::LinkCsvWriter writer(dir, no_ids, no_names);
  norax::EvaluatedLink link{};
  link.ft_code = 11;
  link.ft_cell = 1;
  link.at_code = 5;
  link.at_cell = 5;
  link.lanes = 2;
  link.lane_class = 4;
  link.weight = 0.5f;
  link.capacity = 40000.0f;
  link.los_class = 1;
  std::int64_t step = 0;
  for (auto _ : state) {
    link.a_node = static_cast<std::int32_t>(step / 2 + 1);
    link.b_node = static_cast<std::int32_t>(step / 2 + 2);
    link.distance_hundredths = static_cast<std::int32_t>(40 + step % 300);
    link.ff_time_hundredths = link.time_hundredths = static_cast<std::int32_t>(30 + step % 170);
    link.speed = static_cast<float>(link.distance_hundredths) * 0.01f /
                 (static_cast<float>(link.time_hundredths) * 0.01f / 60.0f);
    link.volume = static_cast<float>(500 + step % 19000);
    link.count = step % 10 == 0 ? static_cast<float>(400 + step % 17000) : 0.0f;
    norax::form_link_figures(link, 8.0);
    writer.add(link);
    ++step;
  }
  writer.close();
  norax::commit_pending_set();  // the file as a run leaves it
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(std::filesystem::file_size(dir / norax::k_links_csv_file_name)));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LinkCsvRow);

}  // namespace
