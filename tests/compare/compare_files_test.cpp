// norax-compare's file discipline: what stands at the output names, records
// past the bound, text that is not UTF-8, exhausted memory, and two
// comparisons (or a signal) in one output folder. The outputs are one set:
// after any comparison the folder holds a whole set, the earlier one or the
// new one, and no temporary file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/run_exit.h"
#include "base/run_files.h"
#include "base/text_output.h"
#include "base/utf8_text.h"
#include "compare_command.h"
#include "csv_reader.h"
#include "support/scratch_run.h"

extern char** environ;

namespace norax::compare {
namespace {

using testing::ScratchDir;

constexpr const char* k_outputs[] = {"COMPARE.CSV", "COMPARE-LINKS.CSV", "COMPARE.HTML"};

// A validation run of `links` links, each volume grown by `growth`; the
// first row of NXLINKS.CSV after the header may be replaced by `odd_row`.
void write_run(const ScratchDir& dir, const std::string& folder, int links, int growth,
               const std::string& odd_row = "") {
  std::filesystem::create_directories(dir.path() / folder);
  dir.write(folder + "/NXSTATS.CSV",
            "table,ft_cell,ft_label,at_cell,at_label,lane_class,screenline,screenline_name,slot,name,label,value\r\n"
            "run,,,,,,,,,mode,RUN MODE,validation\r\n"
            "stats,2,,2,,10,,,4,VMT_ALL,TOTAL VMT FOR ALL LINKS USING VOLUMES," +
                std::to_string(1000 + growth) + "\r\n");
  std::string text = "a_node,b_node,volume,count,volume_capacity,los,speed\r\n" + odd_row;
  for (int i = 1; i <= links; ++i)
    text += std::to_string(i) + ",1," + std::to_string(100 + i % 97 + growth) + ",,0.5,A,30\r\n";
  dir.write(folder + "/NXLINKS.CSV", text);
}

struct Outcome {
  int status;
  std::string out, err;
};

Outcome compare(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = run_compare(args, out, err);
  return {status, out.str(), err.str()};
}

bool is_utf8_text(const std::string& bytes) {
  // Valid UTF-8 with no control character but the line ends.
  std::string clean;
  std::string without_line_ends;
  for (char c : bytes)
    if (c != '\r' && c != '\n') without_line_ends += c;
  return append_clean_utf8(clean, without_line_ends) == 0;
}

// Writes an earlier comparison's set, one line of text each.
void write_earlier_set(const ScratchDir& dir, const std::string& folder) {
  std::filesystem::create_directories(dir.path() / folder);
  for (const char* name : k_outputs) dir.write(folder + "/" + name, std::string("earlier ") + name + "\n");
}

void expect_earlier_set(const ScratchDir& dir, const std::string& folder, const std::string& why) {
  for (const char* name : k_outputs) {
    const std::filesystem::path file = dir.path() / folder / name;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file))) {
      EXPECT_EQ(std::string("earlier ") + name + "\n", dir.read(folder + "/" + name)) << why << ": " << name;
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 8 && name.substr(name.size() - 8) == ".partial" && !entry.is_symlink() && !entry.is_directory())
      ADD_FAILURE() << why << ": " << name << " left";
  }
}

