/*
 * Reads PROFILE.MAS into RunSettings, where each key record is followed by its value record. The
 * ProfileTest fixture owns a scratch directory and runs either the first pass alone or the first
 * pass then the second on the same TextFile. Only the first pass takes the directory, because the
 * ASCII key creates VAVUZI.ASC there. The cases pin the matching rules: keys start in column 2, in
 * upper case, over a count of characters fixed for each key, and a later entry overrides an
 * earlier one. Later tests cover the output keys and profile_findings, which lists each key taken
 * and each line that nearly matches one.
 */
#include "input/profile.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/run_exit.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::file_error_of;

// Pads with spaces or cuts to width. This matches the fixed-width text the settings keep: 80
// characters for the table name and subtitle, 11 for field names.
std::string padded(const std::string& text, std::size_t width) {
  std::string out = text;
  out.resize(width, ' ');
  return out;
}

class ProfileTest : public ::testing::Test {
 protected:
  // Runs only the first pass, so second-pass keys such as GLS and GLT stay at their defaults.
  RunSettings first_pass(std::string_view contents) {
    TextFile profile = TextFile::from_text(contents, "PROFILE.MAS");
    RunSettings settings;
    read_profile_first_pass(profile, settings, m_dir.path());
    return settings;
  }
  // The second pass reads the same TextFile after the first and takes no directory.
  RunSettings both_passes(std::string_view contents) {
    TextFile profile = TextFile::from_text(contents, "PROFILE.MAS");
    RunSettings settings;
    read_profile_first_pass(profile, settings, m_dir.path());
    read_profile_second_pass(profile, settings);
    return settings;
  }

  // A fresh directory for each test, so checks on VAVUZI.ASC see only what that test wrote.
  testing::ScratchDir m_dir;
};

// An empty file leaves profile_present false and every setting at its default. Validation is on,
// the table and field names are "NONE" padded, gls is -99 and the subtitle is 80 spaces. No
// VAVUZI.ASC is created.
TEST_F(ProfileTest, EmptyProfileKeepsEveryDefault) {
  RunSettings s = both_passes("");
  EXPECT_FALSE(s.profile_present);
  EXPECT_FALSE(s.gencost);
  EXPECT_FALSE(s.counts);
  EXPECT_FALSE(s.ascii);
  EXPECT_TRUE(s.validation);
  EXPECT_FALSE(s.analysis);
  EXPECT_FALSE(s.twoway);
  EXPECT_EQ(0, s.noraxl);
  EXPECT_EQ(padded("NONE", 80), s.dbf_table_name);
  EXPECT_FALSE(s.dbf_table_named);
  for (const std::string& name : s.dbf_field_names) EXPECT_EQ(padded("NONE", 11), name);
  EXPECT_EQ(-99, s.gls);
  EXPECT_EQ(std::string(80, ' '), s.subtitle);
  EXPECT_FALSE(s.glt_given);
  EXPECT_FALSE(m_dir.exists("VAVUZI.ASC"));
}

// One blank line marks the profile present and changes no setting.
TEST_F(ProfileTest, SingleBlankLineSetsProfilePresentOnly) {
  RunSettings s = both_passes("\r\n");
  RunSettings defaults;
  EXPECT_TRUE(s.profile_present);
  EXPECT_EQ(defaults.validation, s.validation);
  EXPECT_EQ(defaults.gencost, s.gencost);
  EXPECT_EQ(defaults.gls, s.gls);
  EXPECT_EQ(defaults.subtitle, s.subtitle);
}

