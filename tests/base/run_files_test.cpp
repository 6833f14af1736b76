#include "base/run_files.h"
#include "base/output_set.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "support/scratch_run.h"

namespace norax {
namespace {

namespace fs = std::filesystem;

using testing::file_error_of;
using testing::ScratchDir;

// Files written under temporary names reach their names only by a commit, in
// the order they were added; a discard removes them and leaves the names as
// they were.
TEST(RunFiles, PendingFilesAreRenamedByACommitAndRemovedByADiscard) {
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "discard");
    ScratchDir dir;
    dir.write("A.CSV", "earlier\r\n");
    dir.write("A.CSV.partial", "this run\r\n");
    dir.write("B.CSV.partial", "this run too\r\n");
    add_pending_file(dir.path() / "A.CSV.partial", dir.path() / "A.CSV", "A.CSV");
    add_pending_file(dir.path() / "B.CSV.partial", dir.path() / "B.CSV", "B.CSV");
    if (commit)
      commit_pending_set();
    else
      discard_pending_files();
    EXPECT_FALSE(dir.exists("A.CSV.partial"));
    EXPECT_FALSE(dir.exists("B.CSV.partial"));
    EXPECT_EQ(commit ? "this run\r\n" : "earlier\r\n", dir.read("A.CSV"));
    EXPECT_EQ(commit, dir.exists("B.CSV"));
    // Nothing is left pending: a second commit renames nothing.
    dir.write("A.CSV.partial", "a later file\r\n");
    commit_pending_set();
    EXPECT_TRUE(dir.exists("A.CSV.partial"));
  }
}

TEST(RunFiles, ACommitNeverReplacesAnythingButARegularFile) {
  ScratchDir dir;
  dir.write("A.CSV.partial", "this run\r\n");
  fs::create_directory(dir.path() / "A.CSV");
  add_pending_file(dir.path() / "A.CSV.partial", dir.path() / "A.CSV", "A.CSV");
  EXPECT_EQ("A.CSV: a directory is in the way; an output replaces only a regular file of the run folder",
            file_error_of([] { commit_pending_set(); }));
  discard_pending_files();
  EXPECT_FALSE(dir.exists("A.CSV.partial"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "A.CSV"));
}

// A pending removal goes with the set: the commit deletes the earlier file;
// a set that fails part-way, or a discard, leaves it where it was, and a
// removal of a name where nothing is does nothing.
TEST(RunFiles, APendingRemovalGoesOnlyWithTheWholeSet) {
  for (const char* ending : {"commit", "failed commit", "discard"}) {
    SCOPED_TRACE(ending);
    ScratchDir dir;
    dir.write("NEW.CSV.partial", "this set\r\n");
    dir.write("OLD.CSV", "an earlier set\r\n");
    dir.write("LAST.CSV.partial", "this set too\r\n");
    add_pending_file(dir.path() / "NEW.CSV.partial", dir.path() / "NEW.CSV", "NEW.CSV");
    add_pending_removal(dir.path() / "OLD.CSV", "OLD.CSV");
    add_pending_removal(dir.path() / "NONE.CSV", "NONE.CSV");
    add_pending_file(dir.path() / "LAST.CSV.partial", dir.path() / "LAST.CSV", "LAST.CSV");
    const std::string which = ending;
    if (which == "failed commit") fs::create_directory(dir.path() / "LAST.CSV");
    if (which == "discard")
      discard_pending_files();
    else if (which == "commit")
      commit_pending_set();
    else
      EXPECT_NE("", file_error_of([] { commit_pending_set(); }));
    const bool committed = which == "commit";
    EXPECT_EQ(!committed, dir.exists("OLD.CSV"));
    if (!committed) {
      EXPECT_EQ("an earlier set\r\n", dir.read("OLD.CSV"));
    }
    EXPECT_EQ(committed, dir.exists("NEW.CSV"));
    EXPECT_FALSE(dir.exists("NEW.CSV.partial"));
    EXPECT_FALSE(dir.exists("OLD.CSV.partial"));
    EXPECT_FALSE(dir.exists("NONE.CSV"));
  }
}

