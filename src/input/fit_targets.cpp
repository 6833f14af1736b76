/*
 * Reads the fit-target file, a fixed-column text file whose records are keyed by a three-letter
 * kind in columns 1-3, into FitTargets, starting from built-in defaults, and answers lookups on
 * the result. read_fit_targets walks the records in order. Each record's fields are read through a
 * TargetRecord, which notes their column ranges so that check_rest can reject stray text. A PER
 * record opens a period section: later RNG, VCB, GEH and TRG records go to that period, and
 * for_period overlays them on the whole-day targets. TRK and MDD records must come before the
 * first PER record.
 */
#include "input/fit_targets.h"

#include <algorithm>
#include <cmath>

#include "base/fixed_text.h"
#include "base/number_fields.h"
#include "base/run_files.h"
#include "base/shortest_text.h"
#include "base/text_file.h"
#include "input/labels.h"

namespace norax {
namespace {

// Group labels show whole counts, so no decimals are printed.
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
    // The range is noted before any check, so check_rest counts these columns as belonging to a
    // field.
    m_fields.push_back({first, last});
    std::string text = m_file.text(first, last);
    const std::size_t begin = text.find_first_not_of(' ');
    const std::string columns = "columns " + std::to_string(first) + "-" + std::to_string(last);
    if (begin == std::string::npos) m_file.fail(columns + " (" + std::string(what) + ") are blank");
    // Trims surrounding blanks: "  12.5 " becomes "12.5".
    text = text.substr(begin, text.find_last_not_of(' ') + 1 - begin);
    // An inner blank, as in "1 2", is rejected rather than read as 1.
    if (text.find(' ') != std::string::npos)
      m_file.fail(columns + " (" + std::string(what) + ") hold \"" + text + "\", not one number");
    double value = 0.0;
    if (!parse_decimal_number(text, value))
      m_file.fail(columns + " (" + std::string(what) + "): invalid number: \"" + text + "\"");
    // Keeps the number as typed so it can be shown later, so "+0.90" is kept as "0.90", while
    // "0.900" keeps its trailing zero.
    m_given = text.front() == '+' ? text.substr(1) : text;
    return value;
  }

  // The text of the last number read, as given (without a leading "+").
  const std::string& given() const { return m_given; }

  double whole(int first, int last, std::string_view what, double lowest, double highest) {
    const double value = number(first, last, what);
    // Both bounds are inclusive; 3.5, or a value past `highest`, fails.
    if (value != std::floor(value) || value < lowest || value > highest)
      m_file.fail(std::string(what) + " " + number_text(value) + " must be a whole number from " +
                  number_text(lowest) + " to " + number_text(highest));
    return value;
  }

  double percent(int first, int last, std::string_view what) {
    const double value = number(first, last, what);
    // 0 and 100 themselves are accepted.
    if (value < 0.0 || value > 100.0)
      m_file.fail(std::string(what) + " " + number_text(value) + " lies outside 0 to 100");
    return value;
  }

  // The name in columns first..last, blanks around it dropped; a blank field
  // is an error.
  std::string name(int first, int last, std::string_view what) {
    m_fields.push_back({first, last});
    const std::string text = m_file.text(first, last);
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
      m_file.fail("columns " + std::to_string(first) + "-" + std::to_string(last) + " (" + std::string(what) +
                  ") are blank");
    return text.substr(begin, text.find_last_not_of(' ') + 1 - begin);
  }

