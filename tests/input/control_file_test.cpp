#include "input/control_file.h"

#include <gtest/gtest.h>

#include "base/run_exit.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

const std::string k_base_name = "VAVUZI.XXX" + std::string(22, ' ');  // 32 characters

std::string named(const std::string& name) { return name + std::string(32 - name.size(), ' '); }

TEST(ControlFileTest, NoControlFileLeavesTheNameUnchanged) {
  testing::ScratchDir dir;
  EXPECT_EQ(k_base_name, apply_control_extension(dir.path(), k_base_name));
}

TEST(ControlFileTest, FileoEntryGivesTheExtension) {
  struct Case { const char* contents; std::string expected; };
  const Case k_cases[] = {
      {" FILEO\r\n95A\r\n", named("VAVUZI.95A")},
      {" FILEO\n95A", named("VAVUZI.95A")},                 // last line without a line end
      {"*FILEO      comment\n95AXYZ\n", named("VAVUZI.95A")},  // columns 1, 7 on ignored
      {" FILEO\n95\n", named("VAVUZI.95 ")},                // short record: blank padded
      {" FILEO\n95A\n FILEO\n20B\n", named("VAVUZI.95A")},  // the first entry counts
      // Every record up to the first FILEO is a key record: " FILEO" is not the
      // value of the key above it.
      {" FILEI\n FILEO\n95A\n", named("VAVUZI.95A")},
      {" FILEX\n95A\n", k_base_name},                       // no FILEO entry
      {"FILEO\n95A\n", k_base_name},                        // key from column 1 reads as ILEO
      {" fileo\n95A\n", k_base_name},
      {"", k_base_name},
  };
  for (const Case& c : k_cases) {
    testing::ScratchDir dir;
    dir.write("VELMAR.CTL", c.contents);
    EXPECT_EQ(c.expected, apply_control_extension(dir.path(), k_base_name)) << c.contents;
  }
}

TEST(ControlFileTest, OnlyAFullStopAmongTheFirst29CharactersCounts) {
  testing::ScratchDir dir;
  dir.write("VELMAR.CTL", " FILEO\n95A\n");
  struct Case { std::string name; std::string expected; };
  const Case k_cases[] = {
      {named("ZARNAUX.XXX"), named("ZARNAUX.95A")},
      {named("A.B.C"), named("A.95A")},                     // the first full stop
      {named("NOSTOP"), named("NOSTOP")},
      {std::string(28, 'N') + ".XXX", std::string(28, 'N') + ".95A"},
      {std::string(29, 'N') + ".XX", std::string(29, 'N') + ".XX"},
  };
  for (const Case& c : k_cases) EXPECT_EQ(c.expected, apply_control_extension(dir.path(), c.name)) << c.name;
}

TEST(ControlFileTest, FileoOnTheLastLineIsAFileError) {
  testing::ScratchDir dir;
  dir.write("VELMAR.CTL", " OTHER\nX\n FILEO\r\n");
  try {
    apply_control_extension(dir.path(), k_base_name);
    ADD_FAILURE() << "no file-layer error";
  } catch (const RunExit& exit) {
    EXPECT_EQ(ExitKind::file_error, exit.kind());
    EXPECT_STREQ("VELMAR.CTL: line 4: end of file; expected the value record of FILEO (the file extension)",
                 exit.what());
  }
}

}  // namespace
}  // namespace norax
