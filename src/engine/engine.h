// The evaluation engine: the single pass over the links of the loaded network.
//
// It prepares what the pass needs (statistics block, rates, auxiliary data,
// front pages), reads every link entry once in file order, classifies it into
// its cell and lane class, adds its measures, and hands the block to the
// report driver.
#pragma once

#include <array>
#include <cstdint>

#include "input/network.h"

namespace norax {

struct Run;

inline constexpr int k_group_factors = 50;

// The per-group factors of the volume sum: 1/G each with an even group
// weighting flag; otherwise the header's group value g (or, above ten groups,
// the number in its group value text) over 30000. Index 0..49.
std::array<float, k_group_factors> group_factors(const NetworkHeader& header);

// Speed class 1..10 (below 20 mph, then 5 mph steps, 60 and above) and fuel
// class 1..11 (the speed class, 65 and above in class 11).
int speed_class(float speed);
int fuel_class(float speed);

// Runs the evaluation and the reports of one run.
void evaluate(Run& run);

}  // namespace norax
