#include "app/program.h"

#include <string>

#include "app/check.h"
#include "app/driver.h"
#include "base/run_exit.h"
#include "base/run_files.h"

namespace norax {
namespace {

constexpr const char* k_usage =
    "usage: norax [--check | -h | --help | --version]\n"
    "\n"
    "Evaluates a loaded highway network. Run it without arguments in the folder\n"
    "that holds the run's files; it reads and writes only there.\n"
    "\n"
    "  --check    read the folder without running and write nothing; print each\n"
    "             input present or absent, each profile key with its value and\n"
    "             each line that looks like a key but is none, the outputs, and\n"
    "             every problem the run would stop on. Exit status 0 when the\n"
    "             run would go ahead, 2 when it would stop.\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Reads:\n"
    "  PROFILE.MAS      the run profile (keys below; may be empty)\n"
    "  VELMAR.CTL       control file; FILEO gives the network's extension <ext> (optional)\n"
    "  VAVUZI.<ext>     the loaded network\n"
    "  TITLE            the run title (optional)\n"
    "  NXLABELS.SYN     facility and area types reported, and their labels (optional;\n"
    "                   without it facility types 1-9 and area types 1-5)\n"
    "  NXSCREEN.SYN     screenline names (optional)\n"
    "  NXRATES.SYN      accident, emission, fuel and cost rates\n"
    "  ZARNAUX.<ext>    auxiliary link data, or the dBASE table named by ZARNAUXDBF\n"
    "                   (optional)\n"
    "  NXTARGET.SYN     targets of the fit statistics (optional)\n"
    "  NXNODES.CSV      node coordinates: the page's map, NXLINKS.GEOJSON (optional)\n"
    "  NXNODEMAP.CSV    the nodes' original ids, for the CSV files and the page\n"
    "                   (optional)\n"
    "  NXLINKMAP.CSV    the links' ids, street names, count stations and geographies,\n"
    "                   for the CSV files, the page's search and the VMT comparison\n"
    "                   (optional)\n"
    "  NXSPEEDS.CSV     observed speeds, against the modelled ones (optional)\n"
    "  NXCOUNTS.CSV     counts by time period and vehicle class (optional)\n"
    "  NXPERIODMAP.CSV  the group and hours of each time period (optional)\n"
    "  NXHPMS.CSV       the road inventory's daily VMT by functional system (optional)\n"
    "  NXFSYS.SYN       the functional system of each facility type (with NXHPMS.CSV)\n"
    "\n"
    "Writes (profile key in brackets):\n"
    "  NORAX.OUT        the report, always\n"
    "  VAVUZI.ASC       one text line per link                       [ASCII]\n"
    "  VAVUZI2.ASC      the two directions of a road on one line     [ASCII, TWOWAY]\n"
    "  SCRNLINE.ASC     screenline totals                            [ASCII]\n"
    "  NXSKIP.LNK       links skipped for their facility or area type\n"
    "  NXSTATS.CSV      every cell of the statistics tables          [STATCSV]\n"
    "  NXLINKS.CSV      every evaluated link with its figures        [LINKCSV]\n"
    "  NXFIT.CSV        fit statistics, targets and verdicts         [FITCSV]\n"
    "  NORAX.HTML       one page of results with charts and checks   [HTMLREPORT]\n"
    "  NXLINKS.GEOJSON  the evaluated links as lines, for a GIS      [LINKGEO]\n"
    "  NXPERIODS.CSV    each count by period and class, compared     [PERIODCSV]\n"
    "\n"
    "Profile keys (the key from column 2 in upper case, the value on the next line):\n"
    "  VALIDATE, ANALYSIS   Y: the run's mode (validation unless ANALYSIS is Y)\n"
    "  COUNTS               Y: the count in VAVUZI.ASC\n"
    "  ASCII, TWOWAY        Y: the ASCII exports\n"
    "  GENCOST              Y: each link's time from its alternative time\n"
    "  NORAXL               value columns counted into a link's volume\n"
    "  GLS                  evaluate only the links of this auxiliary group\n"
    "  GLT                  the subtitle\n"
    "  ZARNAUXDBF           a dBASE table of auxiliary data\n"
    "  DBFANODE, DBFBNODE, DBFSEQ, DBFCC, DBFSL, DBFGL, DBFZON, DBFONEWAY\n"
    "                       the table's column names\n"
    "  STATCSV, LINKCSV, FITCSV, HTMLREPORT, LINKGEO, PERIODCSV\n"
    "                       Y: the CSV files, the page, the GeoJSON file\n"
    "  GEHPCT               design-hour share of a daily count, percent (default 10)\n"
    "\n"
    "Exit status: 0 normal completion, 1 abnormal completion (the reason is in\n"
    "the console lines above the message and at the end of NORAX.OUT), 2 file\n"
    "error or bad argument (one line on standard error).\n";

}  // namespace

int run_program(const std::vector<std::string>& args, const RunEnvironment& environment) {
  const Console& console = environment.console;
  if (!args.empty()) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
      console.out << k_usage;
      return k_exit_normal;
    }
    if (args.size() == 1 && args[0] == "--check")
      return check_run_folder(environment) ? k_exit_normal : k_exit_file_error;
    if (args.size() == 1 && args[0] == "--version") {
      console.out << "norax " << NORAX_VERSION << '\n';
      return k_exit_normal;
    }
    console.error("unknown argument \"" + args[0] + "\"");
    console.err << k_usage;
    return k_exit_file_error;
  }

  Run run(environment);
  // While a run is under way, SIGINT, SIGTERM and SIGHUP remove the optional
  // outputs being written (so no partial CSV, HTML or GeoJSON file looks like
  // a result) and end the process with status 128 + the signal's number. The
  // report and the legacy exports stay as far as they were written. A
  // file-size limit (ulimit -f) does not end it: SIGXFSZ is ignored, so the
  // write past the limit fails and is reported, naming the file.
  const PendingFilesOnSignals interrupts(/*ignore_file_size_signal=*/true);
  int status = k_exit_normal;
  try {
    try {
      run_driver(run);
      run.report.close();
      // The optional outputs are one set: should a rename fail part-way, those
      // already renamed are removed too.
      commit_pending_set();
      console.message("NORAX -- Normal Completion");
      // A run whose console lines are lost (standard output on a full
      // device, a closed pipe) does not say it completed normally.
      if (!console.out.flush()) {
        console.error("standard output: write failed; the completion message is lost");
        status = k_exit_file_error;
      }
    } catch (const RunExit& exit) {
      // Whatever the way out, what was written to the report stays there, and
      // the optional outputs of the run are removed.
      discard_pending_files();
      if (exit.kind() == ExitKind::abnormal_completion) {
        run.report.close();
        console.message(exit.message());
        status = k_exit_abnormal;
      } else {
        // The failure is reported once: closing the report reports nothing more.
        console.error(exit.message());
        status = k_exit_file_error;
        run.report.close_quietly();
      }
    }
  } catch (const RunExit& exit) {
    // Closing the report failed after an abnormal completion.
    discard_pending_files();
    console.error(exit.message());
    status = k_exit_file_error;
  } catch (...) {
    // Nothing in the run throws anything else; should the system fail under it
    // (out of memory above all), the run still ends with one line, naming what
    // it was doing and the file it was reading or writing, and status 2.
    // Unwinding has given back what the stage held, so the line can be made.
    discard_pending_files();
    run.report.close_quietly();
    console.error(run.stage.file + ": " + current_exception_text() + " while " + run.stage.what);
    status = k_exit_file_error;
  }
  console.out.flush();
  return status;
}

}  // namespace norax
