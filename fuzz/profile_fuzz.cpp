// PROFILE.MAS, both passes.
#include "fuzz_support.h"
#include "input/profile.h"

using namespace norax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& dir = fuzz::scratch();
  dir.clear();
  fuzz::run_reader([&] {
    TextFile profile = TextFile::from_text(fuzz::as_text(data, size), "PROFILE.MAS");
    RunSettings settings;
    read_profile_first_pass(profile, settings, dir.path());
    read_profile_second_pass(profile, settings);
    // After both passes the table name and subtitle must be exactly 80 characters and each field
    // name 11; any input that leaves another width aborts as a finding.
    if (settings.dbf_table_name.size() != 80 || settings.subtitle.size() != 80) std::abort();
    for (const std::string& name : settings.dbf_field_names)
      if (name.size() != 11) std::abort();
  });
  return 0;
}
