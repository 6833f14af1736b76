// Runs in folders that hold more than a run's files: links, FIFOs, devices and
// directories at the names of inputs and outputs, inputs without bounds, a
// second run, signals, a file system that refuses to take more. The program
// writes nothing outside its folder, never blocks, destroys no input and
// reports each failure in one line of plain text.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "base/record_file.h"
#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::RunningProgram;
using testing::ScratchDir;

namespace fs = std::filesystem;

// Every output on: the exports, the CSV files and the HTML page.
constexpr const char* k_all_outputs_profile =
    " COUNTS\nY\n ASCII\nY\n TWOWAY\nY\n STATCSV\nY\n LINKCSV\nY\n HTMLREPORT\nY\n";
constexpr const char* k_optional_outputs[] = {"NXSTATS.CSV", "NXLINKS.CSV", "NORAX.HTML"};

// A run of `links` counted links of a mile, every output on.
void write_run(const ScratchDir& dir, int links = 2) {
  std::vector<testing::TestLink> specs;
  for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(links); ++k)
    specs.push_back({.a = 1 + k, .b = 2 + k, .minutes = 1, .capacity = 1000, .count = 450, .volume = 500});
  testing::write_run_folder(dir, specs, k_all_outputs_profile);
}

std::string error_line(const std::string& message) { return "norax: " + message + "\n"; }

enum class Kind { symlink_out, fifo, directory };

// Puts a thing of `kind` at `name`; a link points at `victim`, a file outside
// the folder.
void plant(const ScratchDir& dir, const std::string& name, Kind kind, const fs::path& victim) {
  const fs::path path = dir.path() / name;
  std::error_code ec;
  fs::remove(path, ec);
  switch (kind) {
    case Kind::symlink_out: fs::create_symlink(victim, path); break;
    case Kind::fifo: ASSERT_EQ(0, ::mkfifo(path.c_str(), 0644)); break;
    case Kind::directory: fs::create_directory(path); break;
  }
}

const char* kind_text(Kind kind) {
  switch (kind) {
    case Kind::symlink_out: return "a symbolic link";
    case Kind::fifo: return "a FIFO";
    case Kind::directory: return "a directory";
  }
  return "";
}

TEST(HostileFolder, NothingAtAnOutputsNameButARegularFileIsWrittenOrDeleted) {
  ScratchDir outside;
  outside.write("victim", "precious\n");
  const char* const names[] = {"NORAX.OUT",   "VAVUZI.ASC",  "VAVUZI2.ASC", "SCRNLINE.ASC",
                               "NXSKIP.LNK",  "NXSTATS.CSV", "NXLINKS.CSV", "NORAX.HTML"};
  for (const char* name : names)
    for (Kind kind : {Kind::symlink_out, Kind::fifo, Kind::directory}) {
      SCOPED_TRACE(std::string(name) + " as " + kind_text(kind));
      ScratchDir dir;
      write_run(dir);
      plant(dir, name, kind, outside.path() / "victim");
      testing::RunResult result = dir.norax();
      EXPECT_EQ(2, result.exit_status);
      EXPECT_EQ(error_line(std::string(name) + ": " + kind_text(kind) +
                           " is in the way; an output replaces only a regular file of the run folder"),
                result.err);
      EXPECT_EQ("precious\n", outside.read("victim"));
      const fs::file_status status = fs::symlink_status(dir.path() / name);
      EXPECT_EQ(kind == Kind::symlink_out, fs::is_symlink(status));
      EXPECT_EQ(kind == Kind::fifo, fs::is_fifo(status));
      EXPECT_EQ(kind == Kind::directory, fs::is_directory(status));
    }
}

