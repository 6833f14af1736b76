/*
 * Compares modelled daily VMT and lane miles with the inventory. add sorts each link's sums into
 * m_sums under a key of functional system, geography and urban/rural code. report then forms each
 * comparison by filtering those keys and the inventory rows with matching predicates. The
 * collector keeps references to the inventory, the systems and the link names, so these must
 * outlive it.
 */
#include "eval/vmt_fit.h"

#include <set>

namespace norax {

VmtCollector::VmtCollector(const Inventory& inventory, const FunctionalSystems& systems,
                           const LinkNames& link_names)
    : m_inventory(inventory), m_systems(systems), m_link_names(link_names) {}

void VmtCollector::add(const EvaluatedLink& link) {
  // A distance of 250 hundredths is 2.5 miles; at volume 4000 that gives 10000 VMT.
  const double miles = link.distance_hundredths / 100.0;
  const double vmt = miles * static_cast<double>(link.volume);
  // A code outside the map, or one mapped to 0, leaves the link out of every comparison, "all"
  // included.
  const int f_system = link.ft_code >= 0 && link.ft_code < k_map_codes
                           ? m_systems.f_system[static_cast<std::size_t>(link.ft_code)]
                           : 0;
  if (f_system == 0) {
    ++m_unmapped;
    m_unmapped_vmt += vmt;
    return;
  }
  // An out-of-range area code gives an empty urban/rural string, which matches no area stratum.
  const std::string_view urban_rural = link.at_code >= 0 && link.at_code < k_map_codes
                                           ? m_systems.urban_rural[static_cast<std::size_t>(link.at_code)]
                                           : std::string_view();
  // Both directions of a two-way entry lie in the entry's geography.
  const LinkName* named = m_link_names.find(link.a_node, link.b_node, link.two_way);
  // An unnamed link gets an empty geography; it still counts toward its system and "all", but
  // never toward a geography, since only non-empty inventory names are compared.
  Sums& sums = m_sums[{f_system, named != nullptr ? named->geography : std::string(), std::string(urban_rural)}];
  ++sums.links;
  sums.vmt += vmt;
  sums.lane_miles += static_cast<double>(link.lanes) * miles;
}

VmtReport VmtCollector::report() const {
  VmtReport report;
  report.unmapped_links = m_unmapped;
  report.unmapped_vmt = m_unmapped_vmt;
  // One comparison: the model's sums over the keys that `model` takes, the
  // inventory's over the rows that `row` takes.
  auto compare = [&](VmtBy by, std::string stratum, int f_system, auto model, auto row) {
    VmtComparison c;
    c.by = by;
    c.stratum = std::move(stratum);
    c.f_system = f_system;
    for (const auto& [key, sums] : m_sums)
      if (model(std::get<0>(key), std::get<1>(key), std::get<2>(key))) {
        c.links += sums.links;
        c.model_vmt += sums.vmt;
        c.model_lane_miles += sums.lane_miles;
      }
    for (const InventoryRow& r : m_inventory.rows)
      if (row(r)) {
        c.inventory_vmt += r.daily_vmt;
        // If no matching row gives lane miles, the inventory figure stays unset, and so does its
        // percent difference.
        if (r.lane_miles) c.inventory_lane_miles = c.inventory_lane_miles.value_or(0.0) + *r.lane_miles;
      }
    // A model of 110 against an inventory of 100 gives +10.
    if (c.inventory_vmt != 0.0) c.vmt_percent_difference = (c.model_vmt - c.inventory_vmt) / c.inventory_vmt * 100.0;
    if (c.inventory_lane_miles && *c.inventory_lane_miles != 0.0)
      c.lane_miles_percent_difference =
          (c.model_lane_miles - *c.inventory_lane_miles) / *c.inventory_lane_miles * 100.0;
    report.comparisons.push_back(std::move(c));
  };
  std::set<int> systems;
  std::set<std::string> geographies, areas;
  for (const InventoryRow& r : m_inventory.rows) {
    systems.insert(r.f_system);
    if (!r.geography.empty()) geographies.insert(r.geography);
    if (!r.urban_rural.empty()) areas.insert(r.urban_rural);
  }
  // The set merges the inventory's systems with the network's and runs in ascending order; a
  // system found on one side alone shows 0 on the other.
  for (const auto& [key, sums] : m_sums) systems.insert(std::get<0>(key));
  for (int f : systems)
    compare(VmtBy::f_system, std::to_string(f), f, [&](int k, const std::string&, const std::string&) { return k == f; },
            [&](const InventoryRow& r) { return r.f_system == f; });
  // "all" takes every mapped key and every inventory row.
  compare(VmtBy::f_system, "all", 0, [](int, const std::string&, const std::string&) { return true; },
          [](const InventoryRow&) { return true; });
  for (const std::string& g : geographies)
    compare(VmtBy::geography, g, 0, [&](int, const std::string& k, const std::string&) { return k == g; },
            [&](const InventoryRow& r) { return r.geography == g; });
  // Areas come only from the inventory and are matched by exact string.
  for (const std::string& a : areas)
    compare(VmtBy::urban_rural, a, 0, [&](int, const std::string&, const std::string& k) { return k == a; },
            [&](const InventoryRow& r) { return r.urban_rural == a; });
  return report;
}

}  // namespace norax
