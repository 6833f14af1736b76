/*
 * Compares two or more finished NORAX runs from the command line. run_compare answers --help and
 * --version first, parse checks the run folders and their names, and compare reads every run,
 * takes the output folder's lock and checks the output names against every input. It then writes
 * the links CSV, the figures CSV and the HTML page as one pending set. The set is committed
 * together at the end, or discarded on any exception. Before each step compare updates a shared
 * `stage` text, so that a failure it did not expect is still reported as one line naming that
 * step.
 */
#include "compare_command.h"

#include <exception>
#include <ostream>
#include <set>
#include <system_error>

#include "compare_page.h"
#include "figure_table.h"
#include "link_join.h"
#include "base/console.h"
#include "base/number_fields.h"
#include "base/run_exit.h"
#include "base/output_set.h"
#include "base/report.h"
#include "base/run_files.h"
#include "export/output_files.h"
#include "input/node_coordinates.h"
#include "input/node_map.h"
#include "base/text_output.h"
#include "run_outputs.h"

namespace norax::compare {
namespace {

// Printed to standard error when no arguments at all are given.
constexpr const char* k_usage =
    "usage: norax-compare DIR DIR [DIR ...] [--out DIR] [--names NAME,NAME,...] [--flag-change PCT]\n";

// Printed whole for --help or -h, whatever other arguments come with it.
constexpr const char* k_help =
    "usage: norax-compare DIR DIR [DIR ...] [--out DIR] [--names NAME,NAME,...] [--flag-change PCT]\n"
    "\n"
    "Compares finished NORAX runs: alternatives, forecast years, calibration\n"
    "iterations. Each DIR is a run folder holding NXSTATS.CSV and NXLINKS.CSV\n"
    "(profile keys STATCSV and LINKCSV); NXFIT.CSV, NORAX.OUT, NXNODEMAP.CSV and\n"
    "NXNODES.CSV are used when present. The first folder is the base of every\n"
    "difference.\n"
    "\n"
    "  --out DIR     where to write (default: the current folder; made if missing)\n"
    "  --names LIST  the runs' names, comma-separated, one per DIR (default: the\n"
    "                folders' names)\n"
    "  --flag-change PCT  on the page, mark a change from the base of more than\n"
    "                PCT percent (default 10)\n"
    "  --help        this text\n"
    "  --version     the version\n"
    "\n"
    "Writes:\n"
    "  COMPARE.CSV        every system, facility-class, level-of-service, screenline\n"
    "                     and fit figure of each run, its difference from the base\n"
    "                     and percent change (undefined figures empty)\n"
    "  COMPARE-LINKS.CSV  links joined on A and B node (on original ids when every\n"
    "                     folder has NXNODEMAP.CSV): volume, count, volume/capacity,\n"
    "                     level of service and speed of each run, changes, and the\n"
    "                     runs that have the link\n"
    "  COMPARE.HTML       one self-contained page with tables and charts\n"
    "The three are one set: written as NAME.partial and renamed together at the\n"
    "end, one comparison at a time in a folder. A comparison that fails or is\n"
    "interrupted removes its files and leaves the earlier set as it was.\n"
    "\n"
    "Exit status: 0 done, 2 bad arguments or a file error (one line on standard\n"
    "error naming the file and the line), 128 + the signal's number when\n"
    "SIGINT, SIGTERM or SIGHUP ends it.\n";

// What parse fills: one name per folder in either branch, so names[r] always belongs to dirs[r].
struct Arguments {
  std::vector<std::filesystem::path> dirs;
  std::filesystem::path out = ".";
  std::vector<std::string> names;
  bool names_given = false;
  double flag_change_percent = k_default_flag_change_percent;
};

// Argument errors go through file_error, so they end like file errors: one line and status 2.
[[noreturn]] void usage_error(const std::string& message) { file_error(message); }

// Splits on every comma and keeps empty pieces: "a,,b" gives a, "" and b; "" gives one empty name,
// which parse then refuses.
std::vector<std::string> split_names(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    names.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
}

Arguments parse(const std::vector<std::string>& args) {
  Arguments a;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--out" || arg == "--names" || arg == "--flag-change") {
      // An option given as the last argument has no value to take.
      if (i + 1 == args.size()) usage_error(arg + " needs a value");
      if (arg == "--out") {
        a.out = args[++i];
      } else if (arg == "--flag-change") {
        const std::string& value = args[++i];
        // "-5" and "ten" are both refused; "0" is allowed.
        if (!parse_decimal_number(value, a.flag_change_percent) || a.flag_change_percent < 0.0)
          usage_error("--flag-change: \"" + outside_text(value) + "\" is not a percentage (a number, 0 or more)");
      } else {
        a.names = split_names(args[++i]);
        a.names_given = true;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      usage_error("unknown option " + arg + " (norax-compare --help lists them)");
    } else {
      a.dirs.emplace_back(arg);
    }
  }
  if (a.dirs.size() < 2) usage_error("give at least two run folders, the base first");
  // Names head columns and fill in_runs: UTF-8 text without control
  // characters, checked as they will be written.
  if (a.names_given) {
    if (a.names.size() != a.dirs.size())
      usage_error("--names gives " + std::to_string(a.names.size()) + " names for " + std::to_string(a.dirs.size()) +
                  " run folders");
    std::set<std::string> seen;
    for (std::string& name : a.names) {
      // Checked after replacement, so two names that become the same text, or a name that becomes
      // empty, are still caught.
      name = outside_text(name);
      if (name.empty()) usage_error("--names: a name is empty");
      if (name.find(';') != std::string::npos) usage_error("--names: a name holds \";\": " + name);
      if (!seen.insert(name).second) usage_error("--names: the name " + name + " is given twice");
    }
  } else {
    std::set<std::string> seen;
    bool unique = true;
    for (const std::filesystem::path& dir : a.dirs) {
      std::error_code error;
      // On an error absolute gives an empty path, whose name is empty, so the names fall back to
      // run1..runN.
      std::filesystem::path full = std::filesystem::absolute(dir, error).lexically_normal();
      std::string name = full.filename().string();
      // A folder given with a trailing slash, such as "runs/base/", has an empty filename; its
      // parent part gives "base".
      if (name.empty()) name = full.parent_path().filename().string();
      name = outside_text(name);
      if (name.empty() || name.find(';') != std::string::npos || !seen.insert(name).second) unique = false;
      a.names.push_back(name);
    }
    // One bad name renames every run: folders "a/out" and "b/out" both give "out", so they become
    // run1 and run2.
    if (!unique)
      for (std::size_t r = 0; r < a.names.size(); ++r) a.names[r] = "run" + std::to_string(r + 1);
  }
  return a;
}

// Created as pending, so the page appears under its own name only when the set is committed.
void write_lines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  TextOutput out;
  out.create_pending(file, file.string());
  for (const std::string& line : lines) out.line(line);
  out.close();
}

