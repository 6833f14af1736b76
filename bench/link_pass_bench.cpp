// A whole validation run over networks of growing size: reading, evaluation,
// report and the two exports. The time per link should stay flat.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "network_writer.h"
#include "app/program.h"

namespace {

// Builds a run folder with a network of `links` random links, a profile and a rates file; the "-s"
// suffix, added when extra_profile is not empty, keeps the runs with and without statistics from
// sharing a folder.
std::filesystem::path make_run(int links, const std::string& extra_profile = "") {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("norax-bench-" + std::to_string(links) + (extra_profile.empty() ? "" : "-s"));
  std::filesystem::create_directories(dir);
  norax::tools::NetworkFileBuilder file{norax::tools::HeaderSpec{}};
  // The fixed seed gives every run of a size the same network, so timings can be compared between
  // runs.
  std::mt19937 engine(7);
  auto random = [&engine] { return static_cast<std::uint32_t>(engine()); };
  std::vector<norax::tools::LinkSpec> record;
  for (int i = 0; i < links; ++i) {
    norax::tools::LinkSpec link;
    link.a_node = 1 + random() % 60000;
    link.b_node = 1 + random() % 60000;
    link.type8 = 1 + random() % 9;
    link.type4 = 1 + random() % 4;
    link.area_type = 1 + random() % 5;
    link.distance = 1 + random() % 400;
    link.ff_time = 10 + random() % 400;
    link.congested_times = {static_cast<std::int16_t>(10 + static_cast<int>(random() % 500))};
    link.capacity = 100 + random() % 9000;
    // About one link in three is counted; a counted link draws one more number, which shifts the
    // draws of every later link.
    link.count = random() % 3 == 0 ? random() % 9000 : 0;
    link.screenline = random() % 50 == 0 ? 1 + random() % 3 : 0;
    link.check = 1;
    link.volumes = {static_cast<std::int32_t>(random() % 9000)};
    record.push_back(link);
    if (record.size() == 10) {  // ten entries to a LINK record
      file.links(record);
      record.clear();
    }
  }
  // Writes the short last record, so 10,005 links give 1,000 full records and one of five entries.
  if (!record.empty()) file.links(record);
  file.write(dir / "VAVUZI.XXX");
  // Each profile option is followed by its Y answer, and extra_profile goes after them, e.g. "
  // STATCSV\nY\n".
  std::ofstream(dir / "PROFILE.MAS") << " VALIDATE\nY\n ASCII\nY\n TWOWAY\nY\n" << extra_profile;
  std::ofstream rates(dir / "NXRATES.SYN");
  for (int i = 0; i < 75; ++i) rates << "\n";
  return dir;
}

// The folder is built once, before the timed loop; each iteration then runs the whole program,
// with no arguments, against it.
void run_benchmark(benchmark::State& state, const std::string& extra_profile) {
  const int links = static_cast<int>(state.range(0));
  std::filesystem::path dir = make_run(links, extra_profile);
  std::ostringstream out, err;
  std::istringstream in;
  for (auto _ : state) {
    norax::RunEnvironment environment{dir, norax::Console{out, in, err}, "0"};
    // A failed run marks the benchmark as errored instead of reporting the time of a run that
    // stopped early.
    if (norax::run_program({}, environment) != 0) state.SkipWithError("the run failed");
    // Empties the captured output so it does not grow across iterations.
    out.str("");
  }
  // Counts links rather than runs, so the reported rate is links per second, the figure that
  // should stay flat as the size grows.
  state.SetItemsProcessed(state.iterations() * links);
  std::filesystem::remove_all(dir);
}

void BM_ValidationRun(benchmark::State& state) { run_benchmark(state, ""); }
BENCHMARK(BM_ValidationRun)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same run writing NXSTATS.CSV: the link pass also forms the exact sums
// (double precision) that the file is written from.
void BM_ValidationRunWithStatistics(benchmark::State& state) { run_benchmark(state, " STATCSV\nY\n"); }
BENCHMARK(BM_ValidationRunWithStatistics)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
