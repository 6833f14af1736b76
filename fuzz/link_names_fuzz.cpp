// NXLINKMAP.CSV, read from the run's folder: the texts or a file error, and
// never more entries than the file has lines.
#include <algorithm>

#include "fuzz_support.h"
#include "input/link_names.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  const std::string_view text = fuzz::as_text(data, size);
  dir.write(k_link_names_file_name, text);
  fuzz::run_reader([&] {
    LinkNames names = read_link_names(dir.path());
    if (names.size() > static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'))) std::abort();
    for (std::int32_t node = 0; node <= 2; ++node) names.find(node, node + 1, true);
  });
  return 0;
}