// The comparison. `stage` says what it is doing and with which file, for the
// message should anything but a file error stop it (exhausted memory).
void compare(const Arguments& a, std::ostream& out, std::string& stage) {
  std::vector<RunOutputs> runs;
  for (std::size_t r = 0; r < a.dirs.size(); ++r) {
    // Set before each read, so an unexpected failure names the folder being read.
    stage = "reading the run folder " + a.dirs[r].string();
    runs.push_back(read_run_outputs(a.dirs[r], a.names[r]));
  }
  NodeCoordinates nodes;
  // Node coordinates come only from the base run's folder.
  if (runs[0].nodes_file) {
    stage = "reading " + runs[0].nodes_file->string();
    nodes = NodeCoordinates::load(*runs[0].nodes_file, runs[0].nodes_file->string());
  }

  stage = "making the folder " + a.out.string();
  std::error_code error;
  std::filesystem::create_directories(a.out, error);
  if (error) file_error(a.out.string() + ": cannot make the folder: " + error.message());
  // One comparison at a time writes into a folder, and its files are one
  // set: written under temporary names, renamed together at the end, and
  // removed whole (the earlier set put back) on any failure or signal.
  // Anything but a regular file at a name stops it before anything is written.
  const FolderLock lock(a.out, a.out.string());
  // Order matters: files[0] links, files[1] figures, files[2] page, as the steps below use them.
  const std::filesystem::path files[] = {a.out / k_compare_links_file, a.out / k_compare_file,
                                         a.out / k_compare_page_file};
  // No output is one of the files the comparison reads (a link or a hard
  // link in a run folder to an output of an earlier comparison).
  std::vector<std::filesystem::path> inputs;
  // All six names for every run are listed, whether or not the file exists.
  for (const RunOutputs& run : runs)
    for (const char* name : {k_stats_csv_file_name, k_links_csv_file_name, k_fit_csv_file_name, k_report_file_name,
                             k_node_map_file_name, k_node_coordinates_file_name})
      inputs.push_back(run.dir / name);
  for (const std::filesystem::path& file : files) {
    check_output_not_input(file, file.string(), inputs);
    check_output_name(file, file.string());
    // The partial name is checked too, since each file is first written there.
    check_output_name(file.string() + k_partial_suffix, file.string() + k_partial_suffix);
  }
  // Set up only after every check has passed and before the first file is written.
  const PendingFilesOnSignals interrupts(/*ignore_file_size_signal=*/true);
  try {
    stage = "joining the links into " + files[0].string();
    // The join writes files[0] and is kept for the page, so it must come before the page is built.
    const LinkJoin join = join_links(runs, files[0]);
    stage = "writing " + files[1].string();
    // Figures are computed once and used by both the CSV and the page.
    const std::vector<ComparedFigure> figures = compare_figures(runs);
    write_compare_csv(files[1], runs, figures);
    stage = "writing " + files[2].string();
    write_lines(files[2], compare_page(runs, figures, join, nodes, a.flag_change_percent));
    stage = "renaming the files in " + a.out.string();
    // The summary is printed only after all three files have been renamed.
    commit_pending_set();
    out << printable_text("norax-compare: " + std::to_string(runs.size()) + " runs, " +
                          std::to_string(figures.size()) + " figures, " + std::to_string(join.links) + " links; wrote " +
                          k_compare_file + ", " + k_compare_links_file + " and " + k_compare_page_file + " in " +
                          a.out.string())
        << "\n";
  } catch (...) {
    // The pending files are removed, then the exception goes on to run_compare to be reported.
    discard_pending_files();
    throw;
  }
}

}  // namespace