TEST_F(ProfileTest, YesNoSwitchesAndModes) {
  struct Case {
    const char* contents;
    bool gencost, counts, twoway, validation, analysis;
  };
  // A value means yes only when its column 1 holds y or Y. GENCOST is compared over 11 characters,
  // so "GENCOSTX" misses, while TWOWAY is compared over 6, so "TWOWAYS" matches. VALIDATE N
  // selects analysis, ANALYSIS Y clears validation, and whichever of the two comes later decides.
  const Case k_cases[] = {
      {" GENCOST\ny\n", true, false, false, true, false},
      {" GENCOST\nY\n", true, false, false, true, false},
      {" GENCOST\nT\n", false, false, false, true, false},
      {" GENCOST\n1\n", false, false, false, true, false},
      {" GENCOST\n Y\n", false, false, false, true, false},     // column 1 only
      {" GENCOST\nY\n GENCOST\nN\n", false, false, false, true, false},  // the last entry wins
      {"*GENCOST    comment\nY\n", true, false, false, true, false},     // column 1 and 13 on ignored
      {"GENCOST\nY\n", false, false, false, true, false},       // read as ENCOST
      {" gencost\nY\n", false, false, false, true, false},      // upper case only
      {" GENCOSTX\nY\n", false, false, false, true, false},     // 11 characters compared
      {" COUNTS\nY\n TWOWAY\ny\n", false, true, true, true, false},
      {" TWOWAYS\nY\n", false, false, true, true, false},       // 6 characters compared
      {" VALIDATE\nN\n", false, false, false, false, true},
      {" ANALYSIS\nN\n", false, false, false, true, false},
      {" ANALYSIS\nY\n", false, false, false, false, true},
      {" ANALYSIS\nY\n VALIDATE\nY\n", false, false, false, true, false},  // the later decides
      {" VALIDATE\nY\n ANALYSIS\nY\n", false, false, false, false, true},
      {" VALIDATE\nN\n ANALYSIS\nN\n", false, false, false, true, false},
      // A value record is not examined as a key: " COUNTS" is GENCOST's value.
      {" GENCOST\n COUNTS\nY\n", false, false, false, true, false},
      // A key that matches nothing is a comment; its next record is a key again.
      {" REMARK\n TWOWAY\nY\n", false, false, true, true, false},
  };
  for (const Case& c : k_cases) {
    RunSettings s = first_pass(c.contents);
    EXPECT_TRUE(s.profile_present) << c.contents;
    EXPECT_EQ(c.gencost, s.gencost) << c.contents;
    EXPECT_EQ(c.counts, s.counts) << c.contents;
    EXPECT_EQ(c.twoway, s.twoway) << c.contents;
    EXPECT_EQ(c.validation, s.validation) << c.contents;
    EXPECT_EQ(c.analysis, s.analysis) << c.contents;
  }
}

// ASCII Y empties an existing VAVUZI.ASC while the profile is being read.
TEST_F(ProfileTest, AsciiCreatesAnEmptyExportReplacingAnOldOne) {
  m_dir.write("VAVUZI.ASC", "old contents\r\n");
  RunSettings s = first_pass(" ASCII\nY\n");
  EXPECT_TRUE(s.ascii);
  ASSERT_TRUE(m_dir.exists("VAVUZI.ASC"));
  EXPECT_EQ("", m_dir.read("VAVUZI.ASC"));
}

TEST_F(ProfileTest, LaterAsciiNoClearsTheSwitchAndLeavesTheFileEmpty) {
  // ASCIIFILE is taken as the ASCII key. The later ASCII N clears the switch but leaves the file
  // created earlier in place and empty.
  RunSettings s = first_pass(" ASCIIFILE\ny\n ASCII\nN\n");
  EXPECT_FALSE(s.ascii);
  ASSERT_TRUE(m_dir.exists("VAVUZI.ASC"));
  EXPECT_EQ("", m_dir.read("VAVUZI.ASC"));
}

TEST_F(ProfileTest, AsciiNoCreatesNothing) {
  m_dir.write("VAVUZI.ASC", "old");
  // ASCII N does not touch an existing file.
  EXPECT_FALSE(first_pass(" ASCII\nN\n").ascii);
  EXPECT_EQ("old", m_dir.read("VAVUZI.ASC"));
}

TEST_F(ProfileTest, DbaseTableName) {
  struct Case { const char* value; bool named; };
  // Only "none" or "NONE", trailing spaces allowed, leaves the table unnamed. "None", a leading
  // space or an empty value counts as a name. Whatever the value, it is kept as given, padded to
  // 80.
  const Case k_cases[] = {
      {"none", false}, {"NONE", false}, {"NONE   ", false}, {"None", true},
      {" NONE", true}, {"LINKS.DBF", true}, {"", true},
  };
  for (const Case& c : k_cases) {
    RunSettings s = first_pass(std::string(" ZARNAUXDBF\r\n") + c.value + "\r\n");
    EXPECT_EQ(c.named, s.dbf_table_named) << '"' << c.value << '"';
    EXPECT_EQ(padded(c.value, 80), s.dbf_table_name) << '"' << c.value << '"';
  }
  // ZARNAUXDBF is compared over 11 characters, so a key with an extra X is a comment.
  EXPECT_FALSE(first_pass(" ZARNAUXDBFX\nLINKS.DBF\n").dbf_table_named);
  // The later entry wins, and its "none" makes the table unnamed again.
  RunSettings last = first_pass(" ZARNAUXDBF\nLINKS.DBF\n ZARNAUXDBF\nnone\n");
  EXPECT_FALSE(last.dbf_table_named);
  EXPECT_EQ(padded("none", 80), last.dbf_table_name);
}

