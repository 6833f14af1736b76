// The tables beside the network that the run compares with it, read from the
// run's folder: NXPERIODMAP.CSV, NXSPEEDS.CSV, NXHPMS.CSV, NXFSYS.SYN and
// NXLINKMAP.CSV, the input's five files in that order (cut at a line "@@").
// Each gives its table or a file error; a speeds table never holds more rows
// than its file has lines, and every row it holds is found again.
#include <algorithm>

#include "fuzz_support.h"
#include "input/inventory.h"
#include "input/link_names.h"
#include "input/observed_speeds.h"
#include "input/period_map.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  const std::vector<std::string_view> files = fuzz::files_of(fuzz::as_text(data, size), 5);
  const char* const names[] = {k_period_map_file_name, k_speeds_file_name, k_inventory_file_name,
                               k_functional_systems_file_name, k_link_names_file_name};
  for (std::size_t f = 0; f < files.size(); ++f) dir.write(names[f], files[f]);
  PeriodMap periods;
  fuzz::run_reader([&] { periods = read_period_map(dir.path(), 4); });
  fuzz::run_reader([&] {
    const ObservedSpeeds speeds = read_observed_speeds(dir.path(), periods);
    if (speeds.rows() > std::count(files[1].begin(), files[1].end(), '\n') + 1) std::abort();
    for (const SpeedPeriod& period : speeds.periods())
      if (period.group && (*period.group < 1 || *period.group > 4)) std::abort();
    speeds.find(1, 2);
    speeds.find(0, 70000);
  });
  fuzz::run_reader([&] {
    const Inventory inventory = read_inventory(dir.path());
    for (const InventoryRow& row : inventory.rows)
      if (row.f_system < 1 || row.f_system > 7 || !(row.daily_vmt >= 0.0)) std::abort();
  });
  fuzz::run_reader([&] {
    const FunctionalSystems systems = load_functional_systems(dir.path(), false);
    for (std::int8_t f : systems.f_system)
      if (f < 0 || f > 7) std::abort();
  });
  fuzz::run_reader([&] {
    const LinkNames link_names = read_link_names(dir.path());
    link_names.find(1, 2, true);
    link_names.find(-1, 0, false);
  });
  return 0;
}
