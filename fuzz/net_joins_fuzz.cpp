// The tables norax-net build joins to the links of a small link table: the
// first byte's remainder of 4 picks --counts (0), --volumes (1), --speeds by
// link (2) or --speeds by tmc through a fixed --crosswalk (3), with 8 added the
// periods and classes are mapped onto two groups and two value columns, with
// 16 added the count columns are those of a wide table (AM, PM); the rest is
// that table.
#include <string>
#include <vector>

#include "net_support.h"
#include "net_verbs.h"

using namespace norax;

namespace {

// Two one-way links, an undirected one (two entries under one link_id) and
// one with a count of its own.
constexpr std::string_view k_links =
    "link_id,from_node_id,to_node_id,directed,capacity,length,free_speed,count\n"
    "1,1,2,true,1800,0.5,30,\n"
    "2,2,1,true,1800,0.5,30,\n"
    "3,2,3,false,900,1.25,45,\n"
    "\"4\",3,4,true,900,2,60,100\n";

// Road segments on the one-way links, one over two of them.
constexpr std::string_view k_crosswalk = "link_id,tmc,matched_length\n1,T1,0.3\n1,T2,0.2\n2,T2,0.5\n4,T3,2\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  dir.write("links.csv", k_links);
  dir.write("table.csv", fuzz::as_text(data + 1, size - 1));
  const char* const k_tables[] = {"--counts", "--volumes", "--speeds", "--speeds"};
  std::vector<std::string> args = {(dir.path() / "links.csv").string(), (dir.path() / "NET.V").string(),
                                   k_tables[data[0] % 4], (dir.path() / "table.csv").string()};
  if (data[0] % 4 == 3) {
    dir.write("crosswalk.csv", k_crosswalk);
    args.insert(args.end(), {"--crosswalk", (dir.path() / "crosswalk.csv").string()});
  }
  if ((data[0] & 8) != 0)
    args.insert(args.end(), {"--groups", "2", "--values", "2", "--weighting", "1", "--group-values", "30000,30000",
                             "--periods", "AM:1,PM:2", "--classes", "auto:1,truck:2", "--total", "Daily,all",
                             "--period-hours", "AM:3,Daily:24"});
  if ((data[0] & 16) != 0) args.insert(args.end(), {"--count-columns", "AM,PM"});
  const fuzz::QuietErrors quiet;
  fuzz::run_tool([&] { tools::build_verb(args); });
  return 0;
}
