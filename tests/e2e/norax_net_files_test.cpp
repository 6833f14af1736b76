// norax-net's files: inputs only regular files with bounded lines, outputs
// made new and never one of the inputs, the network and the files beside it
// one set that a failed build leaves as it was, and messages of one line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/scratch_run.h"

namespace norax {
namespace {

namespace fs = std::filesystem;

using testing::RunResult;
using testing::ScratchDir;

// A link table of `links` links between nodes of ids `prefix`1, `prefix`2...
// (links i: 2i-1 to 2i), each node given a place in a node table.
std::string link_table(int links, const std::string& prefix) {
  std::string text = "link_id,from_node_id,to_node_id,facility_type,lanes,length,capacity,area_type\n";
  for (int i = 1; i <= links; ++i)
    text += std::to_string(i) + "," + prefix + std::to_string(2 * i - 1) + "," + prefix + std::to_string(2 * i) +
            ",3,2,0.5,1800,1\n";
  return text;
}

std::string node_table(int links, const std::string& prefix) {
  std::string text = "node_id,x_coord,y_coord\n";
  for (int node = 1; node <= 2 * links; ++node)
    text += prefix + std::to_string(node) + ",-122.123456789012" + std::to_string(node % 10) + ",37.1234567890123" +
            std::to_string(node % 7) + "\n";
  return text;
}

long count_lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

RunResult net(const ScratchDir& dir, const std::vector<std::string>& args) { return dir.run(NORAX_NET_EXE, args); }

// norax-net under a file-size limit of `blocks` blocks of the shell's ulimit.
RunResult net_with_size_limit(const ScratchDir& dir, int blocks, const std::vector<std::string>& args) {
  std::string command = "ulimit -f " + std::to_string(blocks) + " && exec '" + std::string(NORAX_NET_EXE) + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  return dir.run("/bin/sh", {"-c", command});
}

// An output that is one of the inputs (by name, by another path, by a hard
// link), or two outputs that are one file, stop the verb before anything is
// written: every file stays as it was and nothing is added.
TEST(NoraxNetFiles, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::vector<std::string> args;
    const char* message_part;
  };
  const Case cases[] = {
      {{"build", "l.csv", "l.csv"}, "the output is one of the inputs"},
      {{"build", "l.csv", "./sub/../l.csv"}, "the output is one of the inputs"},
      {{"build", "l.csv", "hard.net"}, "the output is one of the inputs"},
      {{"build", "l.csv", "c.csv", "--counts", "c.csv"}, "the output is one of the inputs"},
      {{"build", "l.csv", "v.csv", "--volumes", "v.csv"}, "the output is one of the inputs"},
      {{"build", "l.csv", "o.opt", "--options", "o.opt"}, "the output is one of the inputs"},
      {{"build", "l.csv", "n.csv", "--nodes", "n.csv"}, "the output is one of the inputs"},
      {{"build", "l.csv", "OUT.NET", "--nodes", "NXNODES.CSV"}, "the output is one of the inputs"},
      {{"build", "in.partial", "in"}, "the output is one of the inputs"},
      {{"dump", "V.NET", "V.NET", "o.opt"}, "the output is one of the inputs"},
      {{"dump", "V.NET", "d.csv", "V.NET"}, "the output is one of the inputs"},
      {{"dump", "V.NET", "d.csv", "d.csv"}, "the output is given twice"},
      {{"aux", "a.csv", "a.csv"}, "the output is one of the inputs"},
      {{"dbf", "t.csv", "t.csv"}, "the output is one of the inputs"},
      {{"tntp", "n.tntp", "f.tntp", "f.tntp"}, "the output is one of the inputs"},
      {{"synth", "S.NET", "--links", "10", "--aux", "S.NET"}, "the output is given twice"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& arg : c.args) trace += arg + " ";
    SCOPED_TRACE(trace);
    ScratchDir dir;
    fs::create_directory(dir.path() / "sub");
    dir.write("l.csv", link_table(3, ""));
    dir.write("in.partial", link_table(3, ""));
    fs::create_hard_link(dir.path() / "l.csv", dir.path() / "hard.net");
    dir.write("c.csv", "link_id,count\n1,100\n");
    dir.write("v.csv", "link_id,volume\n1,100\n");
    dir.write("o.opt", "--groups 1\n");
    dir.write("n.csv", node_table(3, ""));
    dir.write("a.csv", "from_node_id,to_node_id,code,group\n1,2,3,4\n");
    dir.write("t.csv", "ANODE:N:6\n1\n");
    dir.write("n.tntp", "<END OF METADATA>\n~ init_node term_node capacity length free_flow_time b power speed toll "
                        "link_type ;\n1 2 1800 1 1 0.15 4 0 0 1 ;\n");
    dir.write("f.tntp", "From To Volume Cost\n1 2 100 1\n");
    ASSERT_EQ(0, net(dir, {"build", "l.csv", "V.NET"}).exit_status);
    dir.write("NXNODES.CSV", "node,x,y\r\n1,2,3\r\n");
    const std::map<std::string, std::string> before = dir.files();
    const RunResult result = net(dir, c.args);
    EXPECT_EQ(2, result.exit_status);
    EXPECT_EQ(1, count_lines(result.err)) << result.err;
    EXPECT_NE(std::string::npos, result.err.find(c.message_part)) << result.err;
    EXPECT_EQ(before, dir.files());
  }
}

// A link, FIFO or directory at a name the build writes (the network, a file
// beside it, or a temporary name) is never written through or opened: the
// file a link points to stays as it was, and the build writes nothing.
TEST(NoraxNetFiles, OutputsAreNeverWrittenThroughALinkOrIntoAFifo) {
  const char* const names[] = {"NXNODES.CSV", "NXNODEMAP.CSV", "OUT.NET", "NXNODES.CSV.partial", "OUT.NET.partial"};
  for (const char* name : names)
    for (const char* kind : {"link", "fifo", "directory"}) {
      SCOPED_TRACE(std::string(name) + " " + kind);
      ScratchDir dir;
      fs::create_directory(dir.path() / "run");
      dir.write("outside.txt", "not to be touched\n");
      dir.write("run/l.csv", link_table(3, "n"));
      dir.write("run/n.csv", node_table(3, "n"));
      const fs::path at = dir.path() / "run" / name;
      if (std::string(kind) == "link")
        fs::create_symlink(dir.path() / "outside.txt", at);
      else if (std::string(kind) == "fifo")
        ASSERT_EQ(0, ::mkfifo(at.c_str(), 0644));
      else
        fs::create_directory(at);
      const RunResult result =
          net(dir, {"build", "run/l.csv", "run/OUT.NET", "--nodes", "run/n.csv", "--renumber"});
      EXPECT_EQ(2, result.exit_status);
      EXPECT_EQ(1, count_lines(result.err)) << result.err;
      EXPECT_NE(std::string::npos, result.err.find(name)) << result.err;
      EXPECT_EQ("not to be touched\n", dir.read("outside.txt"));
      for (const char* output : {"OUT.NET", "OUT.NET.partial", "NXNODES.CSV", "NXNODEMAP.CSV"})
        EXPECT_TRUE(std::string(output) == name || !fs::exists(fs::symlink_status(dir.path() / "run" / output)))
            << output;
      EXPECT_EQ(std::string(kind) == "link", fs::is_symlink(at));
    }
}

// A build that fails at any stage (reading each input, writing the network,
// writing each file beside it, a file-size limit before or after the network
// is written) leaves the network and the files beside it exactly as an
// earlier build left them, and says why in one line.
TEST(NoraxNetFiles, ABuildInterruptedAtEveryStageLeavesItsOutputSetAsItWas) {
  // Long ids and long coordinates: the node files outgrow the network, so
  // that a file-size limit can stop the build after the network is written.
  const std::string prefix = "node-with-a-long-id-" + std::string(60, 'x') + "-";
  struct Case {
    const char* stage;
    std::string blocker;  // a directory placed at this name
    int size_limit_blocks;
    bool bad_links, bad_nodes, renumber;
  };
  const Case cases[] = {
      {"reading the link table", "", 0, true, false, true},
      {"reading the node table", "", 0, false, true, true},
      {"writing the network", "VAVUZI.XXX.partial", 0, false, false, true},
      {"writing NXNODES.CSV", "NXNODES.CSV.partial", 0, false, false, true},
      {"writing NXNODEMAP.CSV", "NXNODEMAP.CSV.partial", 0, false, false, true},
      {"removing NXNODEMAP.CSV of the earlier build", "NXNODEMAP.CSV.partial", 0, false, false, false},
      {"a file-size limit on the network", "", 2, false, false, true},
      {"a file-size limit past the network", "", 400, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    ScratchDir dir;
    // The earlier build: its network and both files beside it.
    dir.write("first.csv", link_table(3, prefix));
    dir.write("first-nodes.csv", node_table(3, prefix));
    ASSERT_EQ(0, net(dir, {"build", "first.csv", "VAVUZI.XXX", "--nodes", "first-nodes.csv", "--renumber"}).exit_status);
    ASSERT_TRUE(dir.exists("NXNODEMAP.CSV"));
    ASSERT_TRUE(dir.exists("NXNODES.CSV"));
    // This build: other links, other ids.
    std::string links = link_table(3000, "other-" + prefix);
    if (c.bad_links) links += "9001,a,b,3,2,0.5,x,1\n";
    std::string nodes = node_table(3000, "other-" + prefix);
    if (c.bad_nodes) nodes += "z,1,y\n";
    dir.write("links.csv", links);
    dir.write("nodes.csv", nodes);
    if (!c.blocker.empty()) fs::create_directory(dir.path() / c.blocker);
    const std::map<std::string, std::string> before = dir.files();
    std::vector<std::string> args = {"build", "links.csv", "VAVUZI.XXX", "--nodes", "nodes.csv"};
    if (c.renumber) args.push_back("--renumber");
    const RunResult result = c.size_limit_blocks != 0 ? net_with_size_limit(dir, c.size_limit_blocks, args)
                                                      : net(dir, args);
    EXPECT_EQ(2, result.exit_status);
    EXPECT_EQ(1, count_lines(result.err)) << result.err;
    EXPECT_EQ(0u, result.err.find("norax-net: ")) << result.err;
    EXPECT_EQ(before, dir.files());
    EXPECT_TRUE(c.blocker.empty() || fs::is_directory(dir.path() / c.blocker));
  }
}

// SIGTERM at any moment of a build (reading, building, writing, renaming):
// afterwards the folder holds the earlier set or the whole new one, never a
// part of one, and no temporary file.
TEST(NoraxNetFiles, ASignalLeavesTheEarlierSetOrTheWholeNewOne) {
  ScratchDir dir;
  dir.write("first.csv", link_table(3, "early-"));
  dir.write("first-nodes.csv", node_table(3, "early-"));
  ASSERT_EQ(0, net(dir, {"build", "first.csv", "VAVUZI.XXX", "--nodes", "first-nodes.csv", "--renumber"}).exit_status);
  const std::string earlier_network = dir.read("VAVUZI.XXX");
  dir.write("links.csv", link_table(20000, "late-"));
  dir.write("nodes.csv", node_table(20000, "late-"));
  for (int delay_ms : {0, 100, 300, 500, 700, 900, 1200, 3000}) {
    SCOPED_TRACE(delay_ms);
    const std::map<std::string, std::string> before = dir.files();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(99);
      std::freopen("/dev/null", "w", stderr);
      ::execl(NORAX_NET_EXE, NORAX_NET_EXE, "build", "links.csv", "VAVUZI.XXX", "--nodes", "nodes.csv", "--renumber",
              static_cast<char*>(nullptr));
      ::_exit(98);
    }
    ::usleep(static_cast<useconds_t>(delay_ms) * 1000);
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(finished || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) ||
                (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM))
        << status;
    const std::map<std::string, std::string> after = dir.files();
    for (const auto& [name, bytes] : after) EXPECT_EQ(std::string::npos, name.find(".partial")) << name;
    if (!finished) {
      EXPECT_TRUE(before == after);
    } else {
      // The whole new set: the map of the new ids and the coordinates of as many nodes.
      EXPECT_NE(std::string::npos, after.at("NXNODEMAP.CSV").find("late-")) << delay_ms;
      EXPECT_EQ(std::string::npos, after.at("NXNODEMAP.CSV").find("early-")) << delay_ms;
      EXPECT_EQ(count_lines(after.at("NXNODEMAP.CSV")), count_lines(after.at("NXNODES.CSV")));
      EXPECT_TRUE(earlier_network != after.at("VAVUZI.XXX"));
    }
  }
}

