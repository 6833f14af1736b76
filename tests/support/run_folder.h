// The folder of a run as the tests build it: a loaded network of a few links,
// a profile and a rates file, written into a scratch directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "input/network.h"
#include "network_writer.h"
#include "support/scratch_run.h"

namespace norax::testing {

// One link in the terms the program reads it in; a test names the fields that
// matter to it, e.g. {.a = 1, .b = 2, .ft = 3, .count = 900, .volume = 1000},
// and the rest make a plain link of one mile with room to spare.
struct TestLink {
  std::uint32_t a = 0, b = 0;
  std::uint32_t ft = 1, at = 1, lanes = 1;
  double miles = 1.0;
  double ff_minutes = 1.0;  // free-flow time
  double minutes = 1.2;     // congested time
  std::uint32_t capacity = 20000;
  std::uint32_t count = 0;
  std::uint32_t screenline = 0;
  bool two_way = false;
  std::int32_t volume = 0;
  std::uint32_t check = 1;
};

// The entry of the network file for `link`, under the facility-type coding of
// a run: a profile that holds a record puts FT in the 8-bit type field and the
// lanes in the 4-bit one; an empty profile the other way round.
tools::LinkSpec link_spec(const TestLink& link, bool profile_present = true);

// A network of one group and one value column, one LINK record per link.
std::vector<std::uint8_t> network_bytes(const std::vector<TestLink>& links, bool profile_present = true);

// The header of a network whose groups are time periods and whose value
// columns are vehicle classes: each group weighs 30000/30000, so the link
// volume is the sum of the groups and the file holds each group's own volumes.
tools::HeaderSpec period_header(std::int16_t groups, std::int16_t values);

// A profile that switches the given keys on, e.g. profile({"VALIDATE", "HTMLREPORT"}).
std::string profile(std::initializer_list<const char*> switches);

inline constexpr const char* k_validation_profile = " VALIDATE\nY\n";

// A rates file of its 75 lines, every one blank: all rates 0.
std::string blank_rates();

// Writes PROFILE.MAS and a blank NXRATES.SYN into `dir`.
void write_profile_and_rates(const std::filesystem::path& dir, const std::string& profile_text);

// A whole run folder: PROFILE.MAS, a blank NXRATES.SYN and VAVUZI.XXX holding
// `links` in the coding the profile calls for.
void write_run_folder(const std::filesystem::path& dir, const std::vector<TestLink>& links,
                      const std::string& profile_text = k_validation_profile);
inline void write_run_folder(const ScratchDir& dir, const std::vector<TestLink>& links,
                             const std::string& profile_text = k_validation_profile) {
  write_run_folder(dir.path(), links, profile_text);
}

// The links of the network file `name` in `dir`, as the run reads them.
std::vector<Link> read_links(const ScratchDir& dir, const std::string& name);

}  // namespace norax::testing
