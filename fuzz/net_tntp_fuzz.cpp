// norax-net tntp: NET.TNTP, FLOW.TNTP, a node file and a count table, the four
// files of the input cut at fuzz::k_file_separator (the last two given only
// when not empty). The first byte picks the options: 1 --clamp, 2 --renumber,
// 4 --length-unit km, 8 --capacity-factor 0.1.
#include <string>
#include <vector>

#include "net_support.h"
#include "net_verbs.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  const std::vector<std::string_view> files = fuzz::files_of(fuzz::as_text(data + 1, size - 1), 4);
  const char* const names[] = {"net.tntp", "flow.tntp", "node.tntp", "counts.csv"};
  std::vector<std::string> args;
  for (std::size_t f = 0; f < files.size(); ++f) {
    if (f >= 2 && files[f].empty()) continue;
    dir.write(names[f], files[f]);
    const std::string path = (dir.path() / names[f]).string();
    if (f == 2) args.emplace_back("--nodes");
    if (f == 3) args.emplace_back("--counts");
    args.push_back(path);
    if (f == 1) args.push_back((dir.path() / "NET.V").string());
  }
  if ((data[0] & 1) != 0) args.emplace_back("--clamp");
  if ((data[0] & 2) != 0) args.emplace_back("--renumber");
  if ((data[0] & 4) != 0) args.insert(args.end(), {"--length-unit", "km"});
  if ((data[0] & 8) != 0) args.insert(args.end(), {"--capacity-factor", "0.1"});
  const fuzz::QuietErrors quiet;
  fuzz::run_tool([&] { tools::tntp_verb(args); });
  return 0;
}
