// The figures of several runs side by side, and COMPARE.CSV.
//
// A figure of one run meets the same figure of another when table, stratum
// kind, stratum, measure, basis, period and class all agree. Facility classes meet by their
// facility-type cell, as the labels file numbers them: a validation run names
// its classes with the long labels and an analysis run with the short ones,
// and the figure takes the name the first run that has it gives. The
// measure's own name, not the report's wording of it, identifies it. A
// validation run and an analysis run give some measures the same name but a
// different meaning (volume over count, volume over capacity): their basis
// says which, so runs of different modes compare only what they share. The
// base of every difference is the first run.
//
// COMPARE.CSV, one row per figure and run:
//   table,stratum_kind,stratum,stratum_name,measure,label,basis,run,value,
//   difference,percent_change,target_low,target_high,verdict,period,class
// period and class: those of a fit figure by time period and vehicle class
// (NXFIT.CSV); empty for every other figure.
// difference = value - base value; percent_change = difference / base value
// x 100. A figure the run does not have, a difference without both values and
// a percentage of a base value of 0 are left empty.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run_outputs.h"

namespace norax::compare {

inline constexpr const char* k_compare_file = "COMPARE.CSV";

struct ComparedFigure {
  std::string table, stratum_kind, stratum, stratum_name, measure, label, basis;
  std::string period, vehicle_class;
  int slot = 0;
  int ft_cell = 0;  // a facility class's cell; 0 for any other stratum
  struct PerRun {
    bool present = false;
    std::optional<double> value, target_low, target_high;
    int decimals = 0;
    std::string verdict;
  };
  std::vector<PerRun> runs;  // by run, the base first

  std::optional<double> difference(std::size_t run) const;
  // The difference as COMPARE.CSV writes it: to the decimals of its operands.
  std::string difference_text(std::size_t run) const;
  std::optional<double> percent_change(std::size_t run) const;
  // Present in every run.
  bool shared() const;
};

// Every figure of every run, in the order the base gives them, then the
// figures of later runs that the base lacks.
std::vector<ComparedFigure> compare_figures(const std::vector<RunOutputs>& runs);

// Writes COMPARE.CSV as `file` and ".partial", a pending file to be renamed
// onto `file` with the rest of the comparison (base/run_files.h).
void write_compare_csv(const std::filesystem::path& file, const std::vector<RunOutputs>& runs,
                       const std::vector<ComparedFigure>& figures);

}  // namespace norax::compare
