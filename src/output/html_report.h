// NORAX.HTML: one self-contained page of the run's results, with charts.
//
// The page carries its CSS and its charts (inline SVG) in itself, and has no
// script and no reference to any other file or address, so it opens offline
// and prints. Every chart stands beside a table of its numbers.
//
// Validation run: title, date, inputs and summary figures; volume against
// count for every counted record with the 45-degree line and the least-squares
// line; volume/count by facility type against the target band; %RMSE by
// volume group against its targets; the GEH distribution; screenline
// deviations against the maximum-desirable-deviation curve; the 25 records with
// the largest absolute difference; the number of links without volume.
// Analysis run: miles at each level of service by facility class; VMT, VHT and
// delay; emissions and fuel; construction cost and new lane miles by
// construction code.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "eval/evaluated_link.h"
#include "eval/evaluation.h"
#include "eval/fit_statistics.h"
#include "input/labels.h"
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

inline constexpr const char* k_html_file_name = "NORAX.HTML";
inline constexpr int k_code_rows = 12;  // construction codes 0..10, and any other

// Keeps what the page needs of the link records: the counted records of a
// validation run, and the new lane miles and cost by construction code of an
// analysis run (summed as the link pass sums its slots).
class HtmlLinkCollector : public LinkObserver {
 public:
  HtmlLinkCollector(bool analysis, const Rates& rates) : m_analysis(analysis), m_rates(rates) {}
  void add(const EvaluatedLink& link) override;

  const std::vector<EvaluatedLink>& counted() const { return m_counted; }
  // Index 0..10 the code, 11 any other code.
  const std::array<double, k_code_rows>& code_miles() const { return m_code_miles; }
  const std::array<double, k_code_rows>& code_new_lane_miles() const { return m_code_new_lane_miles; }
  const std::array<double, k_code_rows>& code_cost() const { return m_code_cost; }
  // A code outside 0..10 was met: the construction cost is zeroed.
  bool code_inconsistency() const { return m_code_inconsistency; }

 private:
  bool m_analysis;
  const Rates& m_rates;
  std::vector<EvaluatedLink> m_counted;
  std::array<double, k_code_rows> m_code_miles{};
  std::array<double, k_code_rows> m_code_new_lane_miles{};
  std::array<double, k_code_rows> m_code_cost{};
  bool m_code_inconsistency = false;
};

// The page of a completed run, lines without their line ends; with the map
// of the links when `map` is given.
std::vector<std::string> html_page(const HtmlRun& run, const HtmlLinkCollector& links, const FitTargets& targets,
                                   const LinkMap* map = nullptr);

// Writes NORAX.HTML into the run's directory.
void write_html_report(const HtmlRun& run, const HtmlLinkCollector& links, const FitTargets& targets,
                       const LinkMap* map = nullptr);

}  // namespace norax
