/*
 * Reports what a run in a folder would do without running it. FolderCheck reads each input as a
 * run would and records whether it is present and what its absence means. Each RunExit a reading
 * step throws becomes a problem line. It then prints the inputs, the profile's keys, the link
 * counts by type, the outputs the settings would write and the problems. The order of reading
 * matters: the profile settings come before the network and label file that depend on them, and
 * the network header gives the groups and values the period files are read with. check_run_folder
 * returns true only when no problem was found.
 */
#include "app/check.h"

#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "app/driver.h"
#include "base/run_exit.h"
#include "base/run_files.h"
#include "base/text_file.h"
#include "eval/evaluation.h"
#include "eval/fit_statistics.h"
#include "eval/screenlines.h"
#include "export/output_files.h"
#include "input/auxiliary.h"
#include "input/control_file.h"
#include "input/dbf_reader.h"
#include "input/node_coordinates.h"
#include "input/inventory.h"
#include "input/link_names.h"
#include "input/node_map.h"
#include "input/observed_speeds.h"
#include "input/period_counts.h"
#include "input/period_map.h"
#include "input/rates.h"

namespace norax {
namespace {

// Links of one facility-type or area-type code that the run would skip.
using SkipCounts = std::map<int, std::int64_t>;

// Meant for one use: run() fills the members through read_inputs, and the print steps only read
// them.
class FolderCheck {
 public:
  explicit FolderCheck(const RunEnvironment& environment)
      : m_dir(environment.dir), m_out(environment.console.out) {}

  // The problems are printed last, so that a failed reading step still leaves the rest of the
  // report complete.
  bool run() {
    m_out << "norax --check: what a run in this folder would do (nothing is run or written)\n";
    read_inputs();
    print_inputs();
    print_profile();
    print_types();
    print_outputs();
    m_out << "\nProblems the run would stop on:\n";
    if (m_problems.empty()) m_out << "  none\n";
    for (const std::string& problem : m_problems) m_out << "  " << problem << '\n';
    m_out << (m_problems.empty() ? "\nThe run would go ahead.\n" : "\nThe run would stop.\n");
    return m_problems.empty();
  }

 private:
  struct Input {
    std::string name;
    bool present = false;
    std::string absent;  // what its absence means
  };

  // Runs one reading step; a failure the run would stop on is a problem.
  template <class Step>
  bool attempt(Step step) {
    // Only RunExit is turned into a problem; any other exception leaves the check.
    try {
      step();
      return true;
    } catch (const RunExit& exit) {
      m_problems.push_back(exit.what());
      return false;
    }
  }

  // A failure while probing presence is recorded as a problem, and the input counts as absent.
  bool present(const std::string& name) {
    bool found = false;
    attempt([&] { found = input_present(m_dir / name, name); });
    return found;
  }

  // Callers read m_inputs.back() right after this call to learn whether the input they just added
  // is present.
  void add_input(const std::string& name, const std::string& absent) {
    m_inputs.push_back({name, present(name), absent});
  }

  void read_inputs() {
    // The network's name comes from the control file's extension.
    add_input(k_control_file_name, "the network keeps the extension XXX");
    // If the network name cannot be found, or matches an output, the network is not read at all.
    const bool named = attempt([&] {
      m_network_name = network_file_name(m_dir);
      refuse_network_named_as_output(m_network_name);
    });
    add_input(k_profile_file_name, "the run stops (an empty file gives every default)");
    std::optional<TextFile> profile;
    // A missing profile is a problem, and m_settings keeps its defaults for the steps after it.
    if (m_inputs.back().present) {
      attempt([&] { profile = TextFile::open(m_dir / k_profile_file_name, k_profile_file_name); });
      if (profile) {
        // The findings are kept even when reading the settings fails, so print_profile still lists
        // the keys.
        m_findings = profile_findings(*profile);
        attempt([&] {
          read_profile_settings(*profile, m_settings);
          read_profile_second_pass(*profile, m_settings);
        });
      }
    } else {
      m_problems.push_back(std::string(k_profile_file_name) + ": file not found");
    }
    // The network comes after the profile, because the link reader takes profile_present and the
    // label reading takes the analysis setting.
    if (named) read_network();
    add_input(k_title_file_name, "the title is the network's own text");
    // The title file is only opened, to see whether the run could read it; its text is not kept.
    if (m_inputs.back().present) attempt([&] { TextFile::open(m_dir / k_title_file_name, k_title_file_name); });
    read_rates_file();
    read_auxiliary();
    read_optional_inputs();
  }