TEST(HostileFolder, InputsThatAreNotRegularFilesAreErrorsNamingThem) {
  struct Case {
    const char* name;
    std::function<void(const ScratchDir&)> plant;
    const char* message;
  };
  auto directory = [](const char* name) {
    return [name](const ScratchDir& dir) {
      fs::remove(dir.path() / name);
      fs::create_directory(dir.path() / name);
    };
  };
  auto fifo = [](const char* name) {
    return [name](const ScratchDir& dir) {
      fs::remove(dir.path() / name);
      ::mkfifo((dir.path() / name).c_str(), 0644);
    };
  };
  const Case k_cases[] = {
      {"TITLE to /dev/zero", [](const ScratchDir& dir) { fs::create_symlink("/dev/zero", dir.path() / "TITLE"); },
       "TITLE: not a regular file (a device)"},
      {"TITLE as a FIFO", fifo("TITLE"), "TITLE: not a regular file (a FIFO)"},
      {"profile as a directory", directory("PROFILE.MAS"), "PROFILE.MAS: not a regular file (a directory)"},
      {"labels as a directory", directory("NXLABELS.SYN"), "NXLABELS.SYN: not a regular file (a directory)"},
      {"screenline names as a FIFO", fifo("NXSCREEN.SYN"), "NXSCREEN.SYN: not a regular file (a FIFO)"},
      {"rates as a directory", directory("NXRATES.SYN"), "NXRATES.SYN: not a regular file (a directory)"},
      {"network as a FIFO", fifo("VAVUZI.XXX"), "VAVUZI.XXX: not a regular file (a FIFO)"},
      {"network as a device",
       [](const ScratchDir& dir) {
         fs::remove(dir.path() / "VAVUZI.XXX");
         fs::create_symlink("/dev/null", dir.path() / "VAVUZI.XXX");
       },
       "VAVUZI.XXX: not a regular file (a device)"},
      {"auxiliary file as a directory", directory("ZARNAUX.XXX"), "ZARNAUX.XXX: not a regular file (a directory)"},
      {"node coordinates as a FIFO", fifo("NXNODES.CSV"), "NXNODES.CSV: not a regular file (a FIFO)"},
      {"node coordinates as a directory", directory("NXNODES.CSV"), "NXNODES.CSV: not a regular file (a directory)"},
  };
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_run(dir);
    c.plant(dir);
    testing::RunResult result = dir.norax();
    EXPECT_EQ(2, result.exit_status);
    EXPECT_EQ(error_line(c.message), result.err);
  }
}

TEST(HostileFolder, TextInputsBeyondAnySensibleSizeAreErrorsNamingTheLine) {
  ScratchDir dir;
  write_run(dir);
  dir.write("PROFILE.MAS", " COUNTS\n" + std::string(5000, 'Y') + "\n");
  testing::RunResult result = dir.norax();
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(error_line("PROFILE.MAS: line 2: a line of 5000 characters; no record of this file uses more than 4096"),
            result.err);

  // Two-byte lines past the 1 MiB bound: the bound falls after line 524288.
  write_run(dir);
  std::string title;
  for (int k = 0; k < 600000; ++k) title += "T\n";
  dir.write("TITLE", title);
  result = dir.norax();
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(error_line("TITLE: line 524289: the file goes on past 1048576 bytes, more than any input of its kind holds"),
            result.err);
}

