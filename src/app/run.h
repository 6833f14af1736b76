// Everything one run owns, from the start of the run driver to the end of the
// process. Stages receive the Run (or the parts they need); nothing is global,
// so two runs in one process share nothing.
#pragma once

#include <filesystem>
#include <string>

#include "eval/evaluation.h"
#include "input/labels.h"
#include "input/network.h"
#include "base/record_file.h"
#include "base/console.h"
#include "input/profile.h"
#include "base/report.h"

namespace norax {

struct RunEnvironment {
  std::filesystem::path dir;                // the working directory of the run
  Console console;
  const char* source_date_epoch = nullptr;  // SOURCE_DATE_EPOCH, or null
};

// What the run is doing and the file it is reading or writing, kept up to
// date by the run driver: exhausted memory is reported with them.
struct RunStage {
  const char* what = "starting the run";
  std::string file = "NORAX.OUT";
};

struct Run {
  explicit Run(RunEnvironment environment) : env(std::move(environment)) {}

  RunEnvironment env;
  Report report;
  RunSettings settings;
  NetworkName network_name;
  RecordFile network;
  NetworkHeader header;
  TypeMaps types;
  std::string title = std::string(80, ' ');
  Evaluation eval;
  RunStage stage;
};

}  // namespace norax
