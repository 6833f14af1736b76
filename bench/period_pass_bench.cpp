// The link pass over a network of 3 groups x 2 value columns, without and
// with NXCOUNTS.CSV of one count per link: the counts by period and class
// should cost the pass no more than as much again. Only the pass is timed
// (the network is opened and its header read again for each pass, which is
// negligible); reading NXCOUNTS.CSV and forming the figures after the pass
// are timed apart.
//
// Networks come in A-B order (as norax-net build writes them) and, for the
// walk's other path, in a shuffled order. Run with e.g.
//   build/bench/norax_bench --benchmark_filter=PeriodPass
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "network_writer.h"
#include "app/run.h"
#include "eval/link_pass.h"
#include "eval/period_fit.h"
#include "input/labels.h"
#include "input/period_counts.h"

namespace {

constexpr std::uint32_t k_b_per_a = 64;

std::filesystem::path make_folder(int links, bool shuffled) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("norax-period-bench-" + std::to_string(links) + (shuffled ? "-s" : ""));
  if (std::filesystem::exists(dir / "NXCOUNTS.CSV")) return dir;
  std::filesystem::create_directories(dir);
  norax::tools::HeaderSpec header;
  header.groups = 3;
  header.values = 2;
  // Each group weighs 30000/30000: the link volume is the sum of the periods,
  // and the file holds each group's own volumes.
  header.weighting_flag = 1;
  header.group_values = {30000, 30000, 30000};
  norax::tools::NetworkFileBuilder file(header);
  std::mt19937 engine(11);
  auto random = [&engine] { return static_cast<std::uint32_t>(engine()); };
  std::vector<std::uint32_t> order(static_cast<std::size_t>(links));
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  if (shuffled) std::shuffle(order.begin(), order.end(), engine);
  std::vector<norax::tools::LinkSpec> record;
  for (std::uint32_t i : order) {
    norax::tools::LinkSpec link;
    link.a_node = 1 + i / k_b_per_a;
    link.b_node = 1 + i % k_b_per_a;
    link.type8 = 1 + random() % 9;
    link.type4 = 1 + random() % 4;
    link.area_type = 1 + random() % 5;
    link.distance = 1 + random() % 400;
    link.ff_time = 10 + random() % 400;
    const auto time = static_cast<std::int16_t>(10 + static_cast<int>(random() % 500));
    link.congested_times = {time, time, time};
    link.capacity = 100 + random() % 9000;
    link.count = random() % 3 == 0 ? random() % 9000 : 0;
    link.check = 1;
    for (int v = 0; v < 6; ++v) link.volumes.push_back(static_cast<std::int32_t>(random() % 3000));
    record.push_back(link);
    if (record.size() == 10) {
      file.links(record);
      record.clear();
    }
  }
  if (!record.empty()) file.links(record);
  file.write(dir / "VAVUZI.XXX");
  // One count per link, of one of the 6 periods and classes, in random order.
  std::vector<std::uint32_t> counted(static_cast<std::size_t>(links));
  for (std::size_t i = 0; i < counted.size(); ++i) counted[i] = static_cast<std::uint32_t>(i);
  std::shuffle(counted.begin(), counted.end(), engine);
  std::ofstream counts(dir / "NXCOUNTS.CSV", std::ios::binary);
  counts << "a,b,period,class,group,value,count,station\r\n";
  const char* periods[] = {"AM", "MD", "PM"};
  const char* classes[] = {"auto", "truck"};
  for (std::uint32_t i : counted) {
    const std::uint32_t g = random() % 3, v = random() % 2;
    counts << 1 + i / k_b_per_a << ',' << 1 + i % k_b_per_a << ',' << periods[g] << ',' << classes[v] << ','
           << g + 1 << ',' << v + 1 << ',' << random() % 3000 << ",\r\n";
  }
  std::ofstream(dir / "NXPERIODMAP.CSV", std::ios::binary) << "period,group,hours\r\nAM,1,3\r\nMD,2,6\r\nPM,3,4\r\n";
  return dir;
}

void pass(benchmark::State& state, bool shuffled, bool with_counts) {
  const int links = static_cast<int>(state.range(0));
  const std::filesystem::path dir = make_folder(links, shuffled);
  std::ostringstream out, err;
  std::istringstream in;
  norax::Run run(norax::RunEnvironment{dir, norax::Console{out, in, err}, "0"});
  norax::read_labels(dir, false, run.types);
  norax::PeriodCounts counts;
  if (with_counts) counts = norax::read_period_counts(dir, 3, 2);
  for (auto _ : state) {
    run.network.open(dir / "VAVUZI.XXX", "VAVUZI.XXX");
    run.header = norax::read_network_header(run.network);
    run.settings.noraxl = run.header.values;
    norax::start_evaluation(run.eval, run.types);
    run.eval.period_counts = with_counts ? &counts : nullptr;
    norax::run_link_pass({run.settings, run.header, run.types, run.network, run.report, run.env.console, run.eval});
    benchmark::DoNotOptimize(run.eval.period_volumes.data());
  }
  state.SetItemsProcessed(state.iterations() * links);
}

void BM_PeriodPassWithout(benchmark::State& state) { pass(state, false, false); }
void BM_PeriodPassWithCounts(benchmark::State& state) { pass(state, false, true); }
void BM_PeriodPassShuffledWithout(benchmark::State& state) { pass(state, true, false); }
void BM_PeriodPassShuffledWithCounts(benchmark::State& state) { pass(state, true, true); }
BENCHMARK(BM_PeriodPassWithout)->Arg(4000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodPassWithCounts)->Arg(4000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodPassShuffledWithout)->Arg(4000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodPassShuffledWithCounts)->Arg(4000000)->Unit(benchmark::kMillisecond);

// Reading NXCOUNTS.CSV of one count per link, and the figures after the pass.
void BM_PeriodCountsRead(benchmark::State& state) {
  const std::filesystem::path dir = make_folder(static_cast<int>(state.range(0)), false);
  for (auto _ : state) benchmark::DoNotOptimize(norax::read_period_counts(dir, 3, 2).rows.data());
}
BENCHMARK(BM_PeriodCountsRead)->Arg(4000000)->Unit(benchmark::kMillisecond);

}  // namespace
