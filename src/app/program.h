// The entry point of the program: arguments, the run, and the one place that
// decides what the console shows at the end and the exit status.
#pragma once

#include <string>
#include <vector>

#include "app/run.h"
#include "base/run_files.h"

namespace norax {

inline constexpr int k_exit_normal = 0;
inline constexpr int k_exit_abnormal = 1;
inline constexpr int k_exit_file_error = 2;
// A run ended by a signal exits with k_exit_signal_base (base/run_files.h)
// plus the signal's number.

// Runs the program with its command-line arguments (without the program name).
int run_program(const std::vector<std::string>& args, const RunEnvironment& environment);

}  // namespace norax