  void read_network() {
    const std::string name = m_network_name.file_name();
    add_input(name, "the run stops");
    RecordFile network;
    NetworkHeader header;
    // If opening the file or reading its header fails, nothing more is read. The label and
    // screenline inputs are then not listed, m_groups stays k_max_groups and m_values stays 0.
    if (!attempt([&] {
          network.open(m_dir / name, name);
          header = read_network_header(network);
        }))
      return;
    // These sizes are used later when reading the period map and the period counts.
    m_groups = header.groups;
    m_values = header.values;
    read_labels_file();
    // Links are counted only once the type maps from the label file are ready, since count_link
    // needs them.
    if (!m_labels_read) return;
    // A link that fails to read ends the counting; the links counted before it stay counted.
    attempt([&] {
      LinkReader links(network, header, m_settings.profile_present);
      Link link;
      while (links.next(link)) count_link(link);
    });
  }

  void read_labels_file() {
    add_input(k_labels_file_name,
              "the default types: facility types 1 to 9 and area types 1 to 5 are reported, links of any other "
              "type are skipped");
    add_input(k_screen_names_file_name, "screenlines are reported by number, without names");
    if (!attempt([&] { m_labels = read_labels(m_dir, m_settings.analysis, m_types); })) return;
    const std::string abnormal = "; the run ends with \"NORAX Abnormal Completion\"";
    // The record named is the count of records read, that is, the last one, where reading stopped.
    if (m_labels.type_missing) {
      m_problems.push_back(std::string(k_labels_file_name) + ": record " + std::to_string(m_labels.records.size()) +
                           " is neither an FT nor an AT record (columns 7-8)" + abnormal);
      return;
    }
    if (m_labels.error) {
      m_problems.push_back(m_labels.error->what());
      return;
    }
    // Records are numbered from 1 in the problem text, and every record with a note gives its own
    // problem line.
    for (std::size_t r = 0; r < m_labels.records.size(); ++r)
      if (m_labels.records[r].note != LabelNote::none)
        m_problems.push_back(std::string(k_labels_file_name) + ": record " + std::to_string(r + 1) +
                             " holds a code, row, column or class outside the tables (the report notes it)" +
                             abnormal);
    if (statistics_area_requirement(m_types) > k_statistics_area_bytes)
      m_problems.push_back(memory_requirement_line(statistics_area_requirement(m_types)) +
                           ": more than the statistics area holds" + abnormal);
    // In an analysis run the grid's rows and columns are classes.
    if (m_settings.analysis) {
      // This replacement happens before any link is counted, so count_link sorts by class in an
      // analysis run.
      m_types.ft_map = m_types.ft_class_map;
      m_types.at_map = m_types.at_class_map;
    }
    m_labels_read = true;
  }

  // As the link pass sorts a link: connectors are left out, a link whose
  // facility or area type has no row or column is skipped.
  void count_link(const Link& link) {
    // Connectors are FT 50 to 59 when a profile is present and FT 5 without one; they are left out
    // of every count, e.g. FT 52 in a profile run.
    if (m_settings.profile_present ? (link.ft >= 50 && link.ft <= 59) : link.ft == 5) return;
    // A cell of 0 means no row or column. A link left out by both types counts once in m_skipped
    // but appears in both code tables.
    const bool ft_left_out = ft_cell(m_types, link.ft) == 0;
    const bool at_left_out = at_cell(m_types, link.area_type) == 0;
    ++m_links;
    if (ft_left_out) ++m_skipped_ft[link.ft];
    if (at_left_out) ++m_skipped_at[link.area_type];
    if (ft_left_out || at_left_out) ++m_skipped;
  }

  void read_rates_file() {
    add_input(k_rates_file_name, "the run stops");
    // A missing rates file is a problem, just as a missing profile is.
    if (m_inputs.back().present)
      attempt([&] { read_rates(m_dir); });
    else
      m_problems.push_back(std::string(k_rates_file_name) + ": file not found");
  }