// A record length is checked before any memory is sized by it: a sparse file
// that really is long enough for a 2 GB record still has its record refused.
TEST(HostileFolder, HugeRecordLengthIsRefusedBeforeItsBytesAreRead) {
  ScratchDir dir;
  write_run(dir);
  std::vector<std::uint8_t> bytes = testing::network_bytes({});
  constexpr std::size_t k_header_record = network_format::k_header_bytes + k_frame_bytes;
  constexpr std::uint32_t k_length = 0x7FFFFFF0u;
  bytes.resize(k_header_record);
  auto u32 = [](std::uint32_t v) {
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                     static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  };
  const std::vector<std::uint8_t> length = u32(k_length);
  bytes.insert(bytes.end(), length.begin(), length.end());
  dir.write_bytes("VAVUZI.XXX", bytes);
  const int fd = ::open((dir.path() / "VAVUZI.XXX").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const off_t trailing_at = static_cast<off_t>(k_header_record + 4 + k_length);
  ASSERT_EQ(4, ::pwrite(fd, length.data(), 4, trailing_at));
  ::close(fd);
  testing::RunResult result = dir.norax();
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(error_line("VAVUZI.XXX: record 2 at byte 1008: record length 2147483632 is beyond the largest record of "
                       "the file (16777216 bytes)"),
            result.err);
}

TEST(HostileFolder, NetworkNamedAsAnOutputStopsTheRunBeforeAnythingIsWritten) {
  ScratchDir dir;
  write_run(dir);
  fs::rename(dir.path() / "VAVUZI.XXX", dir.path() / "VAVUZI.ASC");
  dir.write("VELMAR.CTL", " FILEO\nASC\n");
  dir.write("NORAX.OUT", "the report of an earlier run\r\n");
  dir.write("NXSTATS.CSV", "an earlier table\r\n");
  const auto before = dir.files();
  testing::RunResult result = dir.norax();
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(error_line("VAVUZI.ASC: the network file has the name of the link export VAVUZI.ASC, which the run would "
                       "write over; give the network another extension in VELMAR.CTL (FILEO)"),
            result.err);
  EXPECT_EQ("", result.out);
  EXPECT_EQ(before, dir.files());
}

// A dBASE table named as an export is refused before it is read, and kept.
TEST(HostileFolder, DbaseTableNamedAsAnOutputIsRefusedAndKept) {
  ScratchDir dir;
  write_run(dir);
  dir.write("PROFILE.MAS", std::string(k_all_outputs_profile) + " ZARNAUXDBF\nVAVUZI2.ASC\n");
  dir.write("VAVUZI2.ASC", "a table of the agency's links");
  testing::RunResult result = dir.norax();
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(error_line("VAVUZI2.ASC: the dBASE table has the name of the two-way export VAVUZI2.ASC, which the run "
                       "would write over; give the table another name in PROFILE.MAS (ZARNAUXDBF)"),
            result.err);
  EXPECT_EQ("a table of the agency's links", dir.read("VAVUZI2.ASC"));
}

// A run waiting at the dBASE prompt holds the folder; a second run stops at
// once, and a signal ends the first with 128 + its number, leaving no
// optional output, neither its own partial ones nor an earlier run's.
TEST(HostileFolder, SecondRunMeanwhileStopsAndASignalLeavesNoPartialOutput) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    ScratchDir dir;
    write_run(dir);
    dir.write("PROFILE.MAS", std::string(k_all_outputs_profile) + " ZARNAUXDBF\nMISSING.DBF\n");
    for (const char* name : k_optional_outputs) dir.write(name, "from an earlier run\r\n");
    RunningProgram first(dir.path(), NORAX_EXE);
    ASSERT_TRUE(first.wait_for_output("Respecify? (Y/N)>"));
    EXPECT_TRUE(dir.exists("NXLINKS.CSV.partial"));

    const auto held = dir.files();
    testing::RunResult second = dir.norax();
    EXPECT_EQ(2, second.exit_status);
    EXPECT_EQ(error_line("NORAX.OUT: another run is in progress in this folder"), second.err);
    EXPECT_EQ("", second.out);
    EXPECT_EQ(held, dir.files());

    first.send_signal(signal_number);
    first.finish();
    ASSERT_TRUE(WIFEXITED(first.wait_status()));
    EXPECT_EQ(128 + signal_number, WEXITSTATUS(first.wait_status()));
    for (const char* name : k_optional_outputs) {
      EXPECT_FALSE(dir.exists(name)) << name;
      EXPECT_FALSE(dir.exists(std::string(name) + ".partial")) << name;
    }
  }
}

