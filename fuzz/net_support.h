// What the fuzz targets of norax-net add to fuzz_support.h: the tool's one
// way out, Failure.
#pragma once

#include <cstdlib>

#include "fuzz_support.h"
#include "base/run_exit.h"
#include "net_csv.h"

namespace norax::fuzz {

// Runs `run` for norax-net, whose one way out is Failure, with a message.
template <typename Run>
void run_tool(Run&& run) {
  try {
    run();
  } catch (const tools::Failure& failure) {
    if (failure.message.empty()) std::abort();
  } catch (const RunExit& exit) {
    if (exit.message().empty()) std::abort();
  }
  tools::take_notes();
}

}  // namespace norax::fuzz