TEST_F(ProfileTest, DbaseTableNameKeepsEightyCharacters) {
  std::string name(90, 'N');
  EXPECT_EQ(std::string(80, 'N'), first_pass(" ZARNAUXDBF\n" + name + "\n").dbf_table_name);
}

TEST_F(ProfileTest, DbaseFieldNamesInKeyOrder) {
  // The keys appear in reverse order, yet dbf_field_names keeps the fixed order A, B, SEQ, CC, SL,
  // GL, ZON, ONEWAY. Each name is held in 11 characters, so "ONEWAY_FLAG_X" loses its "_X".
  RunSettings s = first_pass(
      " DBFONEWAY\nONEWAY_FLAG_X\n DBFZON\nZ\n DBFGL\nG\n DBFSL\nS\n"
      " DBFCC\nC\n DBFSEQ\nQ\n DBFBNODE\nB\n DBFANODE\nA\n");
  const std::string k_expected[] = {padded("A", 11), padded("B", 11), padded("Q", 11), padded("C", 11),
                                    padded("S", 11), padded("G", 11), padded("Z", 11), "ONEWAY_FLAG"};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(k_expected[i], s.dbf_field_names[i]) << "field " << i + 1;
}

TEST_F(ProfileTest, Noraxl) {
  struct Case { const char* contents; std::int16_t noraxl; bool twoway; };
  // Leading spaces are skipped and reading stops at the comma, so "  -3, more" gives -3. Blank
  // records are skipped until a number is found.
  const Case k_cases[] = {
      {" NORAXL\n2\n", 2, false},
      {" NORAXL\n  -3, more\n", -3, false},
      {" NORAXL\n32767\n", 32767, false},
      // A blank value record does not count: the number is read from the next one,
      // and the pass goes on after it.
      {" NORAXL\n\n   \n 7\n TWOWAY\nY\n", 7, true},
  };
  for (const Case& c : k_cases) {
    RunSettings s = first_pass(c.contents);
    EXPECT_EQ(c.noraxl, s.noraxl) << c.contents;
    EXPECT_EQ(c.twoway, s.twoway) << c.contents;
  }
}

TEST_F(ProfileTest, FirstPassErrors) {
  struct Case { const char* contents; const char* message; };
  const Case k_cases[] = {
      {" GENCOST\n", "PROFILE.MAS: line 2: end of file; expected the value record of GENCOST"},
      {" COUNTS\nY\n ZARNAUXDBF", "PROFILE.MAS: line 4: end of file; expected the value record of ZARNAUXDBF"},
      {" NORAXL\n", "PROFILE.MAS: line 2: end of file; expected the value record of NORAXL"},
      {" NORAXL\n\n  \n", "PROFILE.MAS: line 4: end of file; expected the value record of NORAXL"},
      {" NORAXL\n12x4\n",
       "PROFILE.MAS: line 2: \"12x4\" in the value record of NORAXL is not a whole number from -32768 to 32767"},
      {" NORAXL\nY\n",
       "PROFILE.MAS: line 2: \"Y\" in the value record of NORAXL is not a whole number from -32768 to 32767"},
      {" NORAXL\n32768\n",
       "PROFILE.MAS: line 2: \"32768\" in the value record of NORAXL is not a whole number from -32768 to 32767"},
  };
  for (const Case& c : k_cases) EXPECT_EQ(c.message, file_error_of([&] { first_pass(c.contents); })) << c.contents;
}