// The optional outputs of an earlier run never stand beside this run's
// report: a run that fails halfway leaves none, one that ends normally leaves
// its own and no temporary file.
TEST(HostileFolder, OptionalOutputsAreKeptOnlyByANormalEnd) {
  struct Case {
    const char* name;
    bool fails;
  };
  for (const Case& c : {Case{"fails halfway", true}, Case{"ends normally", false}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_run(dir);
    for (const char* name : k_optional_outputs) {
      dir.write(name, "from an earlier run\r\n");
      dir.write(std::string(name) + ".partial", "left by an earlier run\r\n");
    }
    if (c.fails) fs::remove(dir.path() / "NXRATES.SYN");  // missed after the link table is started
    testing::RunResult result = dir.norax();
    EXPECT_EQ(c.fails ? 2 : 0, result.exit_status);
    for (const char* name : k_optional_outputs) {
      EXPECT_EQ(!c.fails, dir.exists(name)) << name;
      EXPECT_FALSE(dir.exists(std::string(name) + ".partial")) << name;
      if (!c.fails) {
        EXPECT_NE("from an earlier run\r\n", dir.read(name)) << name;
      }
    }
  }
}

// A file system that takes no more: the first write that fails is the one
// line of the run; closing the report afterwards reports nothing more.
TEST(HostileFolder, AFullFileSystemGivesOneLine) {
  ScratchDir dir;
  write_run(dir, 200);
  RunningProgram run(dir.path(), NORAX_EXE, [] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  testing::RunResult result = run.finish();
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  EXPECT_NE(std::string::npos, result.err.find(": write failed (File too large)")) << result.err;
}

TEST(HostileFolder, MessagesAreOneLineOfPlainText) {
  struct Case {
    const char* file;
    std::string contents;
    const char* message;
  };
  const Case k_cases[] = {
      {"NXSCREEN.SYN", "\x1b" "1 MILL RIVER\n", "NXSCREEN.SYN: line 1: columns 1-2: invalid whole number: \"\\x1B1\""},
      {"NXSCREEN.SYN", "1\r2 MILL RIVER\n", "NXSCREEN.SYN: line 1: columns 1-2: invalid whole number: \"1\\x0D\""},
      {"NXSCREEN.SYN", "\xe9\xe9 MILL RIVER\n",
       "NXSCREEN.SYN: line 1: columns 1-2: invalid whole number: \"\\xE9\\xE9\""},
      // A NUL is escaped as any other byte, and the message goes on after it.
      {"NXSCREEN.SYN", std::string("\0" "1 MILL RIVER\n", 14),
       "NXSCREEN.SYN: line 1: columns 1-2: invalid whole number: \"\\x001\""},
  };
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.message);
    ScratchDir dir;
    write_run(dir);
    dir.write(c.file, c.contents);
    testing::RunResult result = dir.norax();
    EXPECT_EQ(2, result.exit_status);
    EXPECT_EQ(error_line(c.message), result.err);
  }
}

// Rates at the top of the single-precision range make the emissions
// infinite: the page is written in finite work and says which charts it
// could not draw.
TEST(HostileFolder, HugeRatesGiveAPageThatSaysTheFigureIsOutOfRange) {
  ScratchDir dir;
  write_run(dir);
  dir.write("PROFILE.MAS", " ANALYSIS\nY\n HTMLREPORT\nY\n");
  std::string rates = std::string(4, '\n');
  for (int c = 1; c <= 10; ++c) rates += "3.4E38 3.4E38 3.4E38 3.4E38 3.4E38 3.4E38 3.4E38 3.4E38 3.4E38\n";
  rates += std::string(61, '\n');
  dir.write("NXRATES.SYN", rates);
  testing::RunResult result = dir.norax();
  EXPECT_EQ(0, result.exit_status) << result.err;
  const std::string page = dir.read("NORAX.HTML");
  EXPECT_NE(std::string::npos, page.find("CO (kg): chart not drawn; a figure is out of range")) << page;
  // No coordinate or figure that is not a number.
  EXPECT_FALSE(std::regex_search(page, std::regex("[\">, ,-](nan|inf)[\"<, ]"))) << page;
}