  // Fails when anything but blanks stands beyond the kind (columns 1-3) and
  // the fields read.
  void check_rest(std::string_view kind) const {
    const std::string& record = m_file.record();
    // Index 3 is column 4. That column belongs to no field of any record, so it must be blank. For
    // an RNG record (fields 5-14 and 15-24), any non-blank character from column 25 on fails.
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

// A band record (VCB, SPB): the facility-type code, the lowest and highest
// acceptable ratio; it replaces the band of its code in `bands`.
void read_band(TargetRecord& record, const TextFile& file, const std::string& ratio, const std::string& band_name,
               std::vector<VolumeCountBand>& bands) {
  // Code 0 is the band for every facility type not given its own band (see band_for).
  const int code = static_cast<int>(record.whole(5, 14, "facility-type code", 0.0, k_type_codes));
  const double low = record.number(15, 24, "lowest " + ratio);
  const std::string low_given = record.given();
  const double high = record.number(25, 34, "highest " + ratio);
  const std::string high_given = record.given();
  // A zero or negative lowest ratio fails, and so does lowest 1.2 with highest 1.1; equal bounds
  // pass.
  if (low <= 0.0 || low > high)
    file.fail(band_name + " " + number_text(low) + " to " + number_text(high) +
              ": the lowest must lie above 0 and not above the highest");
  // A later record for the same code replaces the earlier one, so the last one wins, and each code
  // appears at most once.
  std::erase_if(bands, [&](const VolumeCountBand& band) { return band.ft_code == code; });
  bands.push_back({code, low, high, low_given, high_given});
}

}  // namespace

// With bands {0: 0.90-1.10, 3: 0.95-1.05}, band_for(3) gives 0.95-1.05, and band_for(5) gives
// 0.90-1.10 relabelled as code 5. With neither band present, it returns a zero band with empty
// text.
VolumeCountBand FitTargets::band_for(int ft_code) const {
  VolumeCountBand every_type{0, 0.0, 0.0, "", ""};
  for (const VolumeCountBand& band : bands) {
    if (band.ft_code == ft_code) return band;
    if (band.ft_code == 0) every_type = band;
  }
  every_type.ft_code = ft_code;
  return every_type;
}

// Same lookup as band_for, but returns a pointer; it is nullptr when neither the code nor code 0
// has a speed band.
const VolumeCountBand* FitTargets::speed_band_for(int ft_code) const {
  const VolumeCountBand* every_type = nullptr;
  for (const VolumeCountBand& band : speed_bands) {
    if (band.ft_code == ft_code) return &band;
    if (band.ft_code == 0) every_type = &band;
  }
  return every_type;
}

// There is no fallback to functional system 0; a system without a target gives nullptr.
const VmtTarget* FitTargets::vmt_target_for(int f_system) const {
  for (const VmtTarget& target : vmt_targets)
    if (target.f_system == f_system) return &target;
  return nullptr;
}


namespace {

// The index of the group whose lowest count `count` reaches last: the groups
// ascend, and the first starts at 0.
template <typename Group>
std::size_t group_index(const std::vector<Group>& groups, double count) {
  // Zero or one group always gives index 0.
  if (groups.size() < 2) return 0;
  // The search starts at the second group, so any count below its lowest lands in group 0,
  // whatever the first group's lowest count is. With the default groups, 12000 stops at the 15000
  // group (index 3), giving index 2; 70000 runs to the end, giving index 7.
  const auto after = std::partition_point(groups.begin() + 1, groups.end(),
                                          [&](const Group& group) { return count >= group.lowest_count; });
  return static_cast<std::size_t>(after - groups.begin()) - 1;
}

template <typename Group>
std::string group_text(const std::vector<Group>& groups, std::size_t group) {
  // Group 0 always reads from "0". The upper end is the next group's lowest count minus 1: default
  // group 2 reads "10000-14999", and the last group reads "60000+".
  const std::string low = group == 0 ? "0" : whole_text(groups[group].lowest_count);
  if (group + 1 >= groups.size()) return low + "+";
  return low + "-" + whole_text(groups[group + 1].lowest_count - 1.0);
}

}  // namespace

std::size_t FitTargets::truck_group_of(double count) const { return group_index(truck_groups, count); }

std::string FitTargets::truck_group_label(std::size_t group) const { return group_text(truck_groups, group); }

bool FitTargets::is_truck_class(std::string_view vehicle_class) const {
  return std::find(truck_classes.begin(), truck_classes.end(), vehicle_class) != truck_classes.end();
}

// The copy's periods are cleared, so the result carries only the overlaid targets. A period's
// groups and truck groups replace the whole lists when that period gave any; its bands replace
// only the bands of the same codes; the curve, VMT and speed targets stay whole-day.
FitTargets FitTargets::for_period(std::string_view period) const {
  FitTargets targets = *this;
  targets.periods.clear();
  for (const PeriodTargetRecords& records : periods) {
    if (records.period != period) continue;
    if (!records.groups.empty()) targets.groups = records.groups;
    for (const VolumeCountBand& band : records.bands) {
      std::erase_if(targets.bands, [&](const VolumeCountBand& b) { return b.ft_code == band.ft_code; });
      targets.bands.push_back(band);
    }
    if (records.geh_share_target) {
      targets.geh_share_target = *records.geh_share_target;
      targets.geh_share_target_given = records.geh_share_target_given;
    }
    if (!records.truck_groups.empty()) targets.truck_groups = records.truck_groups;
  }
  return targets;
}

std::size_t FitTargets::group_of(double count) const { return group_index(groups, count); }

std::string FitTargets::group_label(std::size_t group) const { return group_text(groups, group); }

// Counts at or below the first point take the first deviation. Counts above the last point, or NaN
// (which fails the <= test), take the last deviation.
double FitTargets::max_deviation(double count) const {
  if (curve.empty()) return 0.0;
  if (count <= curve.front().count) return curve.front().deviation;
  if (!(count <= curve.back().count)) return curve.back().deviation;
  // The points ascend: the first whose count is not below the count.
  const auto at = std::partition_point(curve.begin() + 1, curve.end(),
                                       [&](const CurvePoint& point) { return point.count < count; });
  const CurvePoint& a = *(at - 1);
  const CurvePoint& b = *at;
  // Point counts strictly ascend, so the divisor is positive. With the default curve, 7500 lies
  // between 5000/45 and 10000/35 and gives 45 - 10 × 2500/5000 = 40.
  return a.deviation + (b.deviation - a.deviation) * (count - a.count) / (b.count - a.count);
}

FitTargets default_fit_targets() {
  FitTargets targets;
  targets.groups = {{0.0, 100.0, "100"},    {5000.0, 45.0, "45"},  {10000.0, 35.0, "35"}, {15000.0, 30.0, "30"},
                    {20000.0, 27.0, "27"},   {30000.0, 25.0, "25"}, {50000.0, 20.0, "20"}, {60000.0, 19.0, "19"}};
  // A single code-0 band covers every facility type.
  targets.bands = {{0, 0.90, 1.10, "0.90", "1.10"}};
  targets.curve = {{1000.0, 60.0},   {2500.0, 55.0},   {5000.0, 45.0},   {10000.0, 35.0}, {25000.0, 27.0},
                   {50000.0, 21.0},  {100000.0, 17.0}, {150000.0, 15.0}, {200000.0, 13.0}};
  targets.geh_share_target = 85.0;
  targets.geh_share_target_given = "85";
  targets.vmt_targets = {{0, 10.0, "10"}, {1, 7.0, "7"},   {2, 7.0, "7"},   {3, 10.0, "10"},
                         {4, 10.0, "10"}, {5, 15.0, "15"}, {6, 15.0, "15"}};
  // The default truck groups carry no %RMSE target, only their ranges.
  targets.truck_groups = {{0.0, std::nullopt, ""}, {2500.0, std::nullopt, ""}, {5000.0, std::nullopt, ""},
                          {10000.0, std::nullopt, ""}};
  return targets;
}

namespace {

// A group after the groups read so far, whose lowest counts must ascend.
template <typename Group>
void add_ascending(const TextFile& file, std::vector<Group>& groups, Group group, std::string_view what) {
  // Equal lowest counts fail as well, which keeps group_index's search valid.
  if (!groups.empty() && group.lowest_count <= groups.back().lowest_count)
    file.fail(std::string(what) + " must ascend: " + number_text(group.lowest_count) + " follows " +
              number_text(groups.back().lowest_count));
  groups.push_back(std::move(group));
}

}  // namespace

FitTargets read_fit_targets(TextFile& file) {
  FitTargets read = default_fit_targets();
  bool have_groups = false, have_curve = false, have_truck_groups = false;
  // Whole-day bands are gathered in a copy and written back at the end, because a period's VCB
  // records go to that period instead.
  std::vector<VolumeCountBand> bands = read.bands;
  // Reset after each push_back, because push_back may move the vector's elements.
  PeriodTargetRecords* period = nullptr;  // the PER record's targets, after one
  while (file.next()) {
    const std::string kind = file.text(1, 3);
    // Records whose kind columns are blank, or which begin with "*", are skipped. A kind like "
    // RN" is not skipped and fails as unknown.
    if (kind == "   " || kind[0] == '*') continue;
    TargetRecord record(file);
    if (kind == "PER" || kind == "TRK") {
      // The name runs from column 5 to column 80 and keeps any inner blanks.
      const std::string name = record.name(5, 80, kind == "PER" ? "period" : "truck class");
      if (kind == "TRK") {
        if (period != nullptr) file.fail("a TRK record must come before the first PER record");
        // A repeated truck class is ignored.
        if (!read.is_truck_class(name)) read.truck_classes.push_back(name);
      } else {
        for (const PeriodTargetRecords& earlier : read.periods)
          if (earlier.period == name) file.fail("period \"" + name + "\" has a PER record already");
        read.periods.push_back({name, {}, {}, std::nullopt, "", {}});
        // This period stays current until the next PER record; there is no way back to whole-day
        // RNG, VCB, GEH or TRG records.
        period = &read.periods.back();
      }
    } else if (kind == "TRG") {
      const double lowest = record.whole(5, 14, "lowest count of a truck volume group", 0.0, 1e9);
      const double target = record.percent(15, 24, "%RMSE target");
      std::vector<TruckGroup>& groups = period != nullptr ? period->truck_groups : read.truck_groups;
      // The first whole-day TRG record discards the default truck groups, and later ones append. A
      // period's list starts empty.
      if (period == nullptr && !have_truck_groups) groups.clear();
      have_truck_groups = have_truck_groups || period == nullptr;
      add_ascending(file, groups, TruckGroup{lowest, target, record.given()}, "truck volume groups");
    } else if (kind == "RNG") {
      const double lowest = record.whole(5, 14, "lowest count of a volume group", 0.0, 1e9);
      const double target = record.percent(15, 24, "%RMSE target");
      std::vector<VolumeGroup>& groups = period != nullptr ? period->groups : read.groups;
      // Same pattern as TRG: the first whole-day RNG record replaces the default groups.
      if (period == nullptr && !have_groups) groups.clear();
      have_groups = have_groups || period == nullptr;
      add_ascending(file, groups, VolumeGroup{lowest, target, record.given()}, "volume groups");
    } else if (kind == "VCB") {
      read_band(record, file, "volume/count", "volume/count band", period != nullptr ? period->bands : bands);
    } else if (kind == "MDD") {
      if (period != nullptr)
        file.fail("an MDD record must come before the first PER record (screenlines are of the whole day)");
      const double count = record.whole(5, 14, "screenline count", 0.0, 1e9);
      const double deviation = record.percent(15, 24, "maximum desirable deviation");
      // The first MDD record discards the default curve.
      if (!have_curve) read.curve.clear();
      if (!read.curve.empty() && count <= read.curve.back().count)
        file.fail("curve points must ascend: " + number_text(count) + " follows " +
                  number_text(read.curve.back().count));
      read.curve.push_back({count, deviation});
      have_curve = true;
    } else if (kind == "GEH") {
      // Only columns 15-24 are read, so check_rest makes columns 5-14 of a GEH record fail when
      // not blank.
      const double share = record.percent(15, 24, "share of links with GEH below 5");
      if (period != nullptr) {
        period->geh_share_target = share;
        period->geh_share_target_given = record.given();
      } else {
        read.geh_share_target = share;
        read.geh_share_target_given = record.given();
      }
    } else if (kind == "SPL") {
      const double limit = record.number(15, 24, "speed limit, mph");
      // The negated test also rejects a NaN limit.
      if (!(limit > 2.0)) file.fail("speed limit " + number_text(limit) + " mph must lie above 2");
      read.speed_limit_mph = limit;
      read.speed_limit_given = record.given();
    } else if (kind == "SPB") {
      // Speed bands are whole-day even after a PER record.
      read_band(record, file, "modelled/observed speed", "speed band", read.speed_bands);
    } else if (kind == "VMT") {
      const int f_system = static_cast<int>(record.whole(5, 14, "functional system", 0.0, k_functional_systems));
      const double percent = record.percent(15, 24, "VMT difference, percent");
      // A repeated functional system replaces its earlier target, including a default one.
      std::erase_if(read.vmt_targets, [&](const VmtTarget& target) { return target.f_system == f_system; });
      read.vmt_targets.push_back({f_system, percent, record.given()});
    } else {
      file.fail("unknown record kind \"" + kind + "\" (RNG, VCB, MDD, GEH, TRK, TRG, PER, SPL, SPB or VMT)");
    }
    // Runs after every known kind, once all of its fields have been read.
    record.check_rest(kind);
  }
  read.bands = bands;
  return read;
}

FitTargets load_fit_targets(const std::filesystem::path& dir) {
  // When input_present reports the file absent, the built-in defaults are used as they stand.
  if (!input_present(dir / k_target_file_name, k_target_file_name)) return default_fit_targets();
  TextFile file = TextFile::open(dir / k_target_file_name, k_target_file_name);
  return read_fit_targets(file);
}

}  // namespace norax
