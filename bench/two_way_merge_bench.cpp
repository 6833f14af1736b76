// The two-way merge of VAVUZI.ASC into VAVUZI2.ASC over growing networks.
// Reverse records are found through an index, so the time grows linearly with
// the number of links; the complexity fit at the end of the output shows it.
// The merge of a run takes its records from the link pass as it writes the
// file (BM_GatheredTwoWayMerge); BM_TwoWayMerge reads them from the file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "export/link_export.h"
#include "base/text_output.h"

namespace norax {
namespace {

constexpr int k_values = 3;  // value columns, so each record carries column volumes
constexpr bool k_counts = true;

// A network export of `links` records in ascending A-node order, as the link
// pass writes it: nine in ten records belong to two-way roads, the rest are
// one-way links.
void write_network_export(const std::filesystem::path& dir, int links) {
  std::vector<std::pair<std::int32_t, std::int32_t>> nodes;
  nodes.reserve(static_cast<std::size_t>(links));
  for (std::int32_t node = 1; static_cast<int>(nodes.size()) < links; ++node) {
    if (node % 10 == 0 || static_cast<int>(nodes.size()) + 1 == links) {
      nodes.emplace_back(node, node + 7);
    } else {
      nodes.emplace_back(node, node + 1);
      nodes.emplace_back(node + 1, node);
    }
  }
  std::stable_sort(nodes.begin(), nodes.end(), [](const auto& x, const auto& y) { return x.first < y.first; });

  TextOutput file;
  file.create(dir / "VAVUZI.ASC", "VAVUZI.ASC");
  float columns[k_values] = {0.0f, 0.0f, 0.0f};
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    float volume = static_cast<float>(k % 5000) + 0.5f;
    columns[0] = volume * 0.5f;
    columns[1] = volume * 0.25f;
    columns[2] = volume * 0.25f;
    write_link_export(file,
                      {.a_node = nodes[k].first, .b_node = nodes[k].second, .ft = 3, .at = 2, .lanes = 2,
                       .group_value = 0, .distance = 125, .ff_time = 300, .congested_time = 350, .volume = volume,
                       .capacity = 1800, .count = 1500, .column_volumes = columns, .values = k_values},
                      k_counts);
  }
  file.close();
}

// The export as the link pass writes it, with the merge gathering its
// records (range(1) = 1) or without (0): the difference is what the merge
// adds to a run, VAVUZI2.ASC written included.
void BM_GatheredTwoWayMerge(benchmark::State& state) {
  const int links = static_cast<int>(state.range(0));
  const bool merge = state.range(1) != 0;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("norax_gathered_bench_" + std::to_string(::getpid()) + "_" + std::to_string(links));
  std::filesystem::create_directories(dir);
  float columns[k_values] = {0.0f, 0.0f, 0.0f};
  for (auto _ : state) {
    std::unique_ptr<TwoWayRecords> two_way;
    if (merge) two_way = std::make_unique<TwoWayRecords>(dir, k_values, static_cast<std::uint64_t>(links));
    LinkExportWriter writer(k_counts, two_way.get());
    writer.create(dir);
    // Two-way roads between neighbours, in ascending A-node order.
    for (int k = 0; k < links; ++k) {
      const std::int32_t node = k / 2 + 1;
      const float volume = static_cast<float>(k % 5000) + 0.5f;
      columns[0] = volume * 0.5f;
      columns[1] = volume * 0.25f;
      columns[2] = volume * 0.25f;
      writer.add({.a_node = node, .b_node = k % 2 == 0 ? node + 1 : node - 1, .ft = 3, .at = 2, .lanes = 2,
                  .group_value = 0, .distance = 125, .ff_time = 300, .congested_time = 350, .volume = volume,
                  .capacity = 1800, .count = 1500, .column_volumes = columns, .values = k_values});
    }
    writer.close();
    if (merge) write_gathered_two_way_export(dir, k_values, k_counts, two_way.get());
  }
  state.SetItemsProcessed(state.iterations() * links);
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_GatheredTwoWayMerge)
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_TwoWayMerge(benchmark::State& state) {
  const int links = static_cast<int>(state.range(0));
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("norax_merge_bench_" + std::to_string(::getpid()) + "_" + std::to_string(links));
  std::filesystem::create_directories(dir);
  write_network_export(dir, links);

  for (auto _ : state) write_two_way_export(dir, k_values, k_counts);

  state.SetComplexityN(links);
  state.SetItemsProcessed(state.iterations() * links);
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_TwoWayMerge)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace norax
