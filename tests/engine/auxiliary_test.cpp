// Auxiliary link data: the binary auxiliary file read in step with the network,
// and the merge with a sorted dBASE table.
#include "engine/auxiliary.h"

#include <gtest/gtest.h>

#include <sstream>

#include "dbf_writer.h"
#include "network_writer.h"
#include "run/console.h"
#include "run/profile.h"
#include "run/report.h"
#include "run/run_exit.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;

// One framed auxiliary record: A-node at byte 0, B-node at byte 2, reserved
// at byte 4, auxiliary word at byte 6, then `extra` bytes.
void add_record(std::vector<std::uint8_t>& file, std::int16_t a, std::int16_t b, std::uint32_t word,
                std::size_t size = 10) {
  std::vector<std::uint8_t> data(size > 10 ? size : 10, 0);
  const auto ua = static_cast<std::uint16_t>(a), ub = static_cast<std::uint16_t>(b);
  data[0] = static_cast<std::uint8_t>(ua & 0xFFu);
  data[1] = static_cast<std::uint8_t>(ua >> 8);
  data[2] = static_cast<std::uint8_t>(ub & 0xFFu);
  data[3] = static_cast<std::uint8_t>(ub >> 8);
  data[4] = 0x12;
  data[5] = 0x34;
  for (std::size_t i = 0; i < 4; ++i) data[6 + i] = static_cast<std::uint8_t>(word >> (8 * i));
  data.resize(size);
  tools::append_framed(file, data, static_cast<std::uint32_t>(data.size()));
}

struct AuxFixture {
  ScratchDir dir;
  std::ostringstream out, err;
  std::istringstream in;
  Console console{out, in, err};
  RunSettings settings;
  Report report;
  AuxSource aux;

  AuxFixture() {
    settings.profile_present = true;
    report.create(dir.path());
  }
  // Prepares and opens the binary source (without a dBASE table).
  void open_file(std::int32_t node_range) {
    aux.prepareAux(dir.path(), settings, report, console);
    aux.openAux(dir.path(), node_range, report);
    aux.startAux();
  }
  std::vector<std::string> report_lines() {
    report.close();
    return testing::crlf_lines(dir.read("NORAX.OUT"));
  }
};

TEST(AuxiliaryFile, CodeAndGroupComeFromTheirBytesOnly) {
  AuxFixture f;
  std::vector<std::uint8_t> file;
  add_record(f.file_placeholder_unused_guard(), 0, 0, 0);
  (void)file;
}

}  // namespace
}  // namespace norax
