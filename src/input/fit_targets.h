// NXTARGET.SYN: the targets a validation run's fit statistics are judged by.
//
// The file, optional, gives the volume groups, their %RMSE targets, the
// volume/count band and the maximum-desirable-deviation curve of screenlines.
// One record per line, the kind in columns 1-3:
//   RNG  cols 5-14 lowest count of a volume group (whole, ascending; the
//        first group starts at 0 whatever its bound), cols 15-24 %RMSE target
//   VCB  cols 5-14 facility-type code as the network holds it (0: every type
//        without a band of its own), cols 15-24 lowest and cols 25-34 highest
//        acceptable volume/count (above 0, lowest not above highest)
//   MDD  cols 5-14 screenline count (whole, ascending), cols 15-24 maximum
//        desirable deviation in percent (the curve runs straight between
//        points, level beyond them)
//   GEH  cols 15-24 share of links with GEH below 5 that is aimed for, percent
//   SPL  cols 15-24 speed limit of the data checks, mph (above 2): a link
//        whose congested or free-flow speed is above it is implausible
//        (default 85)
//   SPB  cols 5-14 facility-type code (0: the whole system and every type
//        without a band of its own), cols 15-24 lowest and cols 25-34
//        highest acceptable ratio of modelled over observed mean speed (as
//        VCB); without SPB records the speed comparison has no verdict
//   VMT  cols 5-14 functional system 1..7 (0: the totals over the systems:
//        the whole network, each geography, urban and rural), cols 15-24
//        the largest acceptable difference of modelled from inventory daily
//        VMT, percent either way (defaults: 7 for systems 1 and 2, 10 for 3
//        and 4, 15 for 5 and 6, none for 7, 10 for the totals)
//   TRK  cols 5-80 the name of a vehicle class of NXCOUNTS.CSV that counts
//        trucks (one record per class): its figures also have the truck
//        volume groups
//   TRG  cols 5-14 lowest count of a truck volume group (whole, ascending),
//        cols 15-24 its %RMSE target; the records replace the default truck
//        groups 0-2499, 2500-4999, 5000-9999 and 10000+, which have no target
//   PER  cols 5-80 the name of a period of NXCOUNTS.CSV: the RNG, VCB, GEH and
//        TRG records after it, up to the next PER record, are the targets of
//        that period (the figures of its classes); what they leave out stays
//        as the whole-day targets. MDD and TRK records come before any PER.
// Targets and deviations lie within 0..100. Every field of a kind must be
// filled with one number and nothing may stand outside the kind's fields.
// Blank records and records starting with "*" are comments. The RNG, MDD and
// GEH records replace all defaults of their kind; VCB records replace the
// default band of the types they name (code 0: the band of every other type);
// SPL replaces the limit, each VMT record the target of its system.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norax {

class TextFile;

inline constexpr const char* k_target_file_name = "NXTARGET.SYN";

// Each target keeps the text it was given with (`given`: "85.5", "0.955"), so
// that the page shows it with the digits it was given.
struct VolumeGroup {
  double lowest_count = 0.0;  // the group runs up to the next group's lowest
  double rmse_target = 0.0;   // %RMSE
  std::string rmse_target_given;
};

struct VolumeCountBand {
  int ft_code = 0;  // 0: every type without a band of its own
  double low = 0.0;
  double high = 0.0;
  std::string low_given;
  std::string high_given;
};

// The VMT target of a functional system (0: the totals over systems).
struct VmtTarget {
  int f_system = 0;
  double percent = 0.0;  // the difference may lie within plus or minus this
  std::string percent_given;
};

inline constexpr int k_functional_systems = 7;

struct CurvePoint {
  double count = 0.0;
  double deviation = 0.0;  // percent
};

// A truck volume group; without a target where none is given.
struct TruckGroup {
  double lowest_count = 0.0;
  std::optional<double> rmse_target;
  std::string rmse_target_given;
};

// The targets a PER record sets for one period; what is empty here is the
// whole-day target.
struct PeriodTargetRecords {
  std::string period;
  std::vector<VolumeGroup> groups;
  std::vector<VolumeCountBand> bands;
  std::optional<double> geh_share_target;
  std::string geh_share_target_given;
  std::vector<TruckGroup> truck_groups;
};

struct FitTargets {
  std::vector<VolumeGroup> groups;  // ascending lowest counts
  std::vector<VolumeCountBand> bands;
  std::vector<CurvePoint> curve;    // ascending counts
  double geh_share_target = 85.0;
  std::string geh_share_target_given = "85";
  std::vector<TruckGroup> truck_groups;  // ascending lowest counts
  std::vector<std::string> truck_classes;
  std::vector<PeriodTargetRecords> periods;
  double speed_limit_mph = 85.0;
  std::string speed_limit_given = "85";
  std::vector<VolumeCountBand> speed_bands;  // ratio of modelled over observed mean speed
  std::vector<VmtTarget> vmt_targets;

  // The band of modelled over observed mean speed of facility-type code
  // `ft_code` (0: of the system), if NXTARGET.SYN sets one.
  const VolumeCountBand* speed_band_for(int ft_code) const;
  // The VMT target of functional system `f_system` (0: of a total), if any.
  const VmtTarget* vmt_target_for(int f_system) const;

  // The targets of the figures of one period: the whole-day targets with the
  // period's own in their place.
  FitTargets for_period(std::string_view period) const;
  bool is_truck_class(std::string_view vehicle_class) const;
  // The index of the truck volume group of a count, and its label.
  std::size_t truck_group_of(double count) const;
  std::string truck_group_label(std::size_t group) const;
  // The acceptable volume/count band of facility-type code `ft_code` (0: of
  // the system).
  VolumeCountBand band_for(int ft_code) const;
  // The index of the volume group of a count (the first group starts at 0).
  std::size_t group_of(double count) const;
  // "0-4999", "60000+": the group's counts, whole numbers as the bounds are.
  std::string group_label(std::size_t group) const;
  // Maximum desirable deviation, percent, of a screenline with this count.
  double max_deviation(double count) const;
};

// The defaults: volume groups and %RMSE targets of the Florida DOT model
// validation standards, a volume/count band of 0.90 to 1.10, the maximum
// desirable deviation curve read from NCHRP Report 255, and 85 % of links
// with GEH below 5; a speed limit of 85 mph; no speed band; VMT within 7 %
// on freeways and expressways, 10 % on arterials, 15 % on collectors and 10 %
// for each total over systems.
FitTargets default_fit_targets();

// Reads the targets from a NXTARGET.SYN text; a record that breaks the layout
// above ends the run with a file-layer error naming the line.
FitTargets read_fit_targets(TextFile& file);

// NXTARGET.SYN from `dir` when it exists, else the defaults.
FitTargets load_fit_targets(const std::filesystem::path& dir);

}  // namespace norax
