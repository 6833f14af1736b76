/*
 * Lines up the figures of several runs under one key, keeps each run's value, decimals, targets
 * and verdict beside the others, and writes them out one row per figure and run. Runs are taken in
 * the order given. The first run is the base that every difference and percentage is measured
 * from, and figures enter the table in the order they are first met.
 */
#include "figure_table.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "base/csv_text.h"
#include "base/text_output.h"
#include "base/difference_text.h"

namespace norax::compare {

std::optional<double> ComparedFigure::difference(std::size_t run) const {
  const std::optional<double>& base = runs[0].value;
  const std::optional<double>& value = runs[run].value;
  if (!base || !value) return std::nullopt;
  return *value - *base;
}

std::string ComparedFigure::difference_text(std::size_t run) const {
  const std::optional<double> change = difference(run);
  if (!change) return "";
  // Rounded to the larger count of decimals: a base of "12.5" and a value of "12.75" give 2.
  return norax::difference_text(*change, std::max(runs[0].decimals, runs[run].decimals));
}

std::optional<double> ComparedFigure::percent_change(std::size_t run) const {
  const std::optional<double> change = difference(run);
  // A base of 40 and a value of 50 give 10 / 40 x 100 = 25; a zero base gives nothing rather than
  // an infinity.
  if (!change || *runs[0].value == 0.0) return std::nullopt;
  return *change / *runs[0].value * 100.0;
}

bool ComparedFigure::shared() const {
  for (const PerRun& r : runs)
    if (!r.present) return false;
  return true;
}

std::vector<ComparedFigure> compare_figures(const std::vector<RunOutputs>& runs) {
  using Key = std::tuple<std::string, std::string, std::string, int, std::string, std::string, std::string, std::string>;
  std::map<Key, std::size_t> index;
  std::vector<ComparedFigure> figures;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    for (const RunFigure& f : runs[r].figures) {
      // A facility class of NXSTATS.CSV by its cell; every other stratum by its name.
      const bool by_cell = f.ft_cell != 0;
      const Key key{f.table, f.stratum_kind, by_cell ? std::string() : f.stratum, f.ft_cell, f.measure, f.basis,
                    f.period, f.vehicle_class};
      // A key met first in a later run is appended after every earlier figure, with a slot for
      // each run.
      auto [at, inserted] = index.try_emplace(key, figures.size());
      if (inserted) {
        ComparedFigure c;
        c.table = f.table;
        c.stratum_kind = f.stratum_kind;
        c.stratum = f.stratum;
        c.stratum_name = f.stratum_name;
        c.measure = f.measure;
        c.label = f.label;
        c.basis = f.basis;
        c.period = f.period;
        c.vehicle_class = f.vehicle_class;
        c.slot = f.slot;
        c.ft_cell = f.ft_cell;
        c.runs.resize(runs.size());
        figures.push_back(std::move(c));
      }
      // Should one run give the same key twice, the values of its later figure replace the
      // earlier.
      ComparedFigure::PerRun& p = figures[at->second].runs[r];
      p.present = true;
      p.value = f.value;
      p.decimals = f.decimals;
      p.target_low = f.target_low;
      p.target_high = f.target_high;
      p.verdict = f.verdict;
    }
  }
  // One name for each facility class across the tables: the one the
  // earliest run that has the class gives it (a validation run's long label
  // names the delay of an analysis run too).
  std::map<int, std::string> class_names;
  // Figures are in first-met order, so try_emplace keeps the name of the earliest figure with the
  // class.
  for (const ComparedFigure& f : figures)
    if (f.ft_cell != 0) class_names.try_emplace(f.ft_cell, f.stratum);
  for (ComparedFigure& f : figures)
    if (f.ft_cell != 0) f.stratum = class_names.at(f.ft_cell);
  return figures;
}

void write_compare_csv(const std::filesystem::path& file, const std::vector<RunOutputs>& runs,
                       const std::vector<ComparedFigure>& figures) {
  TextOutput out;
  out.create_pending(file, file.string());
  out.line(
      "table,stratum_kind,stratum,stratum_name,measure,label,basis,run,value,difference,percent_change,target_low,"
      "target_high,verdict,period,class");
  auto number = [](const std::optional<double>& v) { return v ? csv_number(*v) : std::string(); };
  for (const ComparedFigure& f : figures) {
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const ComparedFigure::PerRun& p = f.runs[r];
      std::string line;
      // Eight text fields, each followed by a comma, then the numbers; period and class close the
      // row.
      for (const std::string* text : {&f.table, &f.stratum_kind, &f.stratum, &f.stratum_name, &f.measure, &f.label, &f.basis,
                                      &runs[r].name})
        line += csv_field(*text) + ",";
      line += number(p.value) + "," + f.difference_text(r) + "," + number(f.percent_change(r)) + ",";
      line += number(p.target_low) + "," + number(p.target_high) + "," + csv_field(p.verdict);
      line += "," + csv_field(f.period) + "," + csv_field(f.vehicle_class);
      out.line(line);
    }
  }
  out.close();
}

}  // namespace norax::compare
