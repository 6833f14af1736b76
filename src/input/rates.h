// The rates file NXRATES.SYN and the rate tables of the analysis measures.
//
// Fixed-column text, 75 lines; every line holds up to 9 numbers, number k in
// columns 7k-6 to 7k-1 (column 7k is not read). A number without a decimal
// point is a whole number; a blank field is 0.
//   line 1-3    accident, injury, fatality rates by FT 1..9
//   line 4      cost per accident, per injury, per fatality (first 3 fields)
//   line 5-14   carbon monoxide, speed class 1..10 by FT
//   line 15-24  hydrocarbons, speed class 1..10
//   line 25-34  oxides of nitrogen, speed class 1..10
//   line 35-45  fuel, fuel class 1..11
//   line 46-55  construction cost, codes 1..9 then code 0 (row 10)
//   line 56-66  users cost, fuel class 1..11
//   line 67-75  maintenance cost, lane class 1..9
#pragma once

#include <array>
#include <filesystem>

namespace norax {

inline constexpr const char* k_rates_file_name = "NXRATES.SYN";
inline constexpr int k_rate_ft = 9;
inline constexpr int k_speed_classes = 10;
inline constexpr int k_fuel_classes = 11;
inline constexpr int k_cost_rows = 10;
inline constexpr int k_rate_lane_classes = 9;

// A row of rates by facility type; index 1..9 (index 0 unused).
using FtRates = std::array<float, k_rate_ft + 1>;

// All tables index from 1; index 0 is unused.
struct Rates {
  FtRates accident{};
  FtRates injury{};
  FtRates fatality{};
  std::array<float, 4> accident_costs{};  // [1] per accident, [2] per injury, [3] per fatality
  std::array<FtRates, k_speed_classes + 1> co{};
  std::array<FtRates, k_speed_classes + 1> hc{};
  std::array<FtRates, k_speed_classes + 1> nox{};
  std::array<FtRates, k_fuel_classes + 1> fuel{};
  std::array<FtRates, k_cost_rows + 1> construction{};  // row 10 is code 0
  std::array<FtRates, k_fuel_classes + 1> users{};
  std::array<FtRates, k_rate_lane_classes + 1> maintenance{};
};

// What a construction code of the auxiliary data means for the measures.
// Codes 0..10 are known; any other is an inconsistency, after which the run
// zeroes its construction cost.
inline constexpr bool construction_code_known(int code) { return code >= 0 && code <= 10; }
// New lanes a code adds per direction pair: codes 0..9 by the table below,
// none for any other code.
inline constexpr float k_new_lanes[10] = {0.0f, 1.0f, 2.0f, 3.0f, 1.0f, 1.0f, 2.0f, 1.0f, 2.0f, 3.0f};
inline constexpr float new_lanes_of_code(int code) { return code >= 0 && code <= 9 ? k_new_lanes[code] : 0.0f; }
// The row of the construction-cost table: codes 1..10 their own row; code 0
// and any other code row 10, the costs of code 0.
inline constexpr int k_cost_row_no_construction = 10;
inline constexpr int cost_row_of_code(int code) { return code >= 1 && code <= 10 ? code : k_cost_row_no_construction; }

// Reads NXRATES.SYN from `dir`. A missing file or one that ends
// before its 75th line is a file-layer error.
Rates read_rates(const std::filesystem::path& dir);

}  // namespace norax
