// The link pass: the single pass over the links of the loaded network.
//
// It reads every link entry once in file order, classifies it into its cell
// and lane class and adds its measures into the evaluation's tables. It
// writes no page: the run driver writes the pages before and after it.
#pragma once

#include <array>
#include <cstdint>

#include <filesystem>

#include "eval/evaluation.h"
#include "input/labels.h"
#include "input/network.h"

namespace norax {

class Report;
struct Console;
struct RunSettings;

// What the link pass reads and where it adds. The report takes the lines of
// problems the pass reports and survives; the console its notices.
struct LinkPassInputs {
  const RunSettings& settings;
  const NetworkHeader& header;
  const TypeMaps& types;
  RecordFile& network;
  Report& report;
  const Console& console;
  Evaluation& eval;
};

inline constexpr int k_group_factors = 50;

// The per-group factors of the volume sum: 1/G each with an even group
// weighting flag; otherwise the header's group value g (or, above ten groups,
// the number in its group value text) over 30000. Index 0..49.
std::array<float, k_group_factors> group_factors(const NetworkHeader& header);

// Speed class 1..10 (below 20 mph, then 5 mph steps, 60 and above) and fuel
// class 1..11 (the speed class, 65 and above in class 11).
int speed_class(float speed);
int fuel_class(float speed);

// Clears the accumulators and side tables and sizes the statistics block to
// the grid of `types`.
void start_evaluation(Evaluation& eval, const TypeMaps& types);

// Reads every link entry and adds its measures. The auxiliary source must be
// prepared and the cell maps final; the link export, when set, receives every
// entry.
void run_link_pass(const LinkPassInputs& inputs);

// The end of the pass: the skipped-links notice, the level-of-service shares
// and, after a construction-code inconsistency, the construction cost zeroed.
void finish_link_pass(Evaluation& eval, const TypeMaps& types, const Console& console);

}  // namespace norax
