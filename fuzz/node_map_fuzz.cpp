// NXNODEMAP.CSV, read from the run's folder: a map or a file error, and never
// more nodes than the file has lines.
#include <algorithm>

#include "fuzz_support.h"
#include "input/node_map.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  const std::string_view text = fuzz::as_text(data, size);
  dir.write(k_node_map_file_name, text);
  fuzz::run_reader([&] {
    NodeMap map = read_node_map(dir.path());
    if (map.size() > static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'))) std::abort();
    for (std::int32_t node = 0; node <= 2; ++node) map.id(node);
  });
  return 0;
}
