#include "app/program.h"

#include <exception>

#include "app/driver.h"
#include "base/run_exit.h"
#include "base/run_files.h"

namespace norax {
namespace {

constexpr const char* k_usage =
    "usage: norax [-h | --help | --version]\n"
    "\n"
    "Evaluates a loaded highway network. Run it without arguments in the folder\n"
    "that holds the run's files; it reads and writes only there.\n"
    "\n"
    "Reads:\n"
    "  PROFILE.MAS     the run profile: mode, switches, dBASE names, subtitle\n"
    "  VELMAR.CTL      control file; FILEO gives the network's extension <ext>\n"
    "  VAVUZI.<ext>    the loaded network\n"
    "  TITLE           the run title (optional)\n"
    "  NXLABELS.SYN    facility and area types reported, and their labels (optional)\n"
    "  NXSCREEN.SYN    screenline names (optional)\n"
    "  NXRATES.SYN     accident, emission, fuel and cost rates\n"
    "  ZARNAUX.<ext>   auxiliary link data, or the dBASE table named by ZARNAUXDBF\n"
    "  NXTARGET.SYN    targets of the fit statistics (optional)\n"
    "\n"
    "Writes (profile key in brackets):\n"
    "  NORAX.OUT       the report, always\n"
    "  VAVUZI.ASC      one text line per link                       [ASCII]\n"
    "  VAVUZI2.ASC     the two directions of a road on one line     [ASCII, TWOWAY]\n"
    "  SCRNLINE.ASC    screenline totals                            [ASCII]\n"
    "  NXSKIP.LNK      links skipped for their facility or area type\n"
    "  NXSTATS.CSV     every cell of the statistics tables          [STATCSV]\n"
    "  NXLINKS.CSV     every evaluated link with its figures        [LINKCSV]\n"
    "  NXFIT.CSV       fit statistics, targets and verdicts         [FITCSV]\n"
    "  NORAX.HTML      one page of results with charts and checks   [HTMLREPORT]\n"
    "\n"
    "Exit status: 0 normal completion, 1 abnormal completion, 2 file error or bad\n"
    "argument.\n";

}  // namespace

int run_program(const std::vector<std::string>& args, const RunEnvironment& environment) {
  const Console& console = environment.console;
  if (!args.empty()) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
      console.out << k_usage;
      return k_exit_normal;
    }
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
  // report and the legacy exports stay as far as they were written.
  const PendingFilesOnSignals interrupts;
  int status = k_exit_normal;
  try {
    try {
      run_driver(run);
      run.report.close();
      commit_pending_files();
      console.message("NORAX -- Normal Completion");
    } catch (const RunExit& exit) {
      // Whatever the way out, what was written to the report stays there, and
      // the optional outputs of the run are removed.
      discard_pending_files();
      if (exit.kind() == ExitKind::abnormal_completion) {
        run.report.close();
        console.message(exit.what());
        status = k_exit_abnormal;
      } else {
        // The failure is reported once: closing the report reports nothing more.
        console.error(exit.what());
        status = k_exit_file_error;
        run.report.close_quietly();
      }
    }
  } catch (const RunExit& exit) {
    // Closing the report failed after an abnormal completion.
    discard_pending_files();
    console.error(exit.what());
    status = k_exit_file_error;
  } catch (const std::exception& error) {
    // Nothing in the run throws anything else; should the system fail under it
    // (out of memory, say), the run still ends with a line and a status.
    discard_pending_files();
    run.report.close_quietly();
    console.error(error.what());
    status = k_exit_file_error;
  }
  console.out.flush();
  return status;
}

}  // namespace norax