TEST_F(ProfileTest, SecondPassGlsAndGlt) {
  struct Case { const char* contents; std::int32_t gls; const char* subtitle; bool glt_given; };
  // GLS is compared over 3 characters. Its minimum is written as -2147483647 - 1 because
  // 2147483648 does not fit in an int. An empty GLT value still sets glt_given. "GLS" in column 1
  // is read from column 2 as "LS" and matches nothing.
  const Case k_cases[] = {
      {" GLS\n3\n", 3, "", false},
      {" GLS\n0\n", 0, "", false},
      {" GLSX\n 5 x\n", 5, "", false},                  // 3 characters compared
      {" GLS\n\n -2147483648\n", -2147483647 - 1, "", false},
      {" GLS\n3\n GLS\n4\n", 4, "", false},
      {" GLT\nNORTH CORRIDOR\n", -99, "NORTH CORRIDOR", true},
      {" GLT\n\n", -99, "", true},
      {"GLS\n3\n", -99, "", false},                      // column 1 is ignored
  };
  for (const Case& c : k_cases) {
    RunSettings s = both_passes(c.contents);
    EXPECT_EQ(c.gls, s.gls) << c.contents;
    EXPECT_EQ(padded(c.subtitle, 80), s.subtitle) << c.contents;
    EXPECT_EQ(c.glt_given, s.glt_given) << c.contents;
  }
}

TEST_F(ProfileTest, GltKeepsEightyOfAHundredCharacters) {
  std::string value;
  for (int i = 0; i < 100; ++i) value += static_cast<char>('0' + i % 10);
  // Of 100 characters, 80 are kept, and the CRLF is not part of the subtitle.
  EXPECT_EQ(value.substr(0, 80), both_passes(" GLT\n" + value + "\r\n").subtitle);
}

// Both passes read every record: a value of one pass is a key record for the other.
TEST_F(ProfileTest, PassesReadEachOthersValuesAsKeys) {
  // GLT's title, with its space in column 1, is read by the first pass as the TWOWAY key, so the
  // "Y" after it sets twoway. The table name "XGLS" is read by the second pass as the GLS key, so
  // " 7" sets gls.
  RunSettings s = both_passes(
      " NORAXL\n 5\n"
      " GLT\n TWOWAY CORRIDOR STUDY\nY\n"   // the title is the first pass's TWOWAY key
      " ZARNAUXDBF\nXGLS\n 7\n");           // the table name is the second pass's GLS key
  EXPECT_EQ(5, s.noraxl);
  EXPECT_TRUE(s.twoway);
  EXPECT_EQ(padded(" TWOWAY CORRIDOR STUDY", 80), s.subtitle);
  EXPECT_EQ(padded("XGLS", 80), s.dbf_table_name);
  EXPECT_EQ(7, s.gls);
}

TEST_F(ProfileTest, SecondPassErrors) {
  struct Case { const char* contents; const char* message; };
  const Case k_cases[] = {
      {" GLT\n", "PROFILE.MAS: line 2: end of file; expected the value record of GLT"},
      {" GLS\n", "PROFILE.MAS: line 2: end of file; expected the value record of GLS"},
      {" GLS\nabc\n",
       "PROFILE.MAS: line 2: \"abc\" in the value record of GLS is not a whole number from -2147483648 to 2147483647"},
      {" GLS\n2147483648\n",
       "PROFILE.MAS: line 2: \"2147483648\" in the value record of GLS is not a whole number from -2147483648 to "
       "2147483647"},
  };
  for (const Case& c : k_cases) {
    // The second pass runs alone on default settings and still raises these errors. GLS takes the
    // full 32-bit range.
    TextFile profile = TextFile::from_text(c.contents, "PROFILE.MAS");
    RunSettings settings;
    EXPECT_EQ(c.message, file_error_of([&] { read_profile_second_pass(profile, settings); })) << c.contents;
  }
}

}  // namespace
}  // namespace norax

namespace norax {
namespace {

TEST(ProfileOutputKeys, MachineReadableOutputsAreOffUnlessAsked) {
  testing::ScratchDir dir;
  RunSettings defaults;
  TextFile empty = TextFile::from_text("", "PROFILE.MAS");
  read_profile_first_pass(empty, defaults, dir.path());
  // With an empty profile, the CSV and HTML outputs are off and geh_percent is 10.
  EXPECT_FALSE(defaults.stat_csv || defaults.link_csv || defaults.html_report);
  EXPECT_EQ(10, defaults.geh_percent);

  RunSettings settings;
  // "  8" gives a GEHPCT of 8 after its leading spaces.
  TextFile profile = TextFile::from_text(" STATCSV\nY\n LINKCSV\ny\n HTMLREPORT\nY\n GEHPCT\n  8\n STATCSVX\nN\n",
                                         "PROFILE.MAS");
  read_profile_first_pass(profile, settings, dir.path());
  // STATCSVX misses, so its N does not undo the earlier STATCSV Y.
  EXPECT_TRUE(settings.stat_csv) << "STATCSVX is compared over 11 characters and matches nothing";
  EXPECT_TRUE(settings.link_csv);
  EXPECT_TRUE(settings.html_report);
  EXPECT_EQ(8, settings.geh_percent);
}

}  // namespace
}  // namespace norax

