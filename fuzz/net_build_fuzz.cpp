// norax-net build on a link table (LINKS.CSV) and the GMNS config.csv beside
// it, the two files of the input cut at fuzz::k_file_separator (config.csv is
// written only when not empty). The first byte picks the options: 1 --clamp,
// 2 --capacity-per-lane, 4 --renumber, 8 --keep-order, 16 two groups and
// three value columns, 32 --ft-map of two names, 64 14-bit node numbers.
#include <string>
#include <vector>

#include "net_support.h"
#include "net_verbs.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  const std::vector<std::string_view> files = fuzz::files_of(fuzz::as_text(data + 1, size - 1), 2);
  dir.write("links.csv", files[0]);
  if (!files[1].empty()) dir.write("config.csv", files[1]);
  std::vector<std::string> args = {(dir.path() / "links.csv").string(), (dir.path() / "NET.V").string()};
  const char* const flags[] = {"--clamp", "--capacity-per-lane", "--renumber", "--keep-order"};
  for (int bit = 0; bit < 4; ++bit)
    if ((data[0] >> bit & 1) != 0) args.emplace_back(flags[bit]);
  if ((data[0] & 16) != 0) args.insert(args.end(), {"--groups", "2", "--values", "3"});
  if ((data[0] & 32) != 0) args.insert(args.end(), {"--ft-map", "freeway:1,arterial:3"});
  if ((data[0] & 64) != 0) args.insert(args.end(), {"--packing", "0"});
  const fuzz::QuietErrors quiet;
  fuzz::run_tool([&] { tools::build_verb(args); });
  return 0;
}