// Something at an output's name, or at its temporary name, that is not a
// regular file stops the comparison before anything is written: the earlier
// files stay, the thing in the way stays, and a link's target is untouched.
TEST(CompareFiles, AnythingButARegularFileAtAnOutputNameStopsBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    const char* kind;  // directory, symlink, fifo
    const char* message;
  };
  const Case cases[] = {
      {"COMPARE.CSV", "directory", "COMPARE.CSV: a directory is in the way"},
      {"COMPARE.HTML", "fifo", "COMPARE.HTML: a FIFO is in the way"},
      {"COMPARE-LINKS.CSV", "symlink", "COMPARE-LINKS.CSV: a symbolic link is in the way"},
      {"COMPARE-LINKS.CSV.partial", "directory", "COMPARE-LINKS.CSV.partial: a directory is in the way"},
      {"COMPARE.CSV.partial", "symlink", "COMPARE.CSV.partial: a symbolic link is in the way"},
      {"COMPARE.HTML.partial", "symlink", "COMPARE.HTML.partial: a symbolic link is in the way"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_run(dir, "base", 20, 0);
    write_run(dir, "next", 20, 5);
    write_earlier_set(dir, "out");
    const std::filesystem::path at = dir.path() / "out" / c.name;
    std::filesystem::remove(at);
    const std::string kind = c.kind;
    if (kind == "directory") std::filesystem::create_directory(at);
    if (kind == "fifo") {
      ASSERT_EQ(0, ::mkfifo(at.c_str(), 0644));
    }
    if (kind == "symlink") {
      dir.write("target.txt", "not to be touched\n");
      std::filesystem::create_symlink(dir.path() / "target.txt", at);
    }
    const Outcome outcome = compare({(dir.path() / "base").string(), (dir.path() / "next").string(), "--out",
                                     (dir.path() / "out").string()});
    EXPECT_EQ(2, outcome.status) << c.name;
    EXPECT_NE(std::string::npos, outcome.err.find(c.message)) << outcome.err;
    EXPECT_EQ(1, std::count(outcome.err.begin(), outcome.err.end(), '\n')) << outcome.err;
    expect_earlier_set(dir, "out", c.name);
    EXPECT_EQ(kind == "symlink", std::filesystem::is_symlink(at)) << c.name;
    EXPECT_EQ(kind == "directory", std::filesystem::is_directory(std::filesystem::symlink_status(at))) << c.name;
    if (kind == "symlink") {
      EXPECT_EQ("not to be touched\n", dir.read("target.txt")) << c.name;
    }
  }
}

