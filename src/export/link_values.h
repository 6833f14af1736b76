// The one place that forms the attribute values of an evaluated link record,
// for the writers of millions of records: NXLINKS.CSV and NXLINKS.GEOJSON.
//
// for_each_link_value hands each attribute of k_all_link_attributes (a_id and
// b_id only with a node map) and its value to a sink, numbers in the shortest
// form that reads back to the same value (as csv_number writes them). The
// sink is a template parameter, so that each writer's calls are made in line:
//   char* number_room()                      where the next number's text goes,
//                                            room for k_shortest_text_bytes;
//   void number(const LinkAttribute&, char* end)  its text, from number_room()
//                                            up to `end` (none: undefined);
//   void text(const LinkAttribute&, std::string_view)  a text as NXNODEMAP.CSV,
//                                            NXLINKMAP.CSV or the program gives
//                                            it, or an undefined value (empty).
// The figures are the record's own (eval/link_figures.h).
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "base/fixed_text.h"
#include "base/shortest_text.h"
#include "eval/evaluated_link.h"
#include "eval/link_figures.h"
#include "export/csv_outputs.h"
#include "input/link_names.h"
#include "input/node_map.h"

namespace norax {

// The attributes in their order; a_id and b_id only with a node map.
inline constexpr LinkAttribute k_all_link_attributes[] = {
    {links_csv::a_node, true}, {links_csv::b_node, true}, {links_csv::a_id, false},  {links_csv::b_id, false},
    {"ft_code", true},    {"ft_cell", true},      {"at_code", true},         {"at_cell", true},
    {"lanes", true},      {"lane_class", true},   {"weight", true},          {"miles", true},
    {"ff_minutes", true}, {"minutes", true},      {links_csv::speed, true},  {links_csv::volume, true},
    {links_csv::count, true}, {"capacity", true}, {links_csv::volume_capacity, true}, {links_csv::los, false},
    {"screenline", true}, {"construction_code", true}, {"group_value", true}, {"volume_minus_count", true},
    {"volume_count", true}, {"geh", true},
    {links_csv::link_id, false}, {links_csv::name, false}, {links_csv::station, false},
    {links_csv::observed_speed, true},
};
inline constexpr std::size_t k_link_attribute_count = std::size(k_all_link_attributes);
inline constexpr std::size_t k_id_attributes_at = 2;
inline constexpr std::size_t k_id_attributes = 2;

template <typename Sink>
void for_each_link_value(const EvaluatedLink& link, const NodeMap& node_ids, const LinkNames& link_names,
                         Sink& sink) {
  std::size_t next = 0;
  auto attribute = [&]() -> const LinkAttribute& { return k_all_link_attributes[next++]; };
  auto whole = [&](std::int32_t value) {
    char* room = sink.number_room();
    sink.number(attribute(), std::to_chars(room, room + k_shortest_text_bytes, value).ptr);
  };
  auto real = [&](auto value) { sink.number(attribute(), shortest_text(sink.number_room(), value)); };
  auto text = [&](std::string_view value) { sink.text(attribute(), value); };
  whole(link.a_node);
  whole(link.b_node);
  if (!node_ids.empty()) {
    text(node_ids.id(link.a_node));
    text(node_ids.id(link.b_node));
  } else {
    next += k_id_attributes;
  }
  for (std::int32_t value : {link.ft_code, link.ft_cell, link.at_code, link.at_cell, link.lanes, link.lane_class})
    whole(value);
  real(link.weight);
  for (std::int32_t hundredths : {link.distance_hundredths, link.ff_time_hundredths, link.time_hundredths})
    sink.number(attribute(), hundredths_text(sink.number_room(), hundredths, Zeros::dropped));
  for (float value : {link.speed, link.volume, link.count, link.capacity}) real(value);
  if (link.has_capacity())
    real(link.volume_capacity);
  else
    text({});
  text(los_letter(link.los_class));
  for (std::int32_t value : {link.screenline, link.construction_code, link.group_value}) whole(value);
  if (link.counted()) {
    real(link.volume_minus_count);
    real(link.volume_count);
    real(link.geh);
  } else {
    text({});
    text({});
    text({});
  }
  const LinkName* named = link_names.find(link.a_node, link.b_node, link.two_way);
  text(named != nullptr ? std::string_view(named->link_id) : std::string_view());
  text(named != nullptr ? std::string_view(named->name) : std::string_view());
  text(named != nullptr ? std::string_view(named->station) : std::string_view());
  if (std::isfinite(link.observed_speed))
    real(link.observed_speed);
  else
    text({});
}

}  // namespace norax
