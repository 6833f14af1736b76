// The auxiliary file ZARNAUX.XXX read in step with the network. The links asked
// for are the ones the file holds (read beside it with a second reader), so the
// reader goes past its first record; the first input byte picks the node range.
#include "app/driver.h"
#include "input/auxiliary.h"
#include "fuzz_support.h"
#include "input/profile.h"
#include "base/report.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  const std::int32_t node_range = (data[0] & 1) ? 65535 : 9999;
  dir.write("ZARNAUX.XXX", fuzz::as_text(data + 1, size - 1));
  fuzz::StringConsole console;
  Report report;
  fuzz::run_reader([&] {
    report.create(dir.path());
    RunSettings settings;
    settings.profile_present = true;
    AuxSource aux;
    prepare_auxiliary(aux, dir.path(), settings, report, console.console);
    aux.open_aux(dir.path(), node_range, report);
    aux.start_aux();
    RecordFile beside;
    beside.open(dir.path() / "ZARNAUX.XXX", "ZARNAUX.XXX");
    std::vector<std::uint8_t> record;
    std::int32_t a = 1, b = 2;
    for (int k = 0; k < 10000; ++k) {
      if (beside.next(record) && record.size() >= 4) {
        a = load_i16(record.data());
        b = load_i16(record.data() + 2);
        if (node_range >= 32768 && a < 0) a += 65536;
        if (node_range >= 32768 && b < 0) b += 65536;
      }
      aux.lookup_aux(a, b, report);
    }
  });
  report.close();
  return 0;
}
