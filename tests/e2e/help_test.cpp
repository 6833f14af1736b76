// norax --help and the README name the same inputs, outputs and profile keys:
// the file and key names of the help's lists and of the README's tables of
// input files, profile keys and output files are one set.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>
#include <string>

#include "support/scratch_run.h"

namespace norax {
namespace {

using Names = std::set<std::string>;

// A file's extension from the control file is "<ext>" in the help and "XXX"
// in the README.
std::string same_extension(std::string name) {
  const std::size_t at = name.find(".<ext>");
  if (at != std::string::npos) name.replace(at + 1, 5, "XXX");
  return name;
}

// The names in the first column of the help's "Reads:", "Writes" and "Profile
// keys" lists: the lines' text before two blanks, split at commas.
Names help_names(const std::string& help) {
  Names names;
  std::istringstream lines(help);
  bool listing = false;
  const std::regex name("[A-Z][A-Z0-9]*(\\.([A-Z]+|<ext>))?");
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Reads:", 0) == 0 || line.rfind("Writes", 0) == 0 || line.rfind("Profile keys", 0) == 0) {
      listing = true;
      continue;
    }
    if (line.empty() || line[0] != ' ') {
      listing = false;
      continue;
    }
    if (!listing || line.size() < 3 || line[2] == ' ') continue;
    const std::string first_column = line.substr(2, line.find("  ", 2) - 2);
    for (std::sregex_iterator it(first_column.begin(), first_column.end(), name), end; it != end; ++it)
      names.insert(same_extension(it->str()));
  }
  return names;
}

// The names in backquotes in the first column of the README's tables under
// the given headings.
Names readme_names(const std::string& readme, const std::vector<std::string>& headings) {
  Names names;
  std::istringstream lines(readme);
  bool listing = false;
  const std::regex name("`([A-Z][A-Z0-9]*(\\.[A-Z]+)?)`");
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("## ", 0) == 0) {
      listing = std::find(headings.begin(), headings.end(), line.substr(3)) != headings.end();
      continue;
    }
    if (!listing || line.rfind("| `", 0) != 0) continue;
    const std::string first_cell = line.substr(1, line.find('|', 1) - 1);
    for (std::sregex_iterator it(first_cell.begin(), first_cell.end(), name), end; it != end; ++it)
      names.insert((*it)[1].str());
  }
  return names;
}

TEST(Help, ListsEveryInputOutputAndKeyOfTheReadmeTables) {
  testing::ScratchDir dir;
  const testing::RunResult help = dir.norax({"--help"});
  ASSERT_EQ(0, help.exit_status);
  std::ifstream in(NORAX_README);
  ASSERT_TRUE(in) << NORAX_README;
  std::stringstream readme;
  readme << in.rdbuf();
  const Names from_help = help_names(help.out);
  const Names from_readme = readme_names(readme.str(), {"Input files", "The run profile", "Output files"});
  EXPECT_EQ(from_readme, from_help);
  // The names the help once left out, and a few of each kind.
  for (const char* name : {"NXNODES.CSV", "NXNODEMAP.CSV", "NXLINKS.GEOJSON", "LINKGEO", "GEHPCT", "PROFILE.MAS",
                           "VAVUZI.XXX", "NORAX.OUT", "STATCSV", "DBFONEWAY", "GLT"})
    EXPECT_EQ(1u, from_help.count(name)) << name;
}

}  // namespace
}  // namespace norax
