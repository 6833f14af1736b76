// VAVUZI.ASC as the two-way merge reads it. The first input byte gives V (1..50)
// and the COUNTS switch; the rest is the file.
#include "fuzz_support.h"
#include "export/link_export.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  const int values = 1 + (data[0] & 0x7F) % 50;
  const bool counts = (data[0] & 0x80) != 0;
  dir.write("VAVUZI.ASC", fuzz::as_text(data + 1, size - 1));
  fuzz::run_reader([&] { write_two_way_export(dir.path(), values, counts); });
  return 0;
}
