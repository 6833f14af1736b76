#include "eval/fit_statistics.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "base/fixed_text.h"
#include "base/number_fields.h"
#include "base/shortest_text.h"
#include "eval/screenlines.h"
#include "base/run_files.h"
#include "base/text_file.h"

namespace norax {
namespace {

constexpr int k_max_type_code = 99;

std::string whole_text(double value) { return fixed_text(value, 0); }

// Number text of a message: as short as it reads back.
std::string number_text(double value) { return shortest_text(value); }

// The fields of a target record, each read once, so that what stands outside
// them can be checked after.
class TargetRecord {
 public:
  explicit TargetRecord(const TextFile& file) : m_file(file) {}

  // The one number in columns first..last; `what` names it in messages.
  double number(int first, int last, std::string_view what) {
    m_fields.push_back({first, last});
    std::string text = m_file.text(first, last);
    const std::size_t begin = text.find_first_not_of(' ');
    const std::string columns = "columns " + std::to_string(first) + "-" + std::to_string(last);
    if (begin == std::string::npos) m_file.fail(columns + " (" + std::string(what) + ") are blank");
    text = text.substr(begin, text.find_last_not_of(' ') + 1 - begin);
    if (text.find(' ') != std::string::npos)
      m_file.fail(columns + " (" + std::string(what) + ") hold \"" + text + "\", not one number");
    double value = 0.0;
    if (!parse_decimal_number(text, value))
      m_file.fail(columns + " (" + std::string(what) + "): invalid number: \"" + text + "\"");
    m_given = text.front() == '+' ? text.substr(1) : text;
    return value;
  }

  // The text of the last number read, as given (without a leading "+").
  const std::string& given() const { return m_given; }

  double whole(int first, int last, std::string_view what, double lowest, double highest) {
    const double value = number(first, last, what);
    if (value != std::floor(value) || value < lowest || value > highest)
      m_file.fail(std::string(what) + " " + number_text(value) + " must be a whole number from " +
                  number_text(lowest) + " to " + number_text(highest));
    return value;
  }

  double percent(int first, int last, std::string_view what) {
    const double value = number(first, last, what);
    if (value < 0.0 || value > 100.0)
      m_file.fail(std::string(what) + " " + number_text(value) + " lies outside 0 to 100");
    return value;
  }

  // Fails when anything but blanks stands beyond the kind (columns 1-3) and
  // the fields read.
  void check_rest(std::string_view kind) const {
    const std::string& record = m_file.record();
    for (std::size_t at = 3; at < record.size(); ++at) {
      const int column = static_cast<int>(at) + 1;
      bool inside = false;
      for (const auto& [first, last] : m_fields) inside = inside || (column >= first && column <= last);
      if (inside || record[at] == ' ') continue;
      std::string fields;
      for (const auto& [first, last] : m_fields)
        fields += (fields.empty() ? "" : ", ") + std::to_string(first) + "-" + std::to_string(last);
      m_file.fail("column " + std::to_string(column) + " lies outside the fields of a " + std::string(kind) +
                  " record (columns " + fields + ")");
    }
  }

