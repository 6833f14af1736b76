// NXFIT.CSV: every figure of the fit statistics of a validation run, one row
// per stratum and measure:
//   stratum_kind,stratum,measure,value,target_low,target_high,verdict,period,class
// stratum_kind is system, facility_type, area_type, volume_group, screenline
// or parameter; verdict is "meets", "does not meet", or empty when the figure
// has no target (or no value to judge); period and class are empty for the
// whole-day figures. Undefined figures and absent targets
// are empty. Lines end with CR LF.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "export/output_files.h"
#include "eval/fit_table.h"

namespace norax {

// The columns of NXFIT.CSV in their order: the writer's names, which its
// readers use too.
namespace fit_csv {
inline constexpr std::string_view stratum_kind = "stratum_kind";
inline constexpr std::string_view stratum = "stratum";
inline constexpr std::string_view measure = "measure";
inline constexpr std::string_view value = "value";
inline constexpr std::string_view target_low = "target_low";
inline constexpr std::string_view target_high = "target_high";
inline constexpr std::string_view verdict = "verdict";
inline constexpr std::string_view period = "period";
inline constexpr std::string_view vehicle_class = "class";
inline constexpr std::string_view columns[] = {stratum_kind, stratum,     measure, value, target_low,
                                               target_high,  verdict,     period,  vehicle_class};
}  // namespace fit_csv

// The file's lines, header first, without their line ends.
std::vector<std::string> fit_csv_lines(const std::vector<FitFigure>& figures);

void write_fit_csv(const std::filesystem::path& dir, const std::vector<FitFigure>& figures);

}  // namespace norax