// An output that is one of the inputs (the same name, another path to it, a
// hard link to it, or an input at the output's temporary name) and two
// outputs that are one file are refused by the set before anything is
// written.
TEST(RunFiles, AnOutputSetNeverReplacesAnInput) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "sub");
  dir.write("IN.CSV", "input\r\n");
  dir.write("OUT.partial", "input too\r\n");
  fs::create_hard_link(dir.path() / "IN.CSV", dir.path() / "HARD.CSV");
  const std::vector<fs::path> inputs = {dir.path() / "IN.CSV", dir.path() / "OUT.partial"};
  for (const fs::path& output : {dir.path() / "IN.CSV", dir.path() / "sub" / ".." / "IN.CSV", dir.path() / "HARD.CSV",
                                 dir.path() / "OUT"}) {
    SCOPED_TRACE(output.string());
    OutputSet set(inputs);
    EXPECT_NE(std::string::npos, file_error_of([&] { set.write(output, "OUT", "output\r\n"); })
                                     .find("the output is one of the inputs"));
  }
  {
    OutputSet set(inputs);
    set.write(dir.path() / "A.CSV", "A.CSV", "a\r\n");
    EXPECT_EQ("sub/../A.CSV: the output is given twice (" + (dir.path() / "A.CSV").string() + ")",
              file_error_of([&] { set.write(dir.path() / "sub" / ".." / "A.CSV", "sub/../A.CSV", "b\r\n"); }));
  }
  EXPECT_FALSE(dir.exists("A.CSV"));
  EXPECT_FALSE(dir.exists("A.CSV.partial"));
  EXPECT_EQ("input\r\n", dir.read("IN.CSV"));
  EXPECT_EQ("input too\r\n", dir.read("OUT.partial"));
  OutputSet set(inputs);
  set.write(dir.path() / "A.CSV", "A.CSV", "a\r\n");
  set.commit();
  EXPECT_EQ("a\r\n", dir.read("A.CSV"));
}

TEST(RunFiles, OutputsAreNewRegularFilesAndInputsOnlyRegularOnes) {
  ScratchDir dir;
  dir.write("OLD.ASC", "old\r\n");
  fs::create_hard_link(dir.path() / "OLD.ASC", dir.path() / "KEPT.ASC");
  std::FILE* file = create_output(dir.path() / "OLD.ASC", "OLD.ASC");
  std::fputs("new\r\n", file);
  std::fclose(file);
  EXPECT_EQ("new\r\n", dir.read("OLD.ASC"));
  EXPECT_EQ("old\r\n", dir.read("KEPT.ASC"));  // the old file was replaced, not written through

  std::uint64_t size = 0;
  EXPECT_EQ("NONE.SYN: file not found", file_error_of([&] { open_input(dir.path() / "NONE.SYN", "NONE.SYN", size); }));
  EXPECT_FALSE(input_present(dir.path() / "NONE.SYN", "NONE.SYN"));
  fs::create_symlink(dir.path() / "NONE.SYN", dir.path() / "DANGLING.SYN");
  EXPECT_FALSE(input_present(dir.path() / "DANGLING.SYN", "DANGLING.SYN"));
  fs::create_symlink(dir.path() / "OLD.ASC", dir.path() / "LINKED.SYN");
  EXPECT_TRUE(input_present(dir.path() / "LINKED.SYN", "LINKED.SYN"));
  std::fclose(open_input(dir.path() / "LINKED.SYN", "LINKED.SYN", size));
  EXPECT_EQ(5u, size);
  ASSERT_EQ(0, ::mkfifo((dir.path() / "PIPE.SYN").c_str(), 0644));
  EXPECT_EQ("PIPE.SYN: not a regular file (a FIFO)",
            file_error_of([&] { input_present(dir.path() / "PIPE.SYN", "PIPE.SYN"); }));
  EXPECT_EQ("PIPE.SYN: not a regular file (a FIFO)",
            file_error_of([&] { open_input(dir.path() / "PIPE.SYN", "PIPE.SYN", size); }));
}

}  // namespace
}  // namespace norax
