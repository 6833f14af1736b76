// What the evaluation of one run owns: the statistics block and its side
// tables, the rates, the screenline tallies and the files the link pass writes.
// The link pass is the only writer of the accumulators; the report driver then
// forms totals and derived measures, after which the pages only read.
#pragma once

#include <vector>

#include "engine/auxiliary.h"
#include "engine/evaluated_link.h"
#include "engine/rates.h"
#include "engine/screenlines.h"
#include "engine/stats.h"
#include "report/text_output.h"

namespace norax {

inline constexpr const char* k_screenline_export_file_name = "SCRNLINE.ASC";

struct Evaluation {
  int run_type = 1;  // 1 validation, 2 analysis
  StatsBlock STATS;
  float USERS_COST = 0.0f;
  float MAINT_COST = 0.0f;
  float ACCIDENT_COST = 0.0f;
  LosTable LOS_MILES;
  LosTable LOS_PERCENT;
  std::vector<NodePair> NOVOL_LIST;  // every pair is kept
  Rates rates;
  ScreenlineTables screenlines;
  UnmatchedRows aux_unmatched;  // dBASE rows no link matched
  SkipFile skip_file;
  TextOutput link_export;        // VAVUZI.ASC, during the link pass
  TextOutput screenline_export;  // SCRNLINE.ASC, from the end of the link pass
  // Told of every evaluated record when set (the optional machine-readable
  // outputs); not owned.
  LinkObserver* link_observer = nullptr;
};

}  // namespace norax
