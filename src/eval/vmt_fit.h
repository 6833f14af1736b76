// The modelled daily VMT and lane miles against the road inventory
// (NXHPMS.CSV), by functional system (NXFSYS.SYN), in double precision.
//
// Each evaluated link record adds miles * volume to the VMT and lanes * miles
// to the lane miles (as the statistics block's VMT and lane miles) of its
// functional system, its geography (NXLINKMAP.CSV) and its urban or rural
// area type. A record whose facility type has no functional system is left
// out and counted. Comparisons:
//   each functional system the inventory or the network has (stratum 1..7)
//   and all of them ("all"): every mapped record of the system against the
//   inventory's rows of it;
//   each geography the inventory names: the records of that geography
//   against its rows;
//   urban and rural, where the inventory names them: the records of the
//   urban (rural) area types against those rows.
// percent difference = (model - inventory) / inventory * 100, undefined for an
// inventory figure of 0.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "eval/evaluated_link.h"
#include "input/inventory.h"
#include "input/link_names.h"

namespace norax {

enum class VmtBy { f_system, geography, urban_rural };

struct VmtComparison {
  VmtBy by = VmtBy::f_system;
  std::string stratum;  // "1".."7", "all", a geography, "urban" or "rural"
  int f_system = 0;     // 0 for a total over systems
  std::int64_t links = 0;
  double model_vmt = 0.0;
  double inventory_vmt = 0.0;
  double model_lane_miles = 0.0;
  std::optional<double> inventory_lane_miles;  // none when no row of it gives lane miles
  std::optional<double> vmt_percent_difference;
  std::optional<double> lane_miles_percent_difference;
};

struct VmtReport {
  std::vector<VmtComparison> comparisons;  // functional systems, "all", geographies, urban and rural
  std::int64_t unmapped_links = 0;         // records whose facility type has no functional system
  double unmapped_vmt = 0.0;
};

class VmtCollector : public LinkObserver {
 public:
  VmtCollector(const Inventory& inventory, const FunctionalSystems& systems, const LinkNames& link_names);
  void add(const EvaluatedLink& link) override;
  VmtReport report() const;

 private:
  struct Sums {
    std::int64_t links = 0;
    double vmt = 0.0;
    double lane_miles = 0.0;
  };
  const Inventory& m_inventory;
  const FunctionalSystems& m_systems;
  const LinkNames& m_link_names;  // the geographies
  std::map<std::tuple<int, std::string, std::string>, Sums> m_sums;  // f_system, geography, urban_rural
  std::int64_t m_unmapped = 0;
  double m_unmapped_vmt = 0.0;
};

}  // namespace norax
