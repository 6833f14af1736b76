/*
 * Prepares run folders for tests: turns each TestLink into a LinkSpec, builds the network file
 * bytes with NetworkFileBuilder, and writes them as VAVUZI.XXX alongside profile and rates files.
 * read_links opens a written network file and reads its links back through LinkReader. Whether a
 * profile is present decides which LinkSpec field takes the lanes and which takes the facility
 * type.
 */
#include "support/run_folder.h"

#include <cmath>
#include <fstream>

#include "base/record_file.h"
#include "input/profile.h"
#include "input/rates.h"

namespace norax::testing {
namespace {

// Hundredths, as the network file stores miles and minutes.
std::uint32_t hundredths(double value) { return static_cast<std::uint32_t>(std::lround(value * 100)); }

// Binary mode writes the bytes unchanged, and trunc replaces any earlier file of that name.
void write_file(const std::filesystem::path& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

}  // namespace

// Miles and minutes become hundredths, e.g. 1.25 miles is 125. With a profile, type4 holds lanes
// and type8 the facility type; without one they swap.
tools::LinkSpec link_spec(const TestLink& link, bool profile_present) {
  return {.a_node = link.a,
          .b_node = link.b,
          .ff_time = hundredths(link.ff_minutes),
          .capacity = link.capacity,
          .count = link.count,
          .two_way = link.two_way,
          .distance = hundredths(link.miles),
          .type4 = profile_present ? link.lanes : link.ft,
          .screenline = link.screenline,
          .type8 = profile_present ? link.ft : link.lanes,
          .check = link.check,
          .area_type = link.at,
          .congested_times = {static_cast<std::int16_t>(hundredths(link.minutes))},
          .volumes = {link.volume}};
}

// Uses a default header, with links written in the order given.
std::vector<std::uint8_t> network_bytes(const std::vector<TestLink>& links, bool profile_present) {
  tools::NetworkFileBuilder file{tools::HeaderSpec{}};
  for (const TestLink& link : links) file.link(link_spec(link, profile_present));
  return file.bytes();
}

tools::HeaderSpec period_header(std::int16_t groups, std::int16_t values) {
  tools::HeaderSpec header;
  header.groups = groups;
  header.values = values;
  header.weighting_flag = 1;
  // Fills 30000 into the first groups entries, but never more than k_header_group_values of them.
  for (std::int16_t g = 0; g < groups && g < network_format::k_header_group_values; ++g)
    header.group_values[static_cast<std::size_t>(g)] = 30000;
  return header;
}

// Writes each switch as a line with one leading blank followed by a line "Y": {"A", "B"} gives "
// A\nY\n B\nY\n".
std::string profile(std::initializer_list<const char*> switches) {
  std::string text;
  for (const char* key : switches) text += std::string(" ") + key + "\nY\n";
  return text;
}

// A rates file of 75 empty lines.
std::string blank_rates() { return std::string(75, '\n'); }

void write_profile_and_rates(const std::filesystem::path& dir, const std::string& profile_text) {
  write_file(dir / k_profile_file_name, profile_text);
  write_file(dir / k_rates_file_name, blank_rates());
}

void write_run_folder(const std::filesystem::path& dir, const std::vector<TestLink>& links,
                      const std::string& profile_text) {
  // An empty profile_text still writes an empty profile file but builds the links in the
  // no-profile field order.
  const std::vector<std::uint8_t> bytes = network_bytes(links, !profile_text.empty());
  write_file(dir / "VAVUZI.XXX", std::string(bytes.begin(), bytes.end()));
  write_profile_and_rates(dir, profile_text);
}

std::vector<Link> read_links(const ScratchDir& dir, const std::string& name) {
  RecordFile file;
  file.open(dir.path() / name, name);
  NetworkHeader header = read_network_header(file);
  LinkReader reader(file, header, true);
  std::vector<Link> links;
  // Reads until next returns false, keeping each link in file order.
  for (Link link; reader.next(link);) links.push_back(link);
  return links;
}

}  // namespace norax::testing