// A build that writes no node map removes the one of an earlier build with the
// commit (it would label the new network's nodes with another network's ids),
// and says so; the files it writes replace the earlier ones.
TEST(NoraxNetFiles, ASideFileThisBuildDoesNotWriteGoesWithTheCommit) {
  ScratchDir dir;
  dir.write("first.csv", link_table(2, "n"));
  dir.write("nodes.csv", node_table(2, "n"));
  ASSERT_EQ(0, net(dir, {"build", "first.csv", "V.NET", "--renumber", "--nodes", "nodes.csv"}).exit_status);
  dir.write("second.csv", link_table(2, ""));
  dir.write("nodes.csv", node_table(2, ""));
  const RunResult result = net(dir, {"build", "second.csv", "V.NET", "--nodes", "nodes.csv"});
  ASSERT_EQ(0, result.exit_status) << result.err;
  EXPECT_FALSE(dir.exists("NXNODEMAP.CSV"));
  EXPECT_FALSE(dir.exists("NXNODEMAP.CSV.partial"));
  EXPECT_NE(std::string::npos, result.err.find("NXNODEMAP.CSV of an earlier build removed")) << result.err;
  EXPECT_EQ(0u, dir.read("NXNODES.CSV").find("node,x,y\r\n1,"));
}

// Inputs are regular files only: a FIFO, a device or a directory at an
// input's name is one line naming it, at once (never a wait on a FIFO nor a
// device read without end); a line past the bound is an error, not memory.
TEST(NoraxNetFiles, InputsAreRegularFilesWithBoundedLines) {
  const std::string long_cell(std::size_t{2} << 20, '7');
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* fifo;  // made a FIFO first, when not empty
    const char* message_part;
  };
  const Case cases[] = {
      {"link table a FIFO", {"build", "pipe.csv", "V.NET"}, "pipe.csv", "pipe.csv: not a regular file (a FIFO)"},
      {"config.csv a FIFO", {"build", "cfg/l.csv", "V.NET"}, "cfg/config.csv",
       "cfg/config.csv: not a regular file (a FIFO)"},
      {"counts a device", {"build", "l.csv", "V.NET", "--counts", "/dev/zero"}, "",
       "/dev/zero: not a regular file (a device)"},
      {"nodes a directory", {"build", "l.csv", "V.NET", "--nodes", "sub"}, "", "sub: not a regular file (a directory)"},
      {"options a FIFO", {"build", "l.csv", "V.NET", "--options", "opts"}, "opts", "opts: not a regular file (a FIFO)"},
      {"TNTP net a FIFO", {"tntp", "n.tntp", "f.tntp", "T.NET"}, "n.tntp", "n.tntp: not a regular file (a FIFO)"},
      {"network to dump a device", {"dump", "/dev/zero", "d.csv", "d.opt"}, "", "/dev/zero: not a regular file"},
      {"a 2 MB cell", {"build", "long.csv", "V.NET"}, "", "long.csv: row 2: a record of more than 1048576 bytes"},
      {"a 2 MB TNTP line", {"tntp", "long.tntp", "f.tntp", "T.NET"}, "", "long.tntp: line 2: longer than 1048576"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    fs::create_directory(dir.path() / "sub");
    fs::create_directory(dir.path() / "cfg");
    dir.write("l.csv", link_table(2, ""));
    dir.write("cfg/l.csv", link_table(2, ""));
    dir.write("f.tntp", "From To Volume Cost\n1 2 100 1\n");
    dir.write("long.csv", "from_node_id,to_node_id,length\n1,2," + long_cell + "\n");
    dir.write("long.tntp", "<END OF METADATA>\n1 2 " + long_cell + "\n");
    if (*c.fifo != '\0') {
      ASSERT_EQ(0, ::mkfifo((dir.path() / c.fifo).c_str(), 0644));
    }
    const RunResult result = net(dir, c.args);
    EXPECT_EQ(2, result.exit_status);
    EXPECT_EQ(1, count_lines(result.err)) << result.err;
    EXPECT_NE(std::string::npos, result.err.find(c.message_part)) << result.err;
    EXPECT_LT(result.err.size(), 2000u);
    EXPECT_FALSE(dir.exists("V.NET"));
  }
}

