// Auxiliary link data: construction codes, link groups and (from a dBASE
// table) screenlines, joined to the network link by link.
//
// Two sources: the binary auxiliary file ZARNAUX.<ext>, one record per link
// entry of the network in the same order, or a dBASE table named in the run
// profile, loaded and sorted by (A-node, B-node) and merged with the network.
//
// Auxiliary file record (length-framed like the network file), 10 bytes read:
//   byte 0  A-node, 16-bit signed
//   byte 2  B-node, 16-bit signed
//   byte 4  reserved, 16-bit
//   byte 6  auxiliary word, 32-bit: bits 24-31 construction code,
//           bits 8-15 group value
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "input/dbf_reader.h"
#include "base/record_file.h"

namespace norax {

class Report;
struct RunSettings;

inline constexpr const char* k_aux_base_name = "ZARNAUX.XXX";
inline constexpr int k_aux_record_bytes = 10;

// Rows of the dBASE table that no link entry of the network matched.
struct UnmatchedRows {
  static constexpr std::size_t k_listed = 10;
  std::int64_t count = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> first;  // A and B nodes, in table order

  void add(std::int32_t a_node, std::int32_t b_node) {
    ++count;
    if (first.size() < k_listed) first.emplace_back(a_node, b_node);
  }
};

struct AuxValues {
  std::int32_t construction_code = 0;
  std::int32_t group_value = 0;
  bool has_screenline = false;  // the dBASE table supplies the screenline
  std::int32_t screenline = 0;
};

class AuxSource {
 public:
  // Takes the loaded dBASE table as the source; its screenlines count unless
  // the profile names the screenline column "NONE".
  void use_table(DbfLinkTable table, const RunSettings& settings);
  // Without a dBASE table: takes the auxiliary file's name, its extension
  // from the control file in `dir`.
  void name_aux_file(const std::filesystem::path& dir);
  // Without a dBASE table, opens the auxiliary file, or writes the
  // notice that there is none.
  void open_aux(const std::filesystem::path& dir, std::int32_t node_range, Report& report);
  // The first table record becomes the current one.
  void start_aux();
  // The auxiliary values of the next link entry (A, B).
  AuxValues lookup_aux(std::int32_t a_node, std::int32_t b_node, Report& report);
  // False when the run has neither a dBASE table nor an auxiliary file: every
  // entry then has code 0 and group 0, and lookup_aux need not be called.
  bool active() const { return m_use_dbf || m_file_open; }
  // The auxiliary file's name, once name_aux_file has set it.
  const std::string& aux_file_name() const { return m_aux_name; }
  // The table rows no link entry matched: those the report names, and those
  // left after the last entry.
  UnmatchedRows unmatched() const;

 private:
  bool m_use_dbf = false;
  bool m_take_screenline = false;
  DbfLinkTable m_table;
  std::size_t m_current = 0;
  UnmatchedRows m_unmatched;
  std::string m_aux_name;
  RecordFile m_file;
  bool m_file_open = false;
  std::int32_t m_node_range = 0;
  std::vector<std::uint8_t> m_record;
};

}  // namespace norax
