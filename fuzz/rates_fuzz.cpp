// NXRATES.SYN, read and printed on the rate pages.
#include "input/rates.h"
#include "report/rate_pages.h"
#include "fuzz_support.h"
#include "base/report.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  dir.write("NXRATES.SYN", fuzz::as_text(data, size));
  Report report;
  fuzz::run_reader([&] {
    // The report is created inside run_reader, so a failure to create it is handled as a reader
    // failure.
    report.create(dir.path());
    const Rates rates = read_rates(dir.path());
    write_rate_pages(report, rates);
  });
  // Closed after run_reader returns, whether or not reading and printing got through.
  report.close();
  return 0;
}
