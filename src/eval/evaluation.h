// What the evaluation of one run owns: the statistics block and its side
// tables, the rates, the screenline tallies and the files the link pass writes.
// The link pass is the only writer of the accumulators; the report driver then
// forms totals and derived measures, after which the pages only read.
#pragma once

#include <vector>

#include "eval/evaluated_link.h"
#include "eval/period_fit.h"
#include "input/auxiliary.h"
#include "input/observed_speeds.h"
#include "input/rates.h"
#include "eval/screenlines.h"
#include "eval/stats.h"
#include "base/text_output.h"

namespace norax {

inline constexpr const char* k_screenline_export_file_name = "SCRNLINE.ASC";

// The sums of the statistics block and the level-of-service miles again in
// double precision, for the outputs beside the report (NXSTATS.CSV and
// NORAX.HTML): each link's measures formed in double from the values the
// network stores (distance and times in hundredths) and summed over the links,
// then the same totals and derived measures. NORAX.OUT keeps its
// single-precision figures, which may differ from these in the last digits.
// The link pass fills them only when `wanted`.
struct ExactTables {
  bool wanted = false;
  ExactStatsBlock stats;
  double users_cost = 0.0;
  double maint_cost = 0.0;
  ExactLosTable los_miles;
  ExactLosTable los_percent;
};

struct Evaluation {
  int run_type = 1;  // 1 validation, 2 analysis
  StatsBlock stats;
  float users_cost = 0.0f;
  float maint_cost = 0.0f;
  float accident_cost = 0.0f;
  LosTable los_miles;
  LosTable los_percent;
  ExactTables exact;
  std::vector<NodePair> no_volume_list;  // every pair is kept
  Rates rates;
  ScreenlineTables screenlines;
  SkipFile skip_file;
  AuxSource aux;                 // the auxiliary data joined to each link entry
  bool code_inconsistency = false;  // a construction code outside 0..10 was seen
  TextOutput screenline_export;  // SCRNLINE.ASC, from the end of the link pass
  // Told of every entry (the ASCII export) when set; not owned.
  LinkExportObserver* link_export = nullptr;
  // Told of every evaluated record when set (the optional machine-readable
  // outputs); not owned.
  LinkObserver* link_observer = nullptr;
  // Looked up for every evaluated record when set (NXSPEEDS.CSV); not owned.
  const ObservedSpeeds* observed_speeds = nullptr;
  // The counts by period and class (NXCOUNTS.CSV) when set and not empty;
  // not owned. The link pass fills `period_volumes`, one per row.
  const PeriodCounts* period_counts = nullptr;
  std::vector<PeriodVolume> period_volumes;
};

}  // namespace norax