// Every message is one line: cell bytes that are not printable (an escape
// sequence, a line end inside a quoted cell) written as \xNN, a huge cell cut,
// and no summary line of the work before an error.
TEST(NoraxNetFiles, MessagesAreOneEscapedLineAndNoSummaryComesBeforeAnError) {
  struct Case {
    const char* what;
    std::string bad_cell;
    const char* expected_part;
  };
  const Case cases[] = {
      {"an escape sequence", "\x1b[31mred", "\"\\x1B[31mred\" is not a number"},
      {"a line end in quotes", "\"12\n34\"", "\"12\\x0A34\" is not a number"},
      {"a cell of 500 kB", std::string(500000, '9') + "x", " bytes ...] "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    // An unknown column (a summary line on success) and a bad capacity.
    dir.write("l.csv", "from_node_id,to_node_id,capacity,comment\n1,2,100,a\n2,3," + c.bad_cell + ",b\n");
    const RunResult result = net(dir, {"build", "l.csv", "V.NET"});
    EXPECT_EQ(2, result.exit_status);
    EXPECT_EQ(1, count_lines(result.err)) << result.err.substr(0, 2000);
    EXPECT_EQ(0u, result.err.find("norax-net: l.csv: row ")) << result.err.substr(0, 2000);
    EXPECT_NE(std::string::npos, result.err.find(c.expected_part)) << result.err.substr(0, 2000);
    EXPECT_EQ(std::string::npos, result.err.find('\x1b'));
    EXPECT_LT(result.err.size(), 2000u);
  }
  // The same table without the bad row: the summary lines come on success.
  ScratchDir dir;
  dir.write("l.csv", "from_node_id,to_node_id,capacity,comment\n1,2,100,a\n");
  const RunResult result = net(dir, {"build", "l.csv", "V.NET"});
  EXPECT_EQ(0, result.exit_status);
  EXPECT_NE(std::string::npos, result.err.find("columns passed over: comment")) << result.err;
}

}  // namespace
}  // namespace norax