  void read_auxiliary() {
    // A dBASE table named in the profile takes the place of the auxiliary file, which is then
    // neither named nor listed.
    if (m_settings.dbf_table_named) {
      const std::string table = dbf_name_as_opened(m_settings.dbf_table_name);
      add_input(table + " (ZARNAUXDBF)", "the run asks on the console for the table's name");
      if (!m_inputs.back().present)
        m_problems.push_back(table + ": the dBASE table named by ZARNAUXDBF is missing; the run would ask for "
                                     "another name on the console");
      attempt([&] { refuse_table_named_as_output(table); });
      // A missing table has already been reported, so it is read only when present.
      if (m_inputs.back().present) read_dbf_table(table);
      return;
    }
    AuxSource aux;
    // If the auxiliary file cannot be named, it is left out of the input list.
    if (!attempt([&] { aux.name_aux_file(m_dir); })) return;
    add_input(aux.aux_file_name(), "construction codes are reported as 0; no link groups or screenlines from it");
  }

  // The table is read as the run reads it; what the reader would say on the
  // console is kept for the problem's text.
  void read_dbf_table(const std::string& table) {
    // Output goes into `said`, and the input is empty, so any question the reader asks gets no
    // answer.
    std::ostringstream said;
    std::istringstream no_answers;
    const Console quiet{said, no_answers, said};
    try {
      DbfFile file;
      file.name = table;
      file.stream.open(m_dir / table, std::ios::binary);
      if (!file.stream) file_error(table + ": cannot read the file");
      const DbfHeader header = read_dbf_header(file.stream, table);
      read_dbf_link_table(file, header, m_settings, quiet);
    } catch (const RunExit& exit) {
      // Trailing newlines and spaces and leading spaces are stripped. If the reader said nothing,
      // the problem is the exit's own text; otherwise it is that text followed by the exit's, e.g.
      // "  bad field\n" gives "bad field; the run ends with \"...\"".
      std::string text = said.str();
      while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
      const std::size_t start = text.find_first_not_of(' ');
      m_problems.push_back(start == std::string::npos ? std::string(exit.what())
                                                      : text.substr(start) + "; the run ends with \"" + exit.what() + "\"");
    }
  }