namespace norax {
namespace {

// Lines the run passes over as comments although they look like a key: each
// is named with the key it probably means, and no key is taken from it.
TEST(ProfileFindings, LinesThatLookLikeKeysNameTheKeyMeant) {
  struct Case {
    const char* line;
    const char* key;
    const char* reason;
  };
  // Each line is followed by "Y" as a value. The reasons cover lower case, a start in column 1 or
  // 4, a misspelling and text after the key.
  const Case k_cases[] = {
      {" statcsv", "STATCSV", "lower case"},
      {"STATCSV", "STATCSV", "starts in column 1"},
      {" STATSCV", "STATCSV", "spelt otherwise"},
      {"   LINKGEO", "LINKGEO", "starts in column 4"},
      {" HTMLREPROT", "HTMLREPORT", "spelt otherwise"},
      {" Gehpct", "GEHPCT", "lower case"},
      {" STATCSV=Y", "STATCSV", "other text follows it"},
      {"GLT", "GLT", "starts in column 1"},
      {" valida", "VALIDATE", "lower case"},
  };
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.line);
    TextFile profile = TextFile::from_text(std::string(c.line) + "\nY\n", "PROFILE.MAS");
    RunSettings settings;
    // Whatever the line looks like, the run takes no key from it, so all three output switches
    // stay off.
    read_profile_settings(profile, settings);
    EXPECT_FALSE(settings.stat_csv || settings.link_geojson || settings.html_report) << "the run takes no key";
    // profile_findings reports the line as a single near miss. Its text gives the reason,
    // "probably" with the key meant, and the line in double quotes.
    const std::vector<ProfileFinding> findings = profile_findings(profile);
    ASSERT_EQ(1u, findings.size());
    EXPECT_TRUE(findings[0].near_miss());
    EXPECT_EQ(1, findings[0].line);
    EXPECT_EQ(c.key, findings[0].key);
    const std::string text = profile_finding_text(findings[0]);
    EXPECT_NE(std::string::npos, text.find(c.reason)) << text;
    EXPECT_NE(std::string::npos, text.find(std::string("probably ") + c.key)) << text;
    EXPECT_NE(std::string::npos, text.find(std::string("\"") + c.line + "\"")) << text;
  }
}

// Every key the run takes is listed with its value as the run reads it; value
// lines and comments far from any key are not findings.
TEST(ProfileFindings, KeysWithTheirValuesAsTheRunReadsThem) {
  TextFile profile = TextFile::from_text(
      "Run of the 2030 network\n VALIDATE\nN\n STATCSV\ny\n GEHPCT\n\n 15, per cent\n ZARNAUXDBF\nlinks.dbf\n"
      " GLT\nThe subtitle\n ASCIIFILE\nY\n",
      "PROFILE.MAS");
  const std::vector<ProfileFinding> findings = profile_findings(profile);
  struct Expected {
    int line;
    const char* key;
    const char* value;
    const char* meaning;
  };
  // The meaning is "yes" or "no" for a switch, the number read for GEHPCT, and the text itself for
  // the table name and the subtitle.
  const Expected k_expected[] = {{2, "VALIDATE", "N", "no"},
                                 {4, "STATCSV", "y", "yes"},
                                 {6, "GEHPCT", " 15, per cent", "15"},
                                 {9, "ZARNAUXDBF", "links.dbf", "links.dbf"},
                                 {11, "GLT", "The subtitle", "The subtitle"},
                                 {13, "ASCII", "Y", "yes"}};
  ASSERT_EQ(std::size(k_expected), findings.size());
  for (std::size_t i = 0; i < findings.size(); ++i) {
    SCOPED_TRACE(k_expected[i].key);
    EXPECT_FALSE(findings[i].near_miss());
    EXPECT_EQ(k_expected[i].line, findings[i].line);
    EXPECT_EQ(k_expected[i].key, findings[i].key);
    EXPECT_EQ(k_expected[i].value, findings[i].value);
    EXPECT_EQ(k_expected[i].meaning, findings[i].meaning);
  }
}

}  // namespace
}  // namespace norax