 private:
  const TextFile& m_file;
  std::vector<std::pair<int, int>> m_fields;
  std::string m_given;
};

}  // namespace

VolumeCountBand FitTargets::band_for(int ft_code) const {
  VolumeCountBand every_type{0, 0.0, 0.0, "", ""};
  for (const VolumeCountBand& band : bands) {
    if (band.ft_code == ft_code) return band;
    if (band.ft_code == 0) every_type = band;
  }
  every_type.ft_code = ft_code;
  return every_type;
}

std::size_t FitTargets::group_of(double count) const {
  std::size_t index = 0;
  for (std::size_t g = 1; g < groups.size(); ++g)
    if (count >= groups[g].lowest_count) index = g;
  return index;
}

std::string FitTargets::group_label(std::size_t group) const {
  const std::string low = group == 0 ? "0" : whole_text(groups[group].lowest_count);
  if (group + 1 >= groups.size()) return low + "+";
  return low + "-" + whole_text(groups[group + 1].lowest_count - 1.0);
}

double FitTargets::max_deviation(double count) const {
  if (curve.empty()) return 0.0;
  if (count <= curve.front().count) return curve.front().deviation;
  for (std::size_t p = 1; p < curve.size(); ++p) {
    if (count <= curve[p].count) {
      const CurvePoint& a = curve[p - 1];
      const CurvePoint& b = curve[p];
      return a.deviation + (b.deviation - a.deviation) * (count - a.count) / (b.count - a.count);
    }
  }
  return curve.back().deviation;
}

FitTargets default_fit_targets() {
  FitTargets targets;
  targets.groups = {{0.0, 100.0, "100"},    {5000.0, 45.0, "45"},  {10000.0, 35.0, "35"}, {15000.0, 30.0, "30"},
                    {20000.0, 27.0, "27"},   {30000.0, 25.0, "25"}, {50000.0, 20.0, "20"}, {60000.0, 19.0, "19"}};
  targets.bands = {{0, 0.90, 1.10, "0.90", "1.10"}};
  targets.curve = {{1000.0, 60.0},   {2500.0, 55.0},   {5000.0, 45.0},   {10000.0, 35.0}, {25000.0, 27.0},
                   {50000.0, 21.0},  {100000.0, 17.0}, {150000.0, 15.0}, {200000.0, 13.0}};
  targets.geh_share_target = 85.0;
  targets.geh_share_target_given = "85";
  return targets;
}

FitTargets read_fit_targets(TextFile& file) {
  FitTargets read = default_fit_targets();
  bool have_groups = false, have_curve = false;
  std::vector<VolumeCountBand> bands = read.bands;
  while (file.next()) {
    const std::string kind = file.text(1, 3);
    if (kind == "   " || kind[0] == '*') continue;
    TargetRecord record(file);
    if (kind == "RNG") {
      const double lowest = record.whole(5, 14, "lowest count of a volume group", 0.0, 1e9);
      const double target = record.percent(15, 24, "%RMSE target");
      const std::string target_given = record.given();
      if (!have_groups) read.groups.clear();
      if (!read.groups.empty() && lowest <= read.groups.back().lowest_count)
        file.fail("volume groups must ascend: " + number_text(lowest) + " follows " +
                  number_text(read.groups.back().lowest_count));
      read.groups.push_back({lowest, target, target_given});
      have_groups = true;
    } else if (kind == "VCB") {
      const int code = static_cast<int>(record.whole(5, 14, "facility-type code", 0.0, k_max_type_code));
      const double low = record.number(15, 24, "lowest volume/count");
      const std::string low_given = record.given();
      const double high = record.number(25, 34, "highest volume/count");
      const std::string high_given = record.given();
      if (low <= 0.0 || low > high)
        file.fail("volume/count band " + number_text(low) + " to " + number_text(high) +
                  ": the lowest must lie above 0 and not above the highest");
      std::erase_if(bands, [&](const VolumeCountBand& band) { return band.ft_code == code; });
      bands.push_back({code, low, high, low_given, high_given});
    } else if (kind == "MDD") {
      const double count = record.whole(5, 14, "screenline count", 0.0, 1e9);
      const double deviation = record.percent(15, 24, "maximum desirable deviation");
      if (!have_curve) read.curve.clear();
      if (!read.curve.empty() && count <= read.curve.back().count)
        file.fail("curve points must ascend: " + number_text(count) + " follows " +
                  number_text(read.curve.back().count));
      read.curve.push_back({count, deviation});
      have_curve = true;
    } else if (kind == "GEH") {
      read.geh_share_target = record.percent(15, 24, "share of links with GEH below 5");
      read.geh_share_target_given = record.given();
    } else {
      file.fail("unknown record kind \"" + kind + "\" (RNG, VCB, MDD or GEH)");
    }
    record.check_rest(kind);
  }
  read.bands = bands;
  return read;
}

FitTargets load_fit_targets(const std::filesystem::path& dir) {
  if (!input_present(dir / k_target_file_name, k_target_file_name)) return default_fit_targets();
  TextFile file = TextFile::open(dir / k_target_file_name, k_target_file_name);
  return read_fit_targets(file);
}

void FitAccumulator::add(double volume, double count, double geh_value) {
  ++m_n;
  m_sum_v += volume;
  m_sum_c += count;
  // Running means and sums of products of deviations from them (Welford's
  // update), so that counts clustered about a large mean lose no digits.
  const double n = m_n;
  const double dv = volume - m_mean_v;
  const double dc = count - m_mean_c;
  m_mean_v += dv / n;
  m_mean_c += dc / n;
  m_s_vv += dv * (volume - m_mean_v);
  m_s_cc += dc * (count - m_mean_c);
  m_s_vc += dv * (count - m_mean_c);
  m_sum_sq_diff += (volume - count) * (volume - count);
  if (geh_value < k_geh_limit) ++m_geh_below_5;
}

FitSummary FitAccumulator::summary() const {
  FitSummary fit;
  fit.counts = m_n;
  fit.total_volume = m_sum_v;
  fit.total_count = m_sum_c;
  if (m_n == 0) return fit;
  const double n = m_n;
  fit.geh_below_5_share = 100.0 * m_geh_below_5 / n;
  if (m_sum_c != 0.0) {
    fit.volume_over_count = m_sum_v / m_sum_c;
    fit.percent_difference = (m_sum_v - m_sum_c) / m_sum_c * 100.0;
  }
  if (m_n >= 2) {
    fit.rmse = std::sqrt(m_sum_sq_diff / (n - 1.0));
    if (m_sum_c != 0.0) fit.percent_rmse = *fit.rmse / (m_sum_c / n) * 100.0;
    // The least-squares line and the correlation from the centred sums; R^2
    // cannot exceed 1, and rounding is kept from making it.
    if (m_s_cc > 0.0) {
      fit.slope = m_s_vc / m_s_cc;
      fit.intercept = m_mean_v - *fit.slope * m_mean_c;
      if (m_s_vv > 0.0) fit.r_squared = std::min(1.0, m_s_vc * m_s_vc / (m_s_cc * m_s_vv));
    }
  }
  return fit;
}

namespace {

// A well-mixed 64-bit hash (splitmix64), for a sample that is the same on
// every run.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

template <typename T>
void keep_smallest(std::vector<std::pair<FitCollector::Ranked, T>>& heap, std::size_t limit,
                   FitCollector::Ranked rank, const T& value) {
  auto less = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (heap.size() < limit) {
    heap.emplace_back(rank, value);
    std::push_heap(heap.begin(), heap.end(), less);
  } else if (rank < heap.front().first) {
    std::pop_heap(heap.begin(), heap.end(), less);
    heap.back() = {rank, value};
    std::push_heap(heap.begin(), heap.end(), less);
  }
}

}  // namespace

FitCollector::FitCollector(const FitTargets& targets) : m_targets(targets), m_by_group(targets.groups.size()) {}

void FitCollector::add(const EvaluatedLink& link) {
  const std::uint64_t order = m_records++;
  const bool crossing = link.screenline >= 1 && link.screenline < k_screenlines;
  if (crossing) ++m_crossings[static_cast<std::size_t>(link.screenline)];
  if (!link.counted()) return;
  if (crossing) ++m_counted_crossings[static_cast<std::size_t>(link.screenline)];
  const double v = static_cast<double>(link.volume);
  const double c = static_cast<double>(link.count);
  const double g = link.geh;
  m_system.add(v, c, g);
  if (link.ft_code >= 1 && link.ft_code <= k_max_type_code) m_by_ft[static_cast<std::size_t>(link.ft_code)].add(v, c, g);
  if (link.at_code >= 1 && link.at_code <= k_max_type_code) m_by_at[static_cast<std::size_t>(link.at_code)].add(v, c, g);
  if (!m_by_group.empty()) m_by_group[m_targets.group_of(c)].add(v, c, g);
  // A GEH that is not a number counts in the last bin.
  const int bin = g >= 0.0 && g < k_geh_bins - 1 ? static_cast<int>(g) : k_geh_bins - 1;
  m_geh_bins[static_cast<std::size_t>(bin)] += 1;
  keep_smallest(m_sample, k_scatter_points, Ranked{static_cast<double>(mix(order) >> 11), order}, CountPoint{c, v});
  keep_smallest(m_largest, k_largest_differences, Ranked{-std::fabs(v - c), order}, link);
}

FitReport FitCollector::report(const ScreenlineTables& screenlines) const {
  FitReport report;
  report.system = m_system.summary();
  for (int code = 1; code <= k_max_type_code; ++code) {
    const FitSummary ft = m_by_ft[static_cast<std::size_t>(code)].summary();
    if (ft.counts > 0) report.by_ft_code.push_back({code, ft});
    const FitSummary at = m_by_at[static_cast<std::size_t>(code)].summary();
    if (at.counts > 0) report.by_at_code.push_back({code, at});
  }
  for (std::size_t g = 0; g < m_by_group.size(); ++g)
    report.by_group.push_back({m_targets.group_label(g), m_targets.groups[g].rmse_target,
                               m_targets.groups[g].rmse_target_given, m_by_group[g].summary()});
  // Screenline 99 is the list of single links, not a cut across the network.
  for (int s = 1; s < k_screenlines; ++s) {
    const std::size_t index = static_cast<std::size_t>(s);
    if (m_crossings[index] == 0) continue;
    ScreenlineFit fit;
    fit.screenline = s;
    fit.crossings = m_crossings[index];
    fit.counted_crossings = m_counted_crossings[index];
    fit.volume = screenlines.exact_vol[index];
    fit.count = screenlines.exact_ref[index];
    if (fit.count != 0.0) fit.deviation = (fit.volume - fit.count) / fit.count * 100.0;
    fit.max_deviation = m_targets.max_deviation(fit.count);
    report.screenlines.push_back(fit);
  }
  report.geh_bins = m_geh_bins;
  report.scatter_sampled = m_system.summary().counts > static_cast<int>(k_scatter_points);
  std::vector<std::pair<Ranked, CountPoint>> sample = m_sample;
  std::sort(sample.begin(), sample.end(), [](const auto& a, const auto& b) { return a.first.order < b.first.order; });
  for (const auto& [rank, point] : sample) report.scatter.push_back(point);
  std::vector<std::pair<Ranked, EvaluatedLink>> largest = m_largest;
  std::sort(largest.begin(), largest.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [rank, link] : largest) report.largest.push_back(link);
  return report;
}

}  // namespace norax
