// The inner loop of the link pass: LinkReader handing out the entries of a
// network in the file cache (reading in blocks and unpacking in place), and
// the same with the level-of-service class and a cell's sums that every link
// adds to.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "eval/stats.h"
#include "input/network.h"
#include "network_writer.h"

namespace norax {
namespace {

// Each link carries `groups` congested times and groups × values volumes, as the header declares,
// in LINK records of 100 entries; the file name holds all three arguments, so each argument set
// gets its own file.
std::filesystem::path make_network(int links, int groups, int values) {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("norax-unpack-" + std::to_string(links) + "-" + std::to_string(groups) + "-" +
                                std::to_string(values));
  tools::HeaderSpec header;
  header.groups = static_cast<std::int16_t>(groups);
  header.values = static_cast<std::int16_t>(values);
  tools::NetworkFileBuilder file{header};
  std::mt19937 engine(3);
  std::vector<tools::LinkSpec> record;
  for (int i = 0; i < links; ++i) {
    tools::LinkSpec link;
    link.a_node = 1 + static_cast<std::uint32_t>(engine() % 60000);
    link.b_node = 1 + static_cast<std::uint32_t>(engine() % 60000);
    link.type8 = 1 + static_cast<std::uint32_t>(engine() % 9);
    link.distance = 1 + static_cast<std::uint32_t>(engine() % 400);
    link.capacity = 100 + static_cast<std::uint32_t>(engine() % 9000);
    // Every congested time is 100; only the volumes vary.
    link.congested_times.assign(static_cast<std::size_t>(groups), 100);
    for (int v = 0; v < groups * values; ++v) link.volumes.push_back(static_cast<std::int32_t>(engine() % 9000));
    record.push_back(link);
    if (record.size() == 100) {
      file.links(record);
      record.clear();
    }
  }
  if (!record.empty()) file.links(record);
  file.write(path);
  return path;
}

// The network is written and opened once, outside the timed loop, and the same reader is used by
// every iteration.
void read_links(benchmark::State& state, bool accumulate) {
  const int links = static_cast<int>(state.range(0));
  const int groups = static_cast<int>(state.range(1));
  const int values = static_cast<int>(state.range(2));
  const std::filesystem::path path = make_network(links, groups, values);
  RecordFile file;
  file.open(path, "VAVUZI.XXX");
  const NetworkHeader header = read_network_header(file);
  LinkReader reader(file, header, true);
  Link link;
  // One cell of k_slot_count sums for each lane class: slot 0 is volume, slot 1 distance times
  // volume, slot 2 distance, and slots from 3 on hold distance by level-of-service class.
  float sums[k_slot_count * k_lane_classes] = {};
  for (auto _ : state) {
    while (reader.next(link)) {
      if (accumulate) {
        const float vol = static_cast<float>(link.volumes[0]);
        // Scales the distance by 0.01, so a stored 250 adds 2.5.
        const float dist = static_cast<float>(link.distance) * 0.01f;
        // Taking type8 modulo k_lane_classes keeps the cell inside sums whatever the type.
        float* cell = sums + k_slot_count * (link.type8 % k_lane_classes);
        cell[0] += vol;
        cell[1] += dist * vol;
        cell[2] += dist;
        // The class from los_class_fast must stay below k_slot_count - 3, or the sum lands past
        // the end of its cell.
        cell[3 + los_class_fast(vol, static_cast<float>(link.capacity))] += dist;
      } else {
        // Touching the node keeps the unpacking from being optimised away when nothing is summed.
        benchmark::DoNotOptimize(link.a_node);
      }
    }
  }
  benchmark::DoNotOptimize(sums);
  state.SetItemsProcessed(state.iterations() * links);
  // Bytes are the whole file size for each iteration, so the rate can be read as file throughput.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
  std::filesystem::remove(path);
}

void BM_LinkReader(benchmark::State& state) { read_links(state, false); }
// A million links with one volume each, and 250,000 links with 3 groups of 4 values, twelve
// volumes per link.
BENCHMARK(BM_LinkReader)->Args({1000000, 1, 1})->Args({250000, 3, 4})->Unit(benchmark::kMillisecond);

void BM_LinkReaderAccumulate(benchmark::State& state) { read_links(state, true); }
BENCHMARK(BM_LinkReaderAccumulate)->Args({1000000, 1, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace norax
