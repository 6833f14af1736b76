#include "app/program.h"

#include <exception>

#include "app/driver.h"
#include "base/run_exit.h"

namespace norax {
namespace {

constexpr const char* k_usage =
    "usage: norax [--help | --version]\n"
    "\n"
    "Evaluates a loaded highway network. Run it without arguments in the folder\n"
    "that holds the run's files; it reads and writes only there:\n"
    "  reads   PROFILE.MAS, VELMAR.CTL, TITLE, VAVUZI.<ext> (the loaded network),\n"
    "          NXLABELS.SYN, NXSCREEN.SYN, NXRATES.SYN, ZARNAUX.<ext> or a dBASE table\n"
    "  writes  NORAX.OUT (the report), and on request VAVUZI.ASC, VAVUZI2.ASC,\n"
    "          SCRNLINE.ASC, NXSKIP.LNK\n"
    "\n"
    "Exit status: 0 normal completion, 1 abnormal completion, 2 file error.\n";

}  // namespace

int run_program(const std::vector<std::string>& args, const RunEnvironment& environment) {
  const Console& console = environment.console;
  if (!args.empty()) {
    if (args.size() == 1 && args[0] == "--help") {
      console.out << k_usage;
      return k_exit_normal;
    }
    if (args.size() == 1 && args[0] == "--version") {
      console.out << "norax " << NORAX_VERSION << '\n';
      return k_exit_normal;
    }
    console.err << "norax: unknown argument \"" << args[0] << "\"\n" << k_usage;
    return k_exit_file_error;
  }

  Run run(environment);
  int status = k_exit_normal;
  try {
    try {
      run_driver(run);
      run.report.close();
      console.message("NORAX -- Normal Completion");
    } catch (const RunExit& exit) {
      // Whatever the way out, what was written to the report stays there.
      if (exit.kind() == ExitKind::abnormal_completion) {
        run.report.close();
        console.message(exit.what());
        status = k_exit_abnormal;
      } else {
        console.out.flush();
        console.err << "norax: " << exit.what() << '\n';
        status = k_exit_file_error;
        run.report.close();
      }
    }
  } catch (const RunExit& exit) {
    // Closing the report failed after an earlier way out.
    console.err << "norax: " << exit.what() << '\n';
    status = k_exit_file_error;
  } catch (const std::exception& error) {
    // Nothing in the run throws anything else; should the system fail under it
    // (out of memory, say), the run still ends with a line and a status.
    console.out.flush();
    console.err << "norax: " << error.what() << '\n';
    status = k_exit_file_error;
  }
  console.out.flush();
  return status;
}

}  // namespace norax