  void read_optional_inputs() {
    const RunSettings& s = m_settings;
    // The fit targets matter only to a validation run that writes the page or NXFIT.CSV.
    const bool fit_wanted = !s.analysis && (s.html_report || s.fit_csv);
    add_input(k_target_file_name, fit_wanted ? "the fit statistics are judged by the default targets"
                                             : "nothing (read only for NORAX.HTML or NXFIT.CSV of a validation run)");
    if (fit_wanted && m_inputs.back().present) attempt([&] { load_fit_targets(m_dir); });
    const bool nodes_wanted = s.link_geojson || s.html_report;
    add_input(k_node_coordinates_file_name,
              s.link_geojson ? "the run stops: NXLINKS.GEOJSON (LINKGEO) needs it"
                             : (s.html_report ? "the page has no map" : "nothing (read only for the page and LINKGEO)"));
    NodeCoordinates nodes;
    // When the coordinates are wanted and present, the requirement is checked on the loaded set.
    // When they are absent, it is checked on an empty set, so a run that needs them reports the
    // problem. If they are present but not wanted, neither is done.
    if (nodes_wanted && m_inputs.back().present && attempt([&] { nodes = NodeCoordinates::load(m_dir); }))
      attempt([&] { require_node_coordinates(s, nodes); });
    else if (!m_inputs.back().present)
      attempt([&] { require_node_coordinates(s, nodes); });
    const bool ids_wanted = s.link_csv || s.link_geojson || s.html_report;
    add_input(k_node_map_file_name, ids_wanted ? "links are named by the network's node numbers only"
                                               : "nothing (read only for NXLINKS.CSV, LINKGEO and the page)");
    if (ids_wanted && m_inputs.back().present) attempt([&] { read_node_map(m_dir); });
    // NXLINKMAP.CSV's texts name the links, and its geography is what the VMT
    // is compared with the road inventory by.
    add_input(k_link_names_file_name, ids_wanted ? "links have no link id, street name or count station"
                                                 : "nothing (read only for NXLINKS.CSV, LINKGEO and the page)");
    // Link names are read for the fit too, since their geography is what ties the VMT to the road
    // inventory.
    if ((ids_wanted || fit_wanted) && m_inputs.back().present) attempt([&] { read_link_names(m_dir); });
    // The observed speeds, the counts by period and class, the periods both
    // name, the road inventory and what it needs.
    const bool speeds_wanted = s.link_csv || s.link_geojson || fit_wanted;
    add_input(k_speeds_file_name, speeds_wanted ? "no observed speeds are compared"
                                                : "nothing (read only for NXLINKS.CSV, LINKGEO, the page, NXFIT.CSV "
                                                  "and NXPERIODS.CSV)");
    const bool speeds_present = m_inputs.back().present;
    const bool periods_wanted = !s.analysis && (s.html_report || s.fit_csv || s.period_csv);
    add_input(k_counts_file_name, periods_wanted ? "no figures by period and class"
                                                 : "nothing (read only for NXFIT.CSV, NXPERIODS.CSV and the page "
                                                   "of a validation run)");
    const bool counts_present = m_inputs.back().present;
    const bool counts_read = periods_wanted && counts_present;
    // Reading the counts also brings in the speeds file whenever it is present.
    const bool speeds_read = speeds_present && (speeds_wanted || counts_read);
    // The map of the page is coloured by the periods too; the run reads the
    // period map once for all three.
    const bool map_read = s.html_report && nodes_wanted && !nodes.empty();
    // The absence text is chosen in order: speeds read first, then counts present.
    add_input(k_period_map_file_name, speeds_read      ? "a period of NXSPEEDS.CSV stops the run"
                                      : counts_present ? "GEH by period on the period's flows as given"
                                                       : "nothing (read only with NXSPEEDS.CSV or NXCOUNTS.CSV, and "
                                                         "for the page's map)");
    PeriodMap periods;
    // The period map is read once for all three uses, with the network's groups, or k_max_groups
    // when no header was read.
    if ((speeds_read || counts_read || map_read) && m_inputs.back().present)
      attempt([&] { periods = read_period_map(m_dir, m_groups); });
    if (speeds_read) attempt([&] { read_observed_speeds(m_dir, periods); });
    // With no header read, m_values is 0 and the counts are not read.
    if (counts_read && m_values > 0) attempt([&] { read_period_counts(m_dir, m_groups, m_values, periods); });
    add_input(k_inventory_file_name, fit_wanted ? "no VMT is compared with a road inventory"
                                                : "nothing (read only for NORAX.HTML or NXFIT.CSV of a validation run)");
    if (fit_wanted && m_inputs.back().present) {
      attempt([&] { read_inventory(m_dir); });
      attempt([&] { load_functional_systems(m_dir, true); });
    }
  }

  void print_inputs() {
    m_out << "\nInputs:\n";
    for (const Input& input : m_inputs) {
      // Names are padded to column 16, and a name of 16 or more characters gets one space; e.g. a
      // 10-character name gets 6 spaces.
      m_out << "  " << input.name << std::string(input.name.size() < 16 ? 16 - input.name.size() : 1, ' ');
      if (input.present)
        m_out << "present\n";
      else
        m_out << "absent: " << input.absent << '\n';
    }
  }

  void print_profile() {
    m_out << "\nProfile " << k_profile_file_name << " (a key starts in column 2, its value is the next line):\n";
    if (m_findings.empty()) m_out << "  no keys: every setting has its default\n";
    for (const ProfileFinding& finding : m_findings)
      m_out << "  line " << finding.line << ": " << profile_finding_text(finding) << '\n';
  }

  void print_types() {
    if (!m_labels_read) return;
    m_out << "\nLink entries: " << m_links << " (connectors aside)";
    // When no link was skipped, the code lists are not printed.
    if (m_skipped == 0) {
      m_out << "; none skipped for its facility or area type\n";
      return;
    }
    m_out << "; " << m_skipped << " skipped for their facility or area type (listed in " << k_skip_file_name
          << ")\n";
    // Facility codes come before area codes, each in ascending order, since SkipCounts is a
    // std::map.
    list_left_out("facility type", m_skipped_ft, true);
    list_left_out("area type", m_skipped_at, false);
  }

