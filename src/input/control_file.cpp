/*
 * Looks in VELMAR.CTL for the first FILEO key and writes its three-character value into a file
 * name's extension.
 */
#include "input/control_file.h"

#include "base/run_files.h"
#include "base/text_file.h"

namespace norax {

std::string apply_control_extension(const std::filesystem::path& dir, std::string name) {
  std::filesystem::path path = dir / k_control_file_name;
  if (!input_present(path, k_control_file_name)) return name;
  TextFile control = TextFile::open(path, k_control_file_name);
  std::string extension;
  bool found = false;
  while (control.next()) {
    // The loop stops at the first FILEO key, so any later one is ignored.
    if (control.text(2, 6) == "FILEO") {
      control.expect_next("the value record of FILEO (the file extension)");
      extension = control.text(1, 3);
      found = true;
      break;
    }
  }
  if (!found) return name;
  // Example: "ZARNAUX.XXX" padded to 32 characters has its full stop at index 7, so indexes 8-10
  // take the FILEO value. A name whose full stop lies beyond the first 29 characters is returned
  // as given.
  std::size_t limit = name.size() < 29 ? name.size() : 29;
  std::size_t stop = name.substr(0, limit).find('.');
  if (stop == std::string::npos) return name;
  // A short tail is padded with blanks so the replacement always covers three characters.
  if (name.size() < stop + 4) name.resize(stop + 4, ' ');
  name.replace(stop + 1, 3, extension);
  return name;
}

}  // namespace norax
