// NXRATES.SYN, read and printed on the rate pages.
#include "engine/rates.h"
#include "fuzz_support.h"
#include "run/report.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  dir.write("NXRATES.SYN", fuzz::as_text(data, size));
  Report report;
  fuzz::run_reader([&] {
    report.create(dir.path());
    const Rates rates = readRates(dir.path());
    printRatePages(report, rates);
  });
  report.close();
  return 0;
}
