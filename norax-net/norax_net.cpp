// norax-net: makes and reads the binary input files of a run.
//
//   norax-net build LINKS.CSV OUTPUT [options]       CSV link table to a loaded network
//   norax-net dump NETWORK LINKS.CSV OPTIONS         loaded network back to CSV
//   norax-net aux AUX.CSV OUTPUT                     auxiliary file from CSV
//   norax-net dbf TABLE.CSV OUTPUT                   dBASE III table from CSV
//   norax-net tntp NET.TNTP FLOW.TNTP OUTPUT [opts]  TNTP network to a loaded network
//   norax-net synth OUTPUT --links N [options]       synthetic loaded network
//
// `norax-net VERB --help` describes each verb. Errors name the file, row and
// column, go to standard error as one line, and end with exit status 2; the
// notes of a verb (rows passed over, values clamped) are written only when it
// ends normally, so that an error line is never preceded by a summary of work
// that was not kept.
#include <iostream>

#include "base/run_exit.h"
#include "base/run_files.h"
#include "net_csv.h"
#include "net_verbs.h"

namespace {

using norax::tools::Arguments;

struct Verb {
  const char* name;
  int (*run)(const Arguments&);
  const char* help;
};

const Verb k_verbs[] = {
    {"build", norax::tools::build_verb, norax::tools::k_build_help},
    {"dump", norax::tools::dump_verb, norax::tools::k_dump_help},
    {"aux", norax::tools::aux_verb, norax::tools::k_aux_help},
    {"dbf", norax::tools::dbf_verb, norax::tools::k_dbf_help},
    {"tntp", norax::tools::tntp_verb, norax::tools::k_tntp_help},
    {"synth", norax::tools::synth_verb, norax::tools::k_synth_help},
};

const char* const k_usage =
    "usage: norax-net build LINKS.CSV OUTPUT [options]\n"
    "       norax-net dump NETWORK LINKS.CSV OPTIONS\n"
    "       norax-net aux AUX.CSV OUTPUT\n"
    "       norax-net dbf TABLE.CSV OUTPUT\n"
    "       norax-net tntp NET.TNTP FLOW.TNTP OUTPUT [options]\n"
    "       norax-net synth OUTPUT --links N [options]\n"
    "       norax-net --version\n"
    "norax-net VERB --help describes a verb.\n";

}  // namespace

int main(int argc, char** argv) {
  Arguments args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << k_usage;
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    std::cout << k_usage;
    return 0;
  }
  if (args[0] == "--version") {
    std::cout << "norax-net " << NORAX_VERSION << '\n';
    return 0;
  }
  using norax::tools::message_line;
  try {
    for (const Verb& verb : k_verbs) {
      if (args[0] != verb.name) continue;
      Arguments rest(args.begin() + 1, args.end());
      for (const std::string& arg : rest)
        if (arg == "--help" || arg == "-h") {
          std::cout << verb.help;
          return 0;
        }
      norax::tools::set_stage("reading the arguments");
      // SIGINT, SIGTERM and SIGHUP remove the verb's temporary files and end
      // it with status 128 + the signal's number; a write past a file-size
      // limit fails and is reported instead of killing the process.
      const norax::PendingFilesOnSignals interrupts(/*ignore_file_size_signal=*/true);
      const int status = verb.run(rest);
      for (const std::string& note : norax::tools::take_notes()) std::cerr << message_line(note) << '\n';
      return status;
    }
    throw norax::tools::Failure{"unknown verb " + args[0] + " (norax-net --help lists them)"};
  } catch (const norax::tools::Failure& failure) {
    std::cerr << message_line(failure.message) << '\n';
    return 2;
  } catch (const norax::RunExit& exit) {
    std::cerr << message_line(exit.message()) << '\n';
    return 2;
  } catch (...) {
    // Nothing of norax-net throws anything else; should the system fail under
    // it (exhausted memory above all), it still ends with one line naming what
    // it was doing and the file, and status 2. Unwinding has given back what
    // the verb held, so the line can be made.
    std::cerr << message_line(norax::tools::stage() + ": " + norax::current_exception_text()) << '\n';
    return 2;
  }
}
