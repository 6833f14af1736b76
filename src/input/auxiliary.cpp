/*
 * Supplies each network link entry's construction code, group and, from a dBASE table, screenline.
 * The values come either from a sorted table merged in step with the network or from the binary
 * auxiliary file read one record per entry. The table path keeps a cursor, m_current, that only
 * moves forward, so lookup_aux must see entries in the table's ascending (A, B) order after
 * start_aux. The file path needs name_aux_file and then open_aux, and a record naming another link
 * stops the run.
 */
#include "input/auxiliary.h"

#include "base/fields.h"
#include "input/control_file.h"
#include "input/profile.h"
#include "base/report.h"
#include "base/run_exit.h"
#include "base/run_files.h"

namespace norax {
namespace {

// Example: with a node range of 65536, a stored -1 reads as 65535 and -32768 as 32768. Under a
// smaller range, negatives are returned as they are.
std::int32_t aux_node(std::int16_t stored, std::int32_t node_range) {
  // A wide node range stores nodes 32768..65535 as negative 16-bit numbers.
  if (node_range >= 32768 && stored < 0) return stored + 65536;
  return stored;
}

// True for "NONE" or "none" padded with blanks to the name's full length. A name of four
// characters or fewer must equal it exactly, and mixed case such as "None" does not count.
bool is_none(const std::string& name) {
  const std::string padding(name.size() > 4 ? name.size() - 4 : 0, ' ');
  return name == "NONE" + padding || name == "none" + padding;
}

}  // namespace

void AuxSource::use_table(DbfLinkTable table, const RunSettings& settings) {
  m_use_dbf = true;
  m_table = std::move(table);
  // This is decided once. A matched record then reports has_screenline as this flag, while
  // unmatched entries still report a screenline of 0.
  m_take_screenline = !is_none(settings.dbf_field_names[static_cast<std::size_t>(DbfField::sl)]);
}

void AuxSource::name_aux_file(const std::filesystem::path& dir) {
  m_use_dbf = false;
  // The name is padded to 32 characters so the extension replacement has room; the padding is
  // stripped again below.
  std::string name = k_aux_base_name;
  name.resize(32, ' ');
  name = apply_control_extension(dir, name);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  m_aux_name = name;
}

void AuxSource::open_aux(const std::filesystem::path& dir, std::int32_t node_range, Report& report) {
  m_node_range = node_range;
  if (input_present(dir / m_aux_name, m_aux_name)) {
    m_file.open(dir / m_aux_name, m_aux_name);
    m_file_open = true;
    return;
  }
  // The source stays inactive: m_file_open remains false, so lookup_aux returns zero values.
  report.line(std::string(1, k_form_feed) +
              " NO AUXILIARY FILE AVAILABLE -- ALL CONSTRUCTION CODES REPORTED AS \"0\" (10)");
}

// Only the cursor is rewound; rows already added to m_unmatched stay counted.
void AuxSource::start_aux() { m_current = 0; }

// Adds every table record from the cursor to the end, none of which any entry reached, to the rows
// already reported. On the auxiliary-file path only the copy is returned.
UnmatchedRows AuxSource::unmatched() const {
  UnmatchedRows rows = m_unmatched;
  if (m_use_dbf)
    for (std::size_t r = m_current; r < m_table.links.size(); ++r) rows.add(m_table.links[r].a_node, m_table.links[r].b_node);
  return rows;
}

AuxValues AuxSource::lookup_aux(std::int32_t a_node, std::int32_t b_node, Report& report) {
  AuxValues values;
  if (m_use_dbf) {
    const std::vector<DbfLink>& links = m_table.links;
    // Merge step: table records below the wanted link are reported and skipped, an equal one is
    // consumed, and a higher one is left for a later entry.
    for (;;) {
      if (m_current >= links.size()) {
        // Past the last table record no entry has a match.
        values.has_screenline = true;
        return values;
      }
      std::int32_t a = links[m_current].a_node;
      std::int32_t b = links[m_current].b_node;
      if (a == a_node && b == b_node) {
        const DbfLink& link = links[m_current];
        values.construction_code = link.construction_code;
        values.group_value = link.group_value;
        if (m_take_screenline) values.screenline = link.screenline;
        values.has_screenline = m_take_screenline;
        ++m_current;
        return values;
      }
      // Example: looking for 10-20 with the cursor at 10-15, that record is reported and skipped;
      // at 10-25 the loop stops without consuming it.
      if (a < a_node || (a == a_node && b < b_node)) {
        report.line(" ***INFO*** DBF LINK" + int_field(a, 7) + " -" + int_field(b, 7) + " NOT FOUND ON THE VAVUZI FILE");
        m_unmatched.add(a, b);
        ++m_current;
        continue;
      }
      // The entry has no table record: no code, no group, and screenline 0.
      values.has_screenline = true;
      values.screenline = 0;
      return values;
    }
  }
  if (!m_file_open) return values;
  // Each call reads exactly one record, so calls must pair one for one with the network's entries.
  if (!m_file.next(m_record))
    m_file.fail("the auxiliary file ends before the network's links (looking for link " + std::to_string(a_node) +
                " - " + std::to_string(b_node) + ")");
  // Only the first 10 bytes are used, so longer records are accepted.
  if (m_record.size() < static_cast<std::size_t>(k_aux_record_bytes))
    m_file.fail("record of " + std::to_string(m_record.size()) + " bytes, " + std::to_string(k_aux_record_bytes) +
                " expected");
  std::int32_t a = aux_node(load_i16(m_record.data()), m_node_range);
  std::int32_t b = aux_node(load_i16(m_record.data() + 2), m_node_range);
  if (a != a_node || b != b_node) {
    report.line(" *** ERROR *** MERA HIGHWAY NETWORK AUXILIARY FILE MISMATCH");
    report.line(std::string(14, ' ') + "LOOKING FOR LINK" + int_field(a_node, 6) + " -" + int_field(b_node, 6) +
                " AND FOUND LINK" + int_field(a, 6) + " -" + int_field(b, 6));
    abnormal_completion("NORAX -- Abnormal STOP");
  }
  // Example: word 0x05001200 gives construction code 5 from bits 24-31 and group 0x12, which is
  // 18, from bits 8-15.
  std::uint32_t word = load_u32(m_record.data() + 6);
  values.construction_code = static_cast<std::int32_t>(word >> 24);
  values.group_value = static_cast<std::int32_t>((word >> 8) & 0xFFu);
  return values;
}

}  // namespace norax
