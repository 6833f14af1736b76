// The sections of NORAX.HTML, each a piece of markup: the fit sections of a
// validation run (with the verdict table at their head) and the data checks of
// every run. The page writer puts them in order.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "eval/data_checks.h"
#include "input/auxiliary.h"
#include "input/link_names.h"
#include "input/node_map.h"
#include "eval/fit_table.h"
#include "eval/fit_statistics.h"
#include "eval/speed_fit.h"
#include "eval/vmt_fit.h"

namespace norax {

struct TypeMaps;

// The words of a verdict on the page, and its table cell's class.
std::string verdict_words(Verdict verdict);
std::string verdict_class(Verdict verdict);

// The charts the whole-day sections and the sections of each period share.
// Volume against count: the points, the least-squares line of `fit`, and a
// note on the sample (empty for none); a note instead of the chart when a
// figure is out of range.
std::string scatter_chart(const std::vector<CountPoint>& points, const FitSummary& fit, int width, int height,
                          std::string_view title, std::string_view sample_text);
// %RMSE by volume group: the chart and its table.
std::pair<std::string, std::string> group_chart(std::string_view title, const std::vector<GroupFit>& groups);
// The GEH distribution of `counts` records: the chart, its table, the share
// below 5 as shown and its verdict against `geh_target`.
struct GehChart {
  std::string svg, table, share_text;
  Verdict verdict = Verdict::none;
};
GehChart geh_chart(std::string_view label, std::string_view heading, const std::array<int, k_geh_bins>& bins,
                   int counts, const std::optional<double>& share, double geh_target);

// The counts by period and class (NXCOUNTS.CSV): the table of verdicts, one
// row per period and one column per class, each cell "meets", "does not
// meet" or "not assessed" with the figures behind it (from the fit table's
// figures of the period and class, so that the page and NXFIT.CSV agree).
std::string period_matrix_section(const FitReport& fit, const std::vector<FitFigure>& figures);
// One section per period: for each class, volume against count, the GEH on
// hourly flows and %RMSE by volume group (and by truck volume group).
std::string period_sections(const FitReport& fit);

// Criteria met or not, one row each, with the counts of criteria met.
std::string verdict_section(const std::vector<FitFigure>& figures, const TypeMaps& types);
// What the fit figures mean, as the page computes them.
std::string definitions_section(double geh_percent, const FitTargets& targets);
std::string scatter_section(const FitReport& fit, const FitTargets& targets);
// The system's volume/count as the verdicts show it: three decimals, or more
// where fewer would put it on the other side of its band.
std::string system_volume_count_text(const FitSummary& system, const FitTargets& targets);
std::string facility_type_section(const FitReport& fit, const FitTargets& targets, const TypeMaps& types);
std::string area_type_section(const FitReport& fit, const TypeMaps& types);
std::string group_section(const FitReport& fit);
std::string geh_section(const FitReport& fit, double geh_percent, const FitTargets& targets);
std::string screenline_section(const FitReport& fit, const FitTargets& targets, const TypeMaps& types);
// With node ids (NXNODEMAP.CSV), each node also shows its original id.
std::string largest_section(const FitReport& fit, const NodeMap& node_ids, const LinkNames& link_names);

// Observed speeds against modelled ones: scatter plots by facility type,
// speed against volume/capacity, the table of mean speeds and gap bands.
std::string speed_section(const SpeedReport& report, const TypeMaps& types);
// The modelled daily VMT and lane miles against the road inventory, with verdicts.
std::string vmt_section(const VmtReport& report, const FitTargets& targets);

// What in the inputs a reviewer should know; `novol_report_pairs` is the
// length of the report's list of links without volume.
std::string data_checks_section(const DataChecks& checks, const UnmatchedRows& unmatched,
                                std::int64_t novol_report_pairs, const NodeMap& node_ids);
// "1042", or "1042 (N-17)" when the node map names the node.
std::string node_text(const NodeMap& node_ids, std::int32_t node);

// Text of an input file (labels, names, the title) for the page: without its
// padding, its code-page-437 bytes as UTF-8.
std::string page_text(const std::string& padded);
// "11 Freeways": a facility-type or area-type code and the label of the grid
// row or column it lands in.
std::string ft_name(const TypeMaps& types, int code);
std::string at_name(const TypeMaps& types, int code);

}  // namespace norax
