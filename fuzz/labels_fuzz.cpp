// NXLABELS.SYN and NXSCREEN.SYN. The first input byte picks a validation or an
// analysis run; the rest is the label file, up to a line "#SCREEN#" after
// which comes the screenline name file (absent without that line).
#include "app/driver.h"
#include "fuzz_support.h"
#include "input/labels.h"
#include "input/profile.h"
#include "base/report.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  std::string_view rest = fuzz::as_text(data + 1, size - 1);
  constexpr std::string_view k_split = "#SCREEN#\n";
  const std::size_t split = rest.find(k_split);
  if (split == std::string_view::npos) {
    dir.write("NXLABELS.SYN", rest);
  } else {
    dir.write("NXLABELS.SYN", rest.substr(0, split));
    dir.write("NXSCREEN.SYN", rest.substr(split + k_split.size()));
  }
  fuzz::StringConsole console;
  Report report;
  fuzz::run_reader([&] {
    report.create(dir.path());
    RunSettings settings;
    settings.analysis = (data[0] & 1) != 0;
    settings.validation = !settings.analysis;
    std::int16_t style = 2;
    TypeMaps maps;
    read_label_pages(dir.path(), settings, style, report, console.console, maps);
    // The grid the run goes on with must fit the tables.
    if (maps.ft_rows < 1 || maps.ft_rows > k_type_codes || maps.at_columns < 1 || maps.at_columns > k_type_codes)
      std::abort();
    for (int code = -1; code <= k_type_codes + 1; ++code) {
      ft_cell(maps, code);
      at_cell(maps, code);
    }
  });
  report.close();
  return 0;
}
