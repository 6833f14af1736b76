/*
 * Builds the run environment from the process (current directory, standard streams, whether
 * standard error is a terminal, SOURCE_DATE_EPOCH) and passes the arguments to run_program.
 */
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/program.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  norax::RunEnvironment environment{".", norax::Console{std::cout, std::cin, std::cerr, isatty(STDERR_FILENO) == 1},
                                    std::getenv("SOURCE_DATE_EPOCH")};
  return norax::run_program(args, environment);
}
