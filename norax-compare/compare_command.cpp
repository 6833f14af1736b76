#include "compare_command.h"

#include <exception>
#include <ostream>
#include <set>
#include <system_error>

#include "compare_page.h"
#include "figure_table.h"
#include "link_join.h"
#include "base/text_output.h"
#include "export/output_files.h"
#include "base/run_exit.h"
#include "run_outputs.h"

namespace norax::compare {
namespace {

constexpr const char* k_usage = "usage: norax-compare DIR DIR [DIR ...] [--out DIR] [--names NAME,NAME,...]\n";

constexpr const char* k_help =
    "usage: norax-compare DIR DIR [DIR ...] [--out DIR] [--names NAME,NAME,...]\n"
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
    "\n"
    "Exit status: 0 done, 2 bad arguments or a file error (one line on standard\n"
    "error naming the file and the line).\n";

struct Arguments {
  std::vector<std::filesystem::path> dirs;
  std::filesystem::path out = ".";
  std::vector<std::string> names;
  bool names_given = false;
};

[[noreturn]] void usage_error(const std::string& message) { file_error(message); }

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
    if (arg == "--out" || arg == "--names") {
      if (i + 1 == args.size()) usage_error(arg + " needs a value");
      if (arg == "--out") {
        a.out = args[++i];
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
  if (a.names_given) {
    if (a.names.size() != a.dirs.size())
      usage_error("--names gives " + std::to_string(a.names.size()) + " names for " + std::to_string(a.dirs.size()) +
                  " run folders");
    std::set<std::string> seen;
    for (const std::string& name : a.names) {
      if (name.empty()) usage_error("--names: a name is empty");
      if (name.find(';') != std::string::npos) usage_error("--names: a name holds \";\": " + name);
      if (!seen.insert(name).second) usage_error("--names: the name " + name + " is given twice");
    }
  } else {
    std::set<std::string> seen;
    bool unique = true;
    for (const std::filesystem::path& dir : a.dirs) {
      std::error_code error;
      std::filesystem::path full = std::filesystem::absolute(dir, error).lexically_normal();
      std::string name = full.filename().string();
      if (name.empty()) name = full.parent_path().filename().string();
      if (name.empty() || name.find(';') != std::string::npos || !seen.insert(name).second) unique = false;
      a.names.push_back(name);
    }
    if (!unique)
      for (std::size_t r = 0; r < a.names.size(); ++r) a.names[r] = "run" + std::to_string(r + 1);
  }
  return a;
}

// The temporary name, as the program names its optional outputs while a run lasts.
std::filesystem::path part_name(const std::filesystem::path& file) { return file.string() + k_partial_suffix; }

void write_lines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  TextOutput out;
  out.create(file, file.string());
  for (const std::string& line : lines) out.line(line);
  out.close();
}

void compare(const Arguments& a, std::ostream& out) {
  std::vector<RunOutputs> runs;
  for (std::size_t r = 0; r < a.dirs.size(); ++r) runs.push_back(read_run_outputs(a.dirs[r], a.names[r]));
  NodeCoordinates nodes;
  if (runs[0].nodes_file) nodes = NodeCoordinates::load(*runs[0].nodes_file, runs[0].nodes_file->string());

  std::error_code error;
  std::filesystem::create_directories(a.out, error);
  if (error) file_error(a.out.string() + ": cannot make the folder: " + error.message());
  const std::filesystem::path files[] = {a.out / k_compare_links_file, a.out / k_compare_file,
                                         a.out / k_compare_page_file};
  try {
    const LinkJoin join = join_links(runs, part_name(files[0]));
    const std::vector<ComparedFigure> figures = compare_figures(runs);
    write_compare_csv(part_name(files[1]), runs, figures);
    write_lines(part_name(files[2]), compare_page(runs, figures, join, nodes));
    for (const std::filesystem::path& file : files) {
      std::filesystem::rename(part_name(file), file, error);
      if (error) file_error(file.string() + ": cannot write the file: " + error.message());
    }
    out << "norax-compare: " << runs.size() << " runs, " << figures.size() << " figures, " << join.links
        << " links; wrote " << k_compare_file << ", " << k_compare_links_file << " and " << k_compare_page_file
        << " in " << a.out.string() << "\n";
  } catch (...) {
    for (const std::filesystem::path& file : files) std::filesystem::remove(part_name(file), error);
    throw;
  }
}

}  // namespace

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
  if (args.empty()) {
    err << k_usage;
    return 2;
  }
  try {
    compare(parse(args), out);
    return 0;
  } catch (const RunExit& exit) {
    err << "norax-compare: " << exit.what() << "\n";
    return 2;
  } catch (const std::exception& error) {
    // Any other failure (exhausted memory, say) ends the comparison the same
    // way: one line and status 2, never an abort.
    err << "norax-compare: " << error.what() << "\n";
    return 2;
  }
}

}  // namespace norax::compare
