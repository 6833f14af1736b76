// VELMAR.CTL and the network and auxiliary names it gives.
#include "fuzz_support.h"
#include "input/control_file.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  dir.write("VELMAR.CTL", fuzz::as_text(data, size));
  fuzz::run_reader([&] {
    std::string name = "VAVUZI.XXX";
    name.resize(32, ' ');
    if (apply_control_extension(dir.path(), name).size() != 32) std::abort();
    // A name whose full stop stands near its end.
    apply_control_extension(dir.path(), "ZARNAUX.");
  });
  return 0;
}
