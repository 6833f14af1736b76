// norax --check: what a run in the folder would do, found without running it.
//
// Reads the run's files with the run's own readers and writes nothing (no
// report, no lock file, no export). Prints to standard output each input
// present or absent and what its absence means; each profile line taken as a
// key, with its value, and each line that looks like a key but is none, with
// the key it probably means; the outputs the run would write; and every
// problem the run would stop on that shows before it starts, each with what to
// do about it.
#pragma once

#include "app/run.h"

namespace norax {

// Checks the folder of `environment` and prints what it finds on its console.
// True when the run would go ahead; false when it would stop.
bool check_run_folder(const RunEnvironment& environment);

}  // namespace norax
