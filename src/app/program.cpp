#include "app/program.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <exception>

#include "app/driver.h"
#include "base/run_exit.h"
#include "base/run_files.h"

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

// While a run is under way, SIGINT, SIGTERM and SIGHUP remove the optional
// outputs being written (so no partial CSV, HTML or GeoJSON file looks like a
// result) and end the process with status 128 + the signal's number. The
// report and the legacy exports stay as far as they were written.
extern "C" void end_on_signal(int signal_number) {
  discard_pending_files_in_signal_handler();
  ::_exit(k_exit_signal_base + signal_number);
}

class InterruptHandlers {
 public:
  InterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = end_on_signal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < k_signals.size(); ++i) ::sigaction(k_signals[i], &action, &m_previous[i]);
  }
  ~InterruptHandlers() {
    for (std::size_t i = 0; i < k_signals.size(); ++i) ::sigaction(k_signals[i], &m_previous[i], nullptr);
  }
  InterruptHandlers(const InterruptHandlers&) = delete;
  InterruptHandlers& operator=(const InterruptHandlers&) = delete;

 private:
  static constexpr std::array<int, 3> k_signals = {SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, 3> m_previous{};
};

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
  InterruptHandlers interrupts;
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
