// Field writers are called for every number of every report and export line.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "output/link_export.h"
#include "base/fields.h"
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

}  // namespace