// A file-size limit (ulimit -f) makes a write fail, which is reported as any
// failed write: one line naming the file, status 2, and no optional output or
// temporary file left, whichever file reaches the limit first.
TEST(HostileFolder, AFileSizeLimitGivesOneLineAndNoPartialFile) {
  for (rlim_t bytes : {rlim_t{4096}, rlim_t{40000}, rlim_t{200000}}) {
    SCOPED_TRACE(bytes);
    ScratchDir dir;
    write_run(dir, 2000);
    RunningProgram run(dir.path(), NORAX_EXE, [bytes] {
      ::signal(SIGXFSZ, SIG_DFL);
      rlimit limit{bytes, bytes};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    testing::RunResult result = run.finish();
    ASSERT_TRUE(WIFEXITED(run.wait_status())) << "ended by signal " << WTERMSIG(run.wait_status());
    EXPECT_EQ(2, result.exit_status);
    EXPECT_TRUE(std::regex_match(result.err, std::regex("norax: [A-Z0-9.]+: write failed \\(File too large\\)\n")))
        << result.err;
    for (const char* name : k_optional_outputs) {
      EXPECT_FALSE(dir.exists(name)) << name;
      EXPECT_FALSE(dir.exists(std::string(name) + ".partial")) << name;
    }
  }
}

// The run reads only its folder: the dBASE table is named by a file name, in
// the profile and at the prompt alike; a path is refused before anything is
// read through it, and the message says what to do.
TEST(HostileFolder, ADbaseTableNamedByAPathIsRefused) {
  ScratchDir outside;
  outside.write("T.DBF", "a table outside the run folder");
  struct Case {
    std::string profile_name;
    std::string typed;  // console input
    std::string refused;
  };
  const std::string absolute = (outside.path() / "T.DBF").string();
  const std::string relative = "../" + outside.path().filename().string() + "/T.DBF";
  const Case k_cases[] = {
      {absolute, "", absolute},
      {relative, "", relative},
      {"sub/T.DBF", "", "sub/T.DBF"},
      {"MISSING.DBF", "Y\n" + absolute + "\n", absolute},
      {"MISSING.DBF", "Y\n" + relative + "\n", relative},
  };
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.profile_name + " / " + c.typed);
    ScratchDir dir;
    write_run(dir);
    fs::create_directory(dir.path() / "sub");
    fs::copy_file(outside.path() / "T.DBF", dir.path() / "sub" / "T.DBF");
    dir.write("PROFILE.MAS", " ZARNAUXDBF\n" + c.profile_name + "\n");
    testing::RunResult result = dir.norax({}, "1173085445", c.typed);
    EXPECT_EQ(2, result.exit_status);
    EXPECT_EQ(error_line(c.refused +
                         ": the dBASE table is named by a path; ZARNAUXDBF and the prompt take a file name: place the "
                         "table, or a link to it, in the run folder"),
              result.err);
  }
}

// A folder the run may not write in is reported with the system's reason.
TEST(HostileFolder, AFolderThatCannotBeWrittenIsReportedWithItsReason) {
  ScratchDir dir;
  write_run(dir);
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // The superuser writes anywhere: the run is made as nobody.
  RunningProgram run(dir.path(), NORAX_EXE, [] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
  });
  testing::RunResult result = run.finish();
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(error_line("NORAX.OUT: cannot create the file (Permission denied)"), result.err);
}

// The completion line is the run's word that it ended normally: when it cannot
// be written, the run does not end with status 0.
TEST(HostileFolder, StandardOutputOnAFullDeviceIsAFailure) {
  ScratchDir dir;
  write_run(dir);
  RunningProgram run(dir.path(), NORAX_EXE, [] {
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0 || ::dup2(full, 1) < 0) ::_exit(126);
  });
  testing::RunResult result = run.finish();
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(error_line("standard output: write failed; the completion message is lost"), result.err);
}

}  // namespace
}  // namespace norax
