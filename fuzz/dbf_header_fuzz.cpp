// The dBASE table's header and field descriptors, listed into a report.
#include <sstream>

#include "input/dbf_reader.h"
#include "report/dbf_listing.h"
#include "fuzz_support.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  Report report;
  fuzz::run_reader([&] {
    report.create(dir.path());
    std::istringstream file{std::string(fuzz::as_text(data, size))};
    list_dbf_header(read_dbf_header(file, "LINKS.DBF"), report);
  });
  report.close();
  return 0;
}
