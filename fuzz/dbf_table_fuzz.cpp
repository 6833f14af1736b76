// The whole dBASE table: header, descriptors and records, loaded, merged and
// sorted as the run does with a table named in the profile. Every optional
// column is named, so every column rule is read.
#include "app/driver.h"
#include "input/dbf_reader.h"
#include "fuzz_support.h"

using namespace norax;

namespace {

std::string name11(const char* name) {
  std::string padded = name;
  padded.resize(11, ' ');
  return padded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  dir.write("LINKS.DBF", fuzz::as_text(data, size));
  fuzz::StringConsole console;
  Report report;
  fuzz::run_reader([&] {
    report.create(dir.path());
    RunSettings settings;
    settings.profile_present = true;
    settings.dbf_table_named = true;
    settings.dbf_table_name = "LINKS.DBF";
    settings.dbf_table_name.resize(80, ' ');
    const char* const names[] = {"ANODE", "BNODE", "SEQ", "CODE", "SL", "GROUP", "ZONE", "ONEWAY"};
    for (std::size_t k = 0; k < settings.dbf_field_names.size(); ++k) settings.dbf_field_names[k] = name11(names[k]);
    DbfLinkTable table = load_dbf_link_table(dir.path(), settings, report, console.console);
    for (std::size_t k = 1; k < table.links.size(); ++k) {
      const DbfLink& before = table.links[k - 1];
      const DbfLink& link = table.links[k];
      // The table comes out sorted by link, one entry per link.
      if (before.a_node > link.a_node || (before.a_node == link.a_node && before.b_node >= link.b_node))
        std::abort();
    }
  });
  report.close();
  return 0;
}
