// norax-bench-synth: writes a large synthetic loaded network for the benchmark
// script when norax-net has no `synth` command.
//
//   norax-bench-synth OUTPUT --links N [--seed S] [--groups G] [--values V]
//                     [--weighted 1]
//
// With --weighted 1 the groups are weighted by their header values (and the
// volumes are per group); otherwise they are averaged and the volumes
// cumulative.
// The file is written record by record, so its size is not bounded by memory.
// Links come in LINK records of 100 entries; about half are the two
// directions of a two-way road, written one after the other. Facility types
// are 11, 21, 31, 41 and 61, area types 1 to 5. Every link carries volume.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "network_writer.h"

namespace {

namespace nf = norax::network_format;
using norax::tools::HeaderSpec;
using norax::tools::LinkSpec;

constexpr int k_entries_per_record = 100;
constexpr int k_crossings_per_screenline = 150;
// Facility types (the 8-bit type field), as the benchmark's label file names them.
constexpr std::uint32_t k_facility_types[5] = {11, 21, 31, 41, 61};

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t word) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

int usage() {
  std::fputs("usage: norax-bench-synth OUTPUT --links N [--seed S] [--groups G] [--values V] [--weighted 1]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string output = argv[1];
  long long links = -1;
  unsigned seed = 1;
  int groups = 1;
  int values = 1;
  bool weighted = false;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    long long value = std::atoll(argv[i + 1]);
    if (option == "--links") links = value;
    else if (option == "--seed") seed = static_cast<unsigned>(value);
    else if (option == "--groups") groups = static_cast<int>(value);
    else if (option == "--values") values = static_cast<int>(value);
    else if (option == "--weighted") weighted = value != 0;
    else return usage();
  }
  if (links < 0 || groups < 1 || groups > nf::k_max_groups || values < 1 || values > nf::k_max_values) return usage();

  HeaderSpec header;
  header.groups = static_cast<std::int16_t>(groups);
  header.values = static_cast<std::int16_t>(values);
  header.text = "SYNTHETIC NETWORK FOR BENCHMARKS";
  if (weighted) {
    header.weighting_flag = 1;
    for (int g = 0; g < nf::k_header_group_values; ++g)
      header.group_values[static_cast<std::size_t>(g)] = static_cast<std::int16_t>(3000 * (g + 1));
  }
  std::FILE* file = std::fopen(output.c_str(), "wb");
  if (file == nullptr) {
    std::perror(output.c_str());
    return 1;
  }
  std::vector<std::uint8_t> out;
  norax::tools::append_framed(out, norax::tools::encode_header(header), nf::k_header_bytes);

  std::mt19937 engine(seed);
  auto random = [&engine](std::uint32_t n) { return static_cast<std::uint32_t>(engine() % n); };
  LinkSpec link;
  link.check = 1;
  link.congested_times.resize(static_cast<std::size_t>(groups));
  link.volumes.resize(static_cast<std::size_t>(groups * values));
  bool reverse_next = false;
  int crossings[4] = {};
  std::vector<std::uint32_t> words;
  long long written = 0;
  while (written < links) {
    const int entries = static_cast<int>(std::min<long long>(k_entries_per_record, links - written));
    words.clear();
    for (int e = 0; e < entries; ++e) {
      if (reverse_next) {
        std::swap(link.a_node, link.b_node);
        reverse_next = false;
      } else {
        link.a_node = 1 + random(65000);
        link.b_node = 1 + random(65000);
        link.two_way = random(2) == 0;
        reverse_next = link.two_way;
        link.type8 = k_facility_types[random(5)];
        link.type4 = 1 + random(4);
        link.area_type = 1 + random(5);
        link.distance = 1 + random(400);
        link.ff_time = 10 + random(400);
        link.capacity = 100 + random(9000);
        // A few links cross one of three screenlines, within what a screenline holds.
        link.screenline = 0;
        if (random(50) == 0) {
          const std::uint32_t screenline = 1 + random(3);
          if (crossings[screenline]++ < k_crossings_per_screenline) link.screenline = screenline;
        }
      }
      link.count = random(3) == 0 ? random(9000) : 0;
      for (auto& time : link.congested_times) time = static_cast<std::int16_t>(10 + random(500));
      for (auto& volume : link.volumes) volume = static_cast<std::int32_t>(100 + random(9000));
      for (std::uint32_t w : norax::tools::encode_link(link, header)) words.push_back(w);
    }
    std::vector<std::uint8_t> data;
    append_u32(data, static_cast<std::uint32_t>(words.size() + 1));
    append_u32(data, nf::k_tag_link);
    for (std::uint32_t w : words) append_u32(data, w);
    norax::tools::append_framed(out, data, static_cast<std::uint32_t>(data.size()));
    written += entries;
    if (out.size() > (1u << 20) || written == links) {
      if (std::fwrite(out.data(), 1, out.size(), file) != out.size()) {
        std::perror(output.c_str());
        return 1;
      }
      out.clear();
    }
  }
  if (std::fclose(file) != 0) {
    std::perror(output.c_str());
    return 1;
  }
  return 0;
}
