// norax-compare: finished runs side by side (see compare_command.h).
#include <iostream>
#include <string>
#include <vector>

#include "compare_command.h"

int main(int argc, char** argv) {
  return norax::compare::run_compare(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