  // Each left-out code: a problem unless the label file leaves it out on purpose.
  void list_left_out(const std::string& kind, const SkipCounts& counts, bool facility) {
    for (const auto& [code, links] : counts) {
      const std::string what = kind + " " + std::to_string(code) + ": " + std::to_string(links) + " link" +
                               (links == 1 ? "" : "s") + " skipped";
      // A code that has a label record but no row or column is skipped as the file intends, so it
      // is not a problem.
      if (m_labels.present && listed_in_labels(facility, code)) {
        m_out << "  " << what << ", as " << k_labels_file_name << " reports it in no row or column\n";
        continue;
      }
      m_out << "  " << what << '\n';
      const std::string why = m_labels.present ? std::string(": ") + k_labels_file_name + " gives it no record"
                                               : std::string(": without ") + k_labels_file_name +
                                                     " a run reports facility types 1 to 9 and area types 1 to 5 only";
      // Codes 1 to 99 are all a label file can give a row or column.
      const std::string remedy = code >= 1 && code <= k_type_codes
                                     ? "; give it a row or column in " + std::string(k_labels_file_name) +
                                           " (README: \"The label file\")"
                                     : "; no label file reports it (types run from 1 to 99): give these links a "
                                       "type from 1 to 99 in the network";
      m_problems.push_back(what + why + remedy);
    }
  }

  // A linear search over the echoed records, matching both the record type and the code.
  bool listed_in_labels(bool facility, int code) const {
    for (const LabelEcho& echo : m_labels.records)
      if (echo.fields.type == (facility ? "FT" : "AT") && echo.fields.code == code) return true;
    return false;
  }

  // Follows the settings one output at a time. The skip file is written only when some link was
  // skipped, and the period CSV only when the counts file is present, which is probed again here.
  bool writes(const std::string& name) const {
    const RunSettings& s = m_settings;
    if (name == k_report_file_name) return true;
    if (name == k_link_export_file_name || name == k_screenline_export_file_name) return s.ascii;
    if (name == k_two_way_export_file_name) return s.ascii && s.twoway;
    if (name == k_skip_file_name) return m_skipped > 0;
    if (name == k_stats_csv_file_name) return s.stat_csv;
    if (name == k_links_csv_file_name) return s.link_csv;
    if (name == k_html_file_name) return s.html_report;
    if (name == k_fit_csv_file_name) return s.fit_csv && !s.analysis;
    if (name == k_links_geojson_file_name) return s.link_geojson;
    if (name == k_periods_csv_file_name)
      return s.period_csv && !s.analysis && input_present(m_dir / k_counts_file_name, k_counts_file_name);
    return false;
  }

  // Lists only the outputs writes() accepts, in the order of k_output_files, padded to column 16.
  void print_outputs() {
    m_out << "\nOutputs of " << (m_settings.analysis ? "an analysis" : "a validation") << " run:\n";
    for (const OutputFile& output : k_output_files)
      if (writes(output.name))
        m_out << "  " << output.name << std::string(16 - std::string_view(output.name).size(), ' ') << output.what
              << '\n';
  }

  // A reference into the environment, which must outlive this object.
  const std::filesystem::path& m_dir;
  std::ostream& m_out;
  std::vector<Input> m_inputs;
  std::vector<std::string> m_problems;
  std::vector<ProfileFinding> m_findings;
  RunSettings m_settings;
  NetworkName m_network_name;
  TypeMaps m_types;
  LabelFile m_labels;
  bool m_labels_read = false;
  // Stays at k_max_groups until a network header is read.
  int m_groups = network_format::k_max_groups;  // the network's, once its header is read
  std::int64_t m_links = 0;
  int m_values = 0;  // the network's, once its header is read
  std::int64_t m_skipped = 0;
  SkipCounts m_skipped_ft;
  SkipCounts m_skipped_at;
};

}  // namespace

// The check is a temporary, used once, and its answer is run()'s: true when no problem was found.
bool check_run_folder(const RunEnvironment& environment) { return FolderCheck(environment).run(); }

}  // namespace norax
