// Field writers are called for every number of every report line.
#include <benchmark/benchmark.h>

#include "report/fields.h"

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

}  // namespace
