// The loaded-network file: the header record, then every link entry, read once
// under each facility-type coding (with a profile record and without).
#include "fuzz_support.h"
#include "input/network.h"

#include <vector>

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::run_reader([&] {
    RecordFile file;
    file.open_bytes(std::vector<std::uint8_t>(data, data + size), "VAVUZI.XXX");
    const NetworkHeader header = read_network_header(file);
    for (bool profile_present : {true, false}) {
      LinkReader reader(file, header, profile_present);
      Link link;
      while (reader.next(link)) {
      }
    }
  });
  return 0;
}
