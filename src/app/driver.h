// The run driver: the main sequence of a run, from preparing the report to the
// normal completion.
#pragma once

#include "app/run.h"
#include "input/node_coordinates.h"
#include "export/link_export.h"
#include "page/html_report.h"

namespace norax {

inline constexpr const char* k_title_file_name = "TITLE";
inline constexpr int k_cell_bytes = 1720;              // 430 four-byte values per cell
inline constexpr int k_statistics_area_bytes = 4000000;

// Runs the whole sequence. Returns at the normal end; every other way out is
// a RunExit thrown to the entry point.
void run_driver(Run& run);

// Reads the label file into `maps` and, when there is one, turns the report to
// the first page-header style (`header_style_flag` and the report's own),
// echoes the file and lists the selected and skipped types. Ends the run with
// "NORAX Abnormal Completion" after the echo of a record that is neither an FT
// nor an AT record (after a console line), or after the lists when a record
// has a note; a field that is not a whole number is a file-layer error after
// its record's echo.
void read_label_pages(const std::filesystem::path& dir, const RunSettings& settings, std::int16_t& header_style_flag,
                      Report& report, const Console& console, TypeMaps& maps);

// Opens the dBASE table named in the settings (with the console prompt when
// it is missing), lists its header in the report and loads its link table.
DbfLinkTable load_dbf_link_table(const std::filesystem::path& dir, const RunSettings& settings, Report& report,
                                 const Console& console);

// The auxiliary source of a run: the dBASE table when the profile names one
// (loaded and listed), else the auxiliary file's name.
void prepare_auxiliary(AuxSource& aux, const std::filesystem::path& dir, const RunSettings& settings, Report& report,
                       const Console& console);

// The evaluation and the reports: accumulators cleared, auxiliary data and
// rates prepared, the front pages (and in an analysis run the rate pages),
// the link pass, then every report page after it.
void evaluate(Run& run, TwoWayRecords* two_way = nullptr);

// What the HTML page reads of a run.
HtmlRun html_run(const Run& run);

// The problems a run stops on before it starts, one function each so that
// norax --check finds them as the run does: a network or dBASE table named
// like an output of the run, and NXLINKS.GEOJSON asked for without the node
// coordinates, or with coordinates that are not longitude and latitude. Each
// ends the run with a file-layer error.
void refuse_network_named_as_output(const NetworkName& name);
void refuse_table_named_as_output(const std::string& table_name);
void require_node_coordinates(const RunSettings& settings, const NodeCoordinates& nodes);

// The bytes the statistics area needs for the grid of `types`.
std::int64_t statistics_area_requirement(const TypeMaps& types);

// The requirement line of the statistics-area check, for a grid of `cells`.
std::string memory_requirement_line(std::int64_t bytes);

}  // namespace norax
