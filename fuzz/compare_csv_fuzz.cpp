// norax-compare's CSV reader on one file: the header, then every record,
// each field read as text or, by the bits of the first byte (one bit per
// column, in turn), as a number; the fields of a record are as many as the
// header's names.
#include <cstdlib>

#include "csv_reader.h"
#include "fuzz_support.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  dir.write("T.CSV", fuzz::as_text(data + 1, size - 1));
  fuzz::run_reader([&] {
    compare::CsvReader file(dir.path() / "T.CSV", "T.CSV");
    const int columns = static_cast<int>(file.names().size());
    for (const std::string& name : file.names())
      if (file.column(name) < 0) std::abort();
    file.column("value");
    std::int64_t last_line = 0;
    while (file.next()) {
      if (file.line_number() <= last_line) std::abort();
      last_line = file.line_number();
      for (int c = 0; c < columns; ++c) {
        if ((data[0] >> (c % 8) & 1) != 0)
          file.number(c);
        else
          file.field(c);
      }
      file.field(-1);
    }
    file.required_column("value");
  });
  return 0;
}
