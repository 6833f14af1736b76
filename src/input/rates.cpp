/*
 * Reads NXRATES.SYN into Rates in the fixed order of its 75 lines. Each line goes through
 * rate_field, which takes number k from six fixed columns; most lines go through read_ft_line,
 * which first requires the next line to exist. The static_assert ties the number of lines the
 * sequence reads to the file's 75, so a table resized in rates.h must keep that sum.
 */
#include "input/rates.h"

#include <string>
#include <string_view>

#include "base/text_file.h"

namespace norax {
namespace {

constexpr int k_rates_lines = 75;
constexpr int k_field_columns = 6;
constexpr int k_field_stride = k_field_columns + 1;  // the 7th column is not read
constexpr int k_accident_cost_fields = 3;

// NXRATES.SYN in `dir`; a file-layer error when it is missing.
TextFile open_rates(const std::filesystem::path& dir) {
  return TextFile::open(dir / k_rates_file_name, k_rates_file_name);
}

// Number k (1-based) of the current line: columns 7k-6 to 7k-1.
float rate_field(const TextFile& file, int k) {
  // Field k spans columns 7k-6 to 7k-1: k=1 gives columns 1-6 and k=9 gives 57-62.
  int first = k_field_stride * k - k_field_columns;
  return file.real_field(first, first + k_field_columns - 1);
}

FtRates read_ft_line(TextFile& file, const std::string& what) {
  file.expect_next(what);
  FtRates row{};
  for (int ft = 1; ft <= k_rate_ft; ++ft) row[static_cast<std::size_t>(ft)] = rate_field(file, ft);
  return row;
}

template <std::size_t N>
void read_class_lines(TextFile& file, std::array<FtRates, N>& table, std::string_view what,
                      std::string_view class_name) {
  // Index 0 is skipped, so a table of N entries reads N-1 lines: co, with 11 entries, takes the
  // ten speed-class lines.
  for (std::size_t index = 1; index < N; ++index)
    table[index] = read_ft_line(file, std::string(what) + " of " + std::string(class_name) + " " + std::to_string(index));
}

}  // namespace

Rates read_rates(const std::filesystem::path& dir) {
  TextFile file = open_rates(dir);
  Rates rates;
  rates.accident = read_ft_line(file, "the accident rates");
  rates.injury = read_ft_line(file, "the injury rates");
  rates.fatality = read_ft_line(file, "the fatality rates");
  // Only the first three numbers of the cost line are read.
  file.expect_next("the accident costs");
  // The cost line uses rate_field directly, because only three fields fill indexes 1-3 of a
  // four-entry array.
  for (int k = 1; k <= k_accident_cost_fields; ++k) rates.accident_costs[static_cast<std::size_t>(k)] = rate_field(file, k);
  read_class_lines(file, rates.co, "the carbon monoxide rates", "speed class");
  read_class_lines(file, rates.hc, "the hydrocarbon rates", "speed class");
  read_class_lines(file, rates.nox, "the nitrogen oxide rates", "speed class");
  read_class_lines(file, rates.fuel, "the fuel rates", "fuel class");
  // Row 10 is labelled code 0 in messages through code % 10, since that row holds the costs of
  // code 0.
  for (int code = 1; code <= k_cost_rows; ++code)
    rates.construction[static_cast<std::size_t>(code)] =
        read_ft_line(file, "the construction costs of code " + std::to_string(code % k_cost_rows));
  read_class_lines(file, rates.users, "the users costs", "fuel class");
  read_class_lines(file, rates.maintenance, "the maintenance costs", "lane class");
  // The sequence must add up to the file's length: 3 + 1 + 30 + 22 + 10 + 9 = 75.
  static_assert(3 + 1 + 3 * k_speed_classes + 2 * k_fuel_classes + k_cost_rows + k_rate_lane_classes == k_rates_lines);
  return rates;
}

}  // namespace norax