// A link planted at the name of a scratch file of the join (runs in other
// orders are sorted through files beside the output) is never followed: the
// comparison stops with status 2, its target and the earlier set stay whole.
TEST(CompareFiles, ALinkAtAScratchNameIsNeverFollowed) {
  ScratchDir dir;
  write_run(dir, "base", 20, 0);
  write_run(dir, "next", 20, 5);
  std::string reversed = "a_node,b_node,volume,count,volume_capacity,los,speed\r\n";
  for (int i = 20; i >= 1; --i) reversed += std::to_string(i) + ",1,7,,0.5,A,30\r\n";
  dir.write("next/NXLINKS.CSV", reversed);
  write_earlier_set(dir, "out");
  dir.write("target.txt", "not to be touched\n");
  const std::filesystem::path at = dir.path() / "out" / "COMPARE-LINKS.CSV.keys.partial";
  std::filesystem::create_symlink(dir.path() / "target.txt", at);
  const Outcome outcome = compare({(dir.path() / "base").string(), (dir.path() / "next").string(), "--out",
                                   (dir.path() / "out").string()});
  EXPECT_EQ(2, outcome.status);
  EXPECT_NE(std::string::npos, outcome.err.find(at.string() + ": cannot create")) << outcome.err;
  EXPECT_EQ("not to be touched\n", dir.read("target.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink(at));
  expect_earlier_set(dir, "out", "COMPARE-LINKS.CSV.keys.partial");
}

// An output that is one of the files the comparison reads (the output folder
// is a run folder whose NXSTATS.CSV has a second name COMPARE.CSV, or whose
// NXFIT.CSV is COMPARE.CSV.partial) stops it before anything is written: the
// input stays as it was.
TEST(CompareFiles, AnOutputThatIsAnInputStopsBeforeAnythingIsWritten) {
  for (const char* output : {"COMPARE.CSV", "COMPARE.CSV.partial"}) {
    SCOPED_TRACE(output);
    ScratchDir dir;
    write_run(dir, "base", 20, 0);
    write_run(dir, "next", 20, 5);
    const std::string stats = dir.read("next/NXSTATS.CSV");
    std::filesystem::create_hard_link(dir.path() / "next" / "NXSTATS.CSV", dir.path() / "next" / output);
    const Outcome outcome = compare({(dir.path() / "base").string(), (dir.path() / "next").string(), "--out",
                                     (dir.path() / "next").string()});
    EXPECT_EQ(2, outcome.status);
    EXPECT_NE(std::string::npos, outcome.err.find("COMPARE.CSV: the output is one of the inputs")) << outcome.err;
    EXPECT_EQ(1, std::count(outcome.err.begin(), outcome.err.end(), '\n')) << outcome.err;
    EXPECT_EQ(stats, dir.read("next/NXSTATS.CSV"));
    EXPECT_EQ(stats, dir.read(std::string("next/") + output));
    EXPECT_FALSE(dir.exists("next/COMPARE-LINKS.CSV"));
    EXPECT_FALSE(dir.exists("next/COMPARE-LINKS.CSV.partial"));
  }
}

// A file that fails to read, however late, leaves the earlier set whole and
// no temporary file; so does a record past the bound, read in bounded memory
// and reported with its file and line.
TEST(CompareFiles, AFailureLeavesTheEarlierSetWhole) {
  const std::string long_line = "1,1," + std::string(3 << 20, '7') + ",,,,\r\n";
  const std::string open_quote = "1,1,\"" + std::string(3 << 20, 'x') + "\r\n";
  struct Case {
    const char* what;
    int links;
    std::string odd_row;
    std::string message;
  };
  const Case cases[] = {
      {"a bad value", 20, "1,1,x,,,,\r\n", "NXLINKS.CSV: line 2: column volume: invalid number: \"x\""},
      {"a bad value 20000 rows in", 20000, "", ""},
      {"a line of 3 MB", 20, long_line,
       "NXLINKS.CSV: line 2: a record of more than 1048576 bytes; no record of this file uses more"},
      {"a quote open for 3 MB", 20, open_quote,
       "NXLINKS.CSV: line 2: a record of more than 1048576 bytes; no record of this file uses more"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_run(dir, "base", 20, 0);
    write_run(dir, "next", c.links, 5, c.odd_row);
    std::string message = c.message;
    if (c.links == 20000) {  // a bad row after the last good one
      std::string links = dir.read("next/NXLINKS.CSV");
      dir.write("next/NXLINKS.CSV", links + "20001,1,5,,,AB,\r\n");
      message = "NXLINKS.CSV: line 20002: column los: not a level of service: \"AB\"";
    }
    write_earlier_set(dir, "out");
    const Outcome outcome = compare({(dir.path() / "base").string(), (dir.path() / "next").string(), "--out",
                                     (dir.path() / "out").string()});
    EXPECT_EQ(2, outcome.status) << c.what;
    EXPECT_EQ("norax-compare: " + (dir.path() / "next").string() + "/" + message + "\n", outcome.err) << c.what;
    expect_earlier_set(dir, "out", c.what);
  }
}

// The set is committed whole: when a rename fails part-way, the files
// already renamed are taken back and the earlier files are under their
// names again; when it succeeds, no earlier file and no temporary is left.
TEST(CompareFiles, ASetIsRenamedWholeOrNotAtAll) {
  ScratchDir dir;
  write_earlier_set(dir, ".");
  auto write_set = [&] {
    for (const char* name : k_outputs) {
      TextOutput file;
      file.create_pending(dir.path() / name, name);
      file.line(std::string("new ") + name);
      file.close();
    }
  };
  write_set();
  // The last name is taken by a directory after its file was written.
  std::filesystem::remove(dir.path() / "COMPARE.HTML");
  std::filesystem::create_directory(dir.path() / "COMPARE.HTML");
  EXPECT_EQ("COMPARE.HTML: a directory is in the way; an output replaces only a regular file of the run folder",
            testing::file_error_of([] { commit_pending_set(); }));
  EXPECT_EQ("earlier COMPARE.CSV\n", dir.read("COMPARE.CSV"));
  EXPECT_EQ("earlier COMPARE-LINKS.CSV\n", dir.read("COMPARE-LINKS.CSV"));
  for (const char* name : k_outputs) EXPECT_FALSE(dir.exists(std::string(name) + ".partial")) << name;

  std::filesystem::remove(dir.path() / "COMPARE.HTML");
  write_set();
  commit_pending_set();
  for (const char* name : k_outputs) {
    EXPECT_EQ(std::string("new ") + name + "\r\n", dir.read(name));
    EXPECT_FALSE(dir.exists(std::string(name) + ".partial")) << name;
  }
}

// Names, ids and labels reach the files as RFC 4180 fields of UTF-8 text: a
// folder named a,b, a name with a line end, bytes that are not UTF-8 and an
// escape character.
TEST(CompareFiles, NamesIdsAndLabelsAreQuotedFieldsOfUtf8Text) {
  ScratchDir dir;
  write_run(dir, "a,b", 3, 0);
  write_run(dir, "c\"d", 3, 5);
  // A label with an escape sequence and an id that is not UTF-8.
  dir.write("c\"d/NXSTATS.CSV", dir.read("c\"d/NXSTATS.CSV") +
                                    "stats,1,\"Free\x1b[31mway\",2,,10,,,4,VMT_ALL,TOTAL VMT,5\r\n");
  Outcome outcome = compare({(dir.path() / "a,b").string(), (dir.path() / "c\"d").string(), "--out",
                             (dir.path() / "out").string()});
  ASSERT_EQ(0, outcome.status) << outcome.err;
  std::vector<std::string> in_runs;
  CsvReader links(dir.path() / "out/COMPARE-LINKS.CSV", "COMPARE-LINKS.CSV");  // fails on a count of fields
  while (links.next()) in_runs.emplace_back(links.field(links.required_column("in_runs")));
  EXPECT_EQ((std::vector<std::string>{"a,b;c\"d", "a,b;c\"d", "a,b;c\"d"}), in_runs);
  EXPECT_GE(links.column("volume_a,b"), 0);
  EXPECT_GE(links.column("volume_change_c\"d"), 0);
  const std::string figures = dir.read("out/COMPARE.CSV");
  EXPECT_NE(std::string::npos, figures.find(",Free\xEF\xBF\xBD[31mway,")) << figures;
  for (const char* name : k_outputs) {
    EXPECT_EQ(std::string::npos, dir.read(std::string("out/") + name).find('\x1b')) << name;
    EXPECT_TRUE(is_utf8_text(dir.read(std::string("out/") + name))) << name;
  }
  EXPECT_EQ("norax-compare: replaced by U+FFFD in run names, node ids and labels: 1 (bytes that are not UTF-8 "
            "text, and control characters)\n",
            outcome.err);

  // Names from --names; ids of the node map that are not UTF-8.
  for (const char* folder : {"a,b", "c\"d"}) {
    dir.write(std::string(folder) + "/NXNODEMAP.CSV", "node,id\n");
    dir.write(std::string(folder) + "/NXLINKS.CSV",
              "a_node,b_node,a_id,b_id,volume,count,volume_capacity,los,speed\r\n"
              "1,2,caf\xe9,\"x\x1b\",10,,,A,30\r\n");
  }
  outcome = compare({(dir.path() / "a,b").string(), (dir.path() / "c\"d").string(), "--names",
                     "line\nend,\xff\x1b", "--out", (dir.path() / "ids").string()});
  ASSERT_EQ(0, outcome.status) << outcome.err;
  const std::vector<std::string> rows = testing::crlf_lines(dir.read("ids/COMPARE-LINKS.CSV"));
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ(0u, rows[0].find("a_id,b_id,in_runs,volume_line\xEF\xBF\xBD" "end,")) << rows[0];
  EXPECT_EQ(0u, rows[1].find("caf\xEF\xBF\xBD,x\xEF\xBF\xBD,line\xEF\xBF\xBD" "end;\xEF\xBF\xBD\xEF\xBF\xBD,10,"))
      << rows[1];
  for (const char* name : k_outputs) {
    EXPECT_EQ(std::string::npos, dir.read(std::string("ids/") + name).find('\x1b')) << name;
    EXPECT_TRUE(is_utf8_text(dir.read(std::string("ids/") + name))) << name;
  }
  // Three in the names, one in each id, one in the label above.
  EXPECT_NE(std::string::npos, outcome.err.find("node ids and labels: 6 (")) << outcome.err;
  EXPECT_EQ(1, std::count(outcome.err.begin(), outcome.err.end(), '\n')) << outcome.err;

  // A folder's name, which names the run and is shown on the page.
  write_run(dir, "e\x1b" "f\xff", 3, 0);
  outcome = compare({(dir.path() / "e\x1b" "f\xff").string(), (dir.path() / "a,b").string(), "--out",
                     (dir.path() / "folders").string()});
  ASSERT_EQ(0, outcome.status) << outcome.err;
  EXPECT_NE(std::string::npos, dir.read("folders/COMPARE-LINKS.CSV").find("volume_e\xEF\xBF\xBD" "f\xEF\xBF\xBD,"));
  for (const char* name : k_outputs) {
    EXPECT_EQ(std::string::npos, dir.read(std::string("folders/") + name).find('\x1b')) << name;
    EXPECT_TRUE(is_utf8_text(dir.read(std::string("folders/") + name))) << name;
  }

  // Messages quote names as printable text, on one line.
  outcome = compare({(dir.path() / "a,b").string(), (dir.path() / "c\"d").string(), "--names", "x\x1b;y,z"});
  EXPECT_EQ(2, outcome.status);
  EXPECT_EQ("norax-compare: --names: a name holds \";\": x\\xEF\\xBF\\xBD;y\n", outcome.err);
}

struct Child {
  pid_t pid = -1;
  std::filesystem::path err;
};

// Starts norax-compare on `args`, standard error to `err`, with the limit
// `resource` set to `bytes` when `bytes` is not 0.
Child start_compare(const std::vector<std::string>& args, const std::filesystem::path& err, int resource = 0,
                    rlim_t bytes = 0) {
  Child child;
  child.err = err;
  child.pid = ::fork();
  if (child.pid == 0) {
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, 1);
    ::dup2(err_fd, 2);
    if (bytes != 0) {
      const rlimit limit{bytes, bytes};
      ::setrlimit(resource, &limit);
    }
    std::vector<char*> argv = {const_cast<char*>(NORAX_COMPARE_EXE)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(NORAX_COMPARE_EXE, argv.data());
    ::_exit(127);
  }
  return child;
}

// The exit status, or 128 + the signal that ended it.
int wait_for(const Child& child) {
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}


// Exhausted memory (here, the runs' rows out of order and sorted under a
// small limit) ends the comparison with status 2 and one line naming the
// file, never an abort, and leaves nothing behind.
TEST(CompareFiles, ExhaustedMemoryEndsWithOneLineNamingTheFile) {
  if (testing::k_sanitized) GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
  ScratchDir dir;
  write_run(dir, "base", 3, 0);
  write_run(dir, "next", 3, 5);
  // 600,000 links in descending order, joined through sorted runs on disk:
  // memory does not grow with the links (the comparison needs under 48 MB of
  // address space), but under a limit of 36 MB the block of links a sort
  // takes at once does not fit beside the threads that read the files ahead.
  std::string links = "a_node,b_node,volume,count,volume_capacity,los,speed\r\n";
  for (int i = 600000; i >= 1; --i) links += std::to_string(i) + ",1,5,,,,\r\n";
  dir.write("base/NXLINKS.CSV", links);
  const Child child = start_compare({(dir.path() / "base").string(), (dir.path() / "next").string(), "--out",
                                     (dir.path() / "out").string()},
                                    dir.path() / "err.txt", RLIMIT_AS, rlim_t{36} << 20);
  EXPECT_EQ(2, wait_for(child));
  const std::string err = dir.read("err.txt");
  EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;
  EXPECT_EQ(0u, err.find("norax-compare: ")) << err;
  EXPECT_TRUE(err.find((dir.path() / "base" / "NXLINKS.CSV").string()) != std::string::npos ||
              err.find((dir.path() / "next" / "NXLINKS.CSV").string()) != std::string::npos)
      << err;
  EXPECT_NE(std::string::npos, err.find("out of memory")) << err;
  if (std::filesystem::exists(dir.path() / "out")) {
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
  }
}

// A file-size limit makes a write fail, which is reported: status 2, one
// line naming the file, nothing left; never SIGXFSZ and a .partial file.
TEST(CompareFiles, AFileSizeLimitIsAWriteErrorNotAKill) {
  ScratchDir dir;
  write_run(dir, "base", 5000, 0);
  write_run(dir, "next", 5000, 5);
  const Child child = start_compare({(dir.path() / "base").string(), (dir.path() / "next").string(), "--out",
                                     (dir.path() / "out").string()},
                                    dir.path() / "err.txt", RLIMIT_FSIZE, 65536);
  EXPECT_EQ(2, wait_for(child));
  const std::string err = dir.read("err.txt");
  EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;
  EXPECT_EQ(0u, err.find("norax-compare: " + (dir.path() / "out" / "COMPARE-LINKS.CSV").string() + ": ")) << err;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
}

// Two comparisons started together into one folder, and a comparison ended
// by a signal at a random moment: afterwards the folder holds one whole set
// (the earlier one or one of the new ones, its three files of one
// comparison) and no temporary file; a comparison that finds the folder
// taken says so and writes nothing.
TEST(CompareFiles, TwoComparisonsIntoOneFolderNeverLeaveAMix) {
  ScratchDir dir;
  write_run(dir, "base", 500, 0);
  write_run(dir, "next", 500, 5);
  const std::string base = (dir.path() / "base").string(), next = (dir.path() / "next").string();
  const std::string out = (dir.path() / "out").string();
  ASSERT_EQ(0, compare({base, next, "--names", "earlier,set", "--out", out}).status);

  // The names of the comparison that wrote each file.
  auto writer_of = [&](const std::string& name) -> std::string {
    const std::string text = dir.read("out/" + name);
    for (const char* names : {"earlier", "first", "second"})
      if (text.find(std::string("_") + names + ",") != std::string::npos ||
          text.find(std::string(",") + names + ",") != std::string::npos ||
          text.find(std::string(">") + names + " (base)<") != std::string::npos)
        return names;
    return "none";
  };
  std::mt19937 random(26);
  int taken = 0, signalled = 0;
  for (int trial = 0; trial < 100; ++trial) {
    const Child first =
        start_compare({base, next, "--names", "first,set", "--out", out}, dir.path() / "first.err");
    const bool interrupt = trial % 2 == 1;
    const Child second =
        start_compare({base, next, "--names", "second,set", "--out", out}, dir.path() / "second.err");
    if (interrupt) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 10000));
      ::kill(second.pid, trial % 4 == 1 ? SIGINT : SIGTERM);
    }
    const int first_status = wait_for(first), second_status = wait_for(second);
    for (const auto& [status, err] : {std::pair{first_status, dir.read("first.err")},
                                      std::pair{second_status, dir.read("second.err")}}) {
      if (status == 2) {
        EXPECT_NE(std::string::npos, err.find("another program is writing its outputs in this folder")) << err;
        ++taken;
      } else if (status == 128 + SIGINT || status == 128 + SIGTERM) {
        ++signalled;
      } else {
        EXPECT_EQ(0, status) << err;
      }
    }
    const std::string writer = writer_of("COMPARE.CSV");
    EXPECT_NE("none", writer) << trial;
    EXPECT_EQ(writer, writer_of("COMPARE-LINKS.CSV")) << trial;
    EXPECT_EQ(writer, writer_of("COMPARE.HTML")) << trial;
    for (const char* name : k_outputs)
      EXPECT_FALSE(dir.exists(std::string("out/") + name + ".partial")) << trial << " " << name;
    if (::testing::Test::HasFailure()) break;
  }
  std::cout << "of 200 comparisons " << taken << " found the folder taken and " << signalled
            << " were ended by a signal\n";
}

}  // namespace
}  // namespace norax::compare
