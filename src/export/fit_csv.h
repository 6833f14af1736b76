// NXFIT.CSV: every figure of the fit statistics of a validation run, one row
// per stratum and measure:
//   stratum_kind,stratum,measure,value,target_low,target_high,verdict
// stratum_kind is system, facility_type, area_type, volume_group, screenline
// or parameter; verdict is "meets", "does not meet", or empty when the figure
// has no target (or no value to judge). Undefined figures and absent targets
// are empty. Lines end with CR LF.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "export/output_files.h"
#include "eval/fit_table.h"

namespace norax {


// The file's lines, header first, without their line ends.
std::vector<std::string> fit_csv_lines(const std::vector<FitFigure>& figures);

void write_fit_csv(const std::filesystem::path& dir, const std::vector<FitFigure>& figures);

}  // namespace norax