// Every argument is scanned for --help and --version before parsing, so either one wins even after
// bad options.
int run_compare(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      out << k_help;
      return 0;
    }
    if (arg == "--version") {
      out << "norax-compare " << NORAX_VERSION << "\n";
      return 0;
    }
  }
  // No arguments at all means usage and status 2, with no attempt to parse.
  if (args.empty()) {
    err << k_usage;
    return 2;
  }
  // Every message is one line: bytes of names and files that are not
  // printable are written as \xNN.
  reset_replaced_characters();
  std::string stage = "reading the arguments";
  try {
    compare(parse(args), out, stage);
  } catch (const RunExit& exit) {
    // Argument and file errors end here with their own message.
    err << printable_text(std::string("norax-compare: ") + exit.what()) << "\n";
    return 2;
  } catch (...) {
    // Nothing of the comparison throws anything else; should the system fail
    // under it (exhausted memory, say), it still ends with one line naming
    // what it was doing, and status 2.
    err << printable_text("norax-compare: " + stage + ": " + current_exception_text()) << "\n";
    return 2;
  }
  // Reported only when the comparison succeeded, and the status stays 0.
  if (const std::size_t replaced = replaced_characters(); replaced != 0)
    err << "norax-compare: replaced by U+FFFD in run names, node ids and labels: " << replaced
        << " (bytes that are not UTF-8 text, and control characters)\n";
  return 0;
}

}  // namespace norax::compare
