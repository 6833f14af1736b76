/*
 * Formats the fit figures as NXFIT.CSV. fit_csv_lines builds the header and then one quoted,
 * comma-joined line per figure, and write_fit_csv writes those lines to the optional output file.
 */
#include "export/fit_csv.h"

#include "base/csv_text.h"
#include "base/text_output.h"
#include "export/output_files.h"

namespace norax {
namespace {

// An absent value becomes an empty field.
std::string optional_number(const std::optional<double>& value) { return value ? csv_number(*value) : ""; }

}  // namespace

std::vector<std::string> fit_csv_lines(const std::vector<FitFigure>& figures) {
  std::string header;
  for (std::string_view column : fit_csv::columns) header += (header.empty() ? "" : ",") + csv_field(column);
  std::vector<std::string> lines = {header};
  for (const FitFigure& figure : figures) {
    std::string line = csv_field(stratum_kind_name(figure.kind));
    line += ',' + csv_field(figure.stratum);
    line += ',' + csv_field(figure.measure);
    // A non-empty value_text takes precedence over the numeric value.
    line += ',' + (figure.value_text.empty() ? optional_number(figure.value) : csv_field(figure.value_text));
    line += ',' + optional_number(figure.target_low);
    line += ',' + optional_number(figure.target_high);
    line += ',' + csv_field(verdict_text(figure.verdict));
    line += ',' + csv_field(figure.period);
    line += ',' + csv_field(figure.vehicle_class);
    lines.push_back(std::move(line));
  }
  return lines;
}

void write_fit_csv(const std::filesystem::path& dir, const std::vector<FitFigure>& figures) {
  TextOutput file;
  create_optional_output(file, dir, k_fit_csv_file_name);
  for (const std::string& line : fit_csv_lines(figures)) file.line(line);
  file.close();
}

}  // namespace norax
