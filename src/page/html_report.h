// NORAX.HTML: one self-contained page of the run's results, with charts.
//
// The page carries its CSS and its charts (inline SVG) in itself, and no
// reference to any other file or address, so it opens offline and prints; its
// only scripts are inline: the map's, and the one that sorts the lists of
// implausible links when there are any. Every chart stands beside a table of
// its numbers.
//
// Validation run: title, date; the verdict table (every criterion, its figure,
// its target and "meets" or "does not meet"); inputs and summary figures; the
// definitions of the fit figures; volume against count (every counted record,
// or a fixed sample above k_scatter_points) with the 45-degree line and the
// least-squares line; volume/count by facility type against its band; by area
// type; %RMSE by volume group against its targets; the GEH distribution;
// screenline deviations against the maximum-desirable-deviation curve (and
// the screenlines without counts); the 25 records with the largest absolute
// difference. A network without counts says so at the top and leaves out the
// sections that need them. Charts carry their verdicts in words or marks, so
// the page reads in black and white.
// Analysis run: miles at each level of service by facility class; VMT, VHT and
// delay; emissions and fuel; construction cost and new lane miles by
// construction code.
// Validation run with NXSPEEDS.CSV: observed against modelled speeds; with
// NXHPMS.CSV: the VMT against the road inventory (their criteria in the
// verdict table, which a network without counts shows with them alone).
// Both: the data checks, the implausible links among them. A run that
// evaluated no link says so at the top.
// Tables have captions, a head and header cells with their scope.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "export/output_files.h"
#include "eval/data_checks.h"
#include "eval/evaluated_link.h"
#include "eval/evaluation.h"
#include "eval/fit_statistics.h"
#include "eval/fit_table.h"
#include "input/labels.h"
#include "input/link_names.h"
#include "input/node_map.h"
#include "input/network.h"
#include "input/profile.h"

namespace norax {

class LinkMap;
struct Rates;

// What the page shows of a completed run; nothing of it is changed.
struct HtmlRun {
  const std::filesystem::path& dir;  // the run's directory: inputs are looked for, the page written there
  const RunSettings& settings;
  const NetworkName& network_name;
  const NetworkHeader& header;
  const TypeMaps& types;
  const std::string& title;
  const Evaluation& eval;
};

inline constexpr int k_code_rows = 12;  // construction codes 0..10, and any other

// Keeps what the analysis page needs of the link records: the new lane miles
// and cost by construction code (summed in double precision from the stored
// hundredths, as the exact tables are).
class HtmlLinkCollector : public LinkObserver {
 public:
  explicit HtmlLinkCollector(const Rates& rates) : m_rates(rates) {}
  void add(const EvaluatedLink& link) override;

  // Index 0..10 the code, 11 any other code.
  const std::array<double, k_code_rows>& code_miles() const { return m_code_miles; }
  const std::array<double, k_code_rows>& code_new_lane_miles() const { return m_code_new_lane_miles; }
  const std::array<double, k_code_rows>& code_cost() const { return m_code_cost; }
  // A code outside 0..10 was met: the construction cost is zeroed.
  bool code_inconsistency() const { return m_code_inconsistency; }

 private:
  const Rates& m_rates;
  std::array<double, k_code_rows> m_code_miles{};
  std::array<double, k_code_rows> m_code_new_lane_miles{};
  std::array<double, k_code_rows> m_code_cost{};
  bool m_code_inconsistency = false;
};

// What the page is written from besides the run's tables.
struct PageInputs {
  const DataChecks& checks;
  const HtmlLinkCollector* construction = nullptr;  // analysis runs
  const FitReport* fit = nullptr;                   // validation runs
  const FitTargets* targets = nullptr;              // with `fit`
  const NodeMap* node_ids = nullptr;                // original node ids, when given
  const LinkNames* link_names = nullptr;            // link ids, street names, count stations, when given
  const LinkMap* map = nullptr;                     // the map, with NXNODES.CSV
  // What the run made of each profile line, as norax --check lists it.
  const std::vector<ProfileFinding>* profile = nullptr;
  // The figures beside the fit of the counts (data checks, speeds), validation runs.
  FitExtras extras{};
};

// The page of a completed run, lines without their line ends.
std::vector<std::string> html_page(const HtmlRun& run, const PageInputs& inputs);

// Writes NORAX.HTML into the run's directory.
void write_html_report(const HtmlRun& run, const PageInputs& inputs);

}  // namespace norax
