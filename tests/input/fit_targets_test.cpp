// NXTARGET.SYN read against the layout of input/fit_targets.h.
#include "input/fit_targets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/text_file.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

// Two RNG bounds make two volume groups, MDD points make the deviation curve, and VCB records make
// bands keyed by facility type. A count's group is found from the bounds alone, so group 0 takes
// every count below the second bound and group 1 every count from 10000 up, which is why the
// labels read "0-9999" and "10000+".
TEST(FitTargets, TargetsFromTheFile) {
  TextFile file = TextFile::from_text(
      "* agency targets\n"
      "RNG       5000     60.0\n"
      "RNG      10000     30.0\n"
      "VCB         11      0.95      1.05\n"
      "VCB          0      0.85      1.15\n"
      "MDD       1000     50.0\n"
      "MDD      11000     30.0\n"
      "\n",
      "NXTARGET.SYN");
  FitTargets targets = read_fit_targets(file);
  ASSERT_EQ(2u, targets.groups.size());
  EXPECT_EQ(0u, targets.group_of(0)) << "the first group starts at 0 whatever its bound";
  EXPECT_EQ(0u, targets.group_of(9999));
  EXPECT_EQ(1u, targets.group_of(10000));
  EXPECT_EQ("0-9999", targets.group_label(0));
  EXPECT_EQ("10000+", targets.group_label(1));
  EXPECT_DOUBLE_EQ(30.0, targets.groups[1].rmse_target);
  EXPECT_DOUBLE_EQ(0.95, targets.band_for(11).low) << "keyed by facility-type code";
  EXPECT_DOUBLE_EQ(1.15, targets.band_for(7).high) << "types without a band of their own take type 0's";
  // The curve runs straight between its points and level beyond them.
  EXPECT_DOUBLE_EQ(50.0, targets.max_deviation(10));
  // 6000 lies halfway between the points (1000, 50) and (11000, 30), so the deviation is 50 + 0.5
  // × (30 − 50) = 40. 10 lies below the first point and 1e6 above the last, so they take the end
  // values.
  EXPECT_DOUBLE_EQ(40.0, targets.max_deviation(6000));
  EXPECT_DOUBLE_EQ(30.0, targets.max_deviation(1e6));
  EXPECT_DOUBLE_EQ(85.0, targets.geh_share_target) << "no GEH record: the default";
  // Each target keeps the text it was given with, for the page.
  EXPECT_EQ("30.0", targets.groups[1].rmse_target_given);
  EXPECT_EQ("0.95", targets.band_for(11).low_given);
  EXPECT_EQ("1.15", targets.band_for(7).high_given);
  // The default share is given as the text "85", not "85.0", since no record supplied it.
  EXPECT_EQ("85", targets.geh_share_target_given);

  // A band for one type leaves the default band of every other type.
  TextFile one_band = TextFile::from_text("VCB          2      0.95      1.05\n", "NXTARGET.SYN");
  FitTargets banded = read_fit_targets(one_band);
  EXPECT_DOUBLE_EQ(0.95, banded.band_for(2).low);
  EXPECT_DOUBLE_EQ(0.90, banded.band_for(3).low);
  EXPECT_DOUBLE_EQ(1.10, banded.band_for(0).high);
}

// The speed limit of the data checks, the speed bands and the VMT targets:
// defaults, and each record replacing only what it names.
TEST(FitTargets, SpeedLimitSpeedBandsAndVmtTargets) {
  // These are the values of a run with no target records, used as the baseline the file below
  // changes.
  const FitTargets defaults = default_fit_targets();
  EXPECT_DOUBLE_EQ(85.0, defaults.speed_limit_mph);
  EXPECT_EQ(nullptr, defaults.speed_band_for(0)) << "no speed band unless the file sets one";
  EXPECT_EQ(nullptr, defaults.speed_band_for(11));
  // 7 % on freeways and expressways, 10 % on arterials, 15 % on collectors,
  // none on local roads, 10 % for the totals over systems.
  const double expected[] = {10, 7, 7, 10, 10, 15, 15};
  for (int f = 0; f <= 6; ++f) {
    ASSERT_NE(nullptr, defaults.vmt_target_for(f)) << f;
    EXPECT_DOUBLE_EQ(expected[f], defaults.vmt_target_for(f)->percent) << f;
  }
  // System 7 has no default target, so the lookup returns null rather than a zero percent; the VMT
  // 7 record below creates one.
  EXPECT_EQ(nullptr, defaults.vmt_target_for(7));

  // SPB records work like VCB records: type 12 has no band of its own and falls back to type 0's.
  // Each VMT record replaces or adds one system's target.
  TextFile file = TextFile::from_text(
      "SPL                70.5\n"
      "SPB          0      0.80      1.20\n"
      "SPB         11      0.90      1.10\n"
      "VMT          3       5.5\n"
      "VMT          7        25\n",
      "NXTARGET.SYN");
  const FitTargets targets = read_fit_targets(file);
  EXPECT_DOUBLE_EQ(70.5, targets.speed_limit_mph);
  EXPECT_EQ("70.5", targets.speed_limit_given);
  ASSERT_NE(nullptr, targets.speed_band_for(11));
  EXPECT_DOUBLE_EQ(0.90, targets.speed_band_for(11)->low);
  ASSERT_NE(nullptr, targets.speed_band_for(12));
  EXPECT_DOUBLE_EQ(1.20, targets.speed_band_for(12)->high) << "types without a band of their own take type 0's";
  EXPECT_EQ("0.80", targets.speed_band_for(0)->low_given);
  EXPECT_DOUBLE_EQ(5.5, targets.vmt_target_for(3)->percent);
  EXPECT_EQ("5.5", targets.vmt_target_for(3)->percent_given);
  EXPECT_DOUBLE_EQ(25.0, targets.vmt_target_for(7)->percent);
  EXPECT_DOUBLE_EQ(7.0, targets.vmt_target_for(1)->percent) << "other systems keep their defaults";
  EXPECT_DOUBLE_EQ(85.0, targets.geh_share_target);
}

// The worked example of the README, figure by figure.
TEST(FitTargets, TheReadmeExample) {
  TextFile file = TextFile::from_text(
      "* agency targets: the columns are 1-3, 5-14, 15-24, 25-34\n"
      "RNG          0    100.0\n"
      "RNG       5000     45.0\n"
      "RNG      10000     35.0\n"
      "RNG      30000     25.0\n"
      "VCB         11      0.95      1.05\n"
      "VCB          0      0.90      1.10\n"
      "MDD       1000     50.0\n"
      "MDD      25000     25.0\n"
      "MDD     100000     15.0\n"
      "GEH                85.0\n",
      "NXTARGET.SYN");
  const FitTargets targets = read_fit_targets(file);
  // 12000 lies at or above the bound 10000 and below the next bound 30000, so its group's label
  // runs from 10000 to one below the next bound.
  EXPECT_EQ("10000-29999", targets.group_label(targets.group_of(12000)));
  EXPECT_DOUBLE_EQ(35.0, targets.groups[targets.group_of(12000)].rmse_target);
  // 13000 lies halfway between the MDD points 1000 and 25000: 50 + (12000 / 24000) × (25 − 50) =
  // 37.5.
  EXPECT_DOUBLE_EQ(37.5, targets.max_deviation(13000));
  // A ratio of 1.07 falls outside type 11's band, whose high is 1.05. It falls inside type 21's
  // band, which takes type 0's high of 1.10.
  EXPECT_GT(1.07, targets.band_for(11).high);
  EXPECT_LE(1.07, targets.band_for(21).high);
  EXPECT_DOUBLE_EQ(85.0, targets.geh_share_target);
}

// Truck classes, truck volume groups and the targets of a period: what a
// period leaves out stays as the whole day's.
TEST(FitTargets, TruckClassesAndTargetsOfAPeriod) {
  // Records before the first PER line belong to the whole day. Records after a PER line belong to
  // that period until the next PER line.
  TextFile file = TextFile::from_text(
      "TRK truck\n"
      "TRK  heavy trucks \n"
      "RNG          0       100\n"
      "RNG       5000        40\n"
      "GEH                   80\n"
      "PER PM\n"
      "GEH                   65\n"
      "RNG          0        90\n"
      "TRG          0        70\n"
      "TRG       1000        55\n"
      "PER AM\n"
      "VCB          0      0.85      1.15\n",
      "NXTARGET.SYN");
  const FitTargets targets = read_fit_targets(file);
  // Each TRK name is read without its leading and trailing blanks, so " heavy trucks " becomes
  // "heavy trucks".
  EXPECT_EQ((std::vector<std::string>{"truck", "heavy trucks"}), targets.truck_classes);
  EXPECT_TRUE(targets.is_truck_class("heavy trucks"));
  EXPECT_FALSE(targets.is_truck_class("auto"));
  // The default truck groups, without targets, for the whole day.
  ASSERT_EQ(4u, targets.truck_groups.size());
  EXPECT_EQ("2500-4999", targets.truck_group_label(1));
  EXPECT_EQ("10000+", targets.truck_group_label(3));
  // 7500 lies above group 1's top of 4999 and below group 3's bound of 10000, so it falls in group
  // 2.
  EXPECT_EQ(2u, targets.truck_group_of(7500.0));
  EXPECT_FALSE(targets.truck_groups[0].rmse_target);
  // A period's RNG records replace the day's whole list of groups rather than merging with it: the
  // day has two groups and PM has only its one.
  const FitTargets pm = targets.for_period("PM");
  EXPECT_EQ(65.0, pm.geh_share_target);
  ASSERT_EQ(1u, pm.groups.size());
  EXPECT_EQ(90.0, pm.groups[0].rmse_target);
  ASSERT_EQ(2u, pm.truck_groups.size());
  EXPECT_EQ("1000+", pm.truck_group_label(1));
  EXPECT_EQ(55.0, pm.truck_groups[1].rmse_target);
  // PM has no VCB record, so its type-0 band is the default 0.90 to 1.10.
  EXPECT_EQ(0.9, pm.band_for(0).low);
  const FitTargets am = targets.for_period("AM");
  EXPECT_EQ(80.0, am.geh_share_target);
  EXPECT_EQ(2u, am.groups.size());
  EXPECT_EQ(0.85, am.band_for(3).low);
  EXPECT_EQ("1.15", am.band_for(0).high_given);
  // MD has no PER record, so it takes the whole day's GEH share and bands.
  const FitTargets other = targets.for_period("MD");
  EXPECT_EQ(80.0, other.geh_share_target);
  EXPECT_EQ(1.1, other.band_for(0).high);
}

TEST(FitTargets, TargetFileErrors) {
  // Each case pairs a file's text with the exact message it must raise, file name and line number
  // included.
  struct Case {
    const char* text;
    const char* message;
  };
  // The ascending checks reject equal bounds too, as in 10000 after 10000 and 2500 after 2500. A
  // TRK or MDD record after the first PER is refused. A field holding two numbers, text in columns
  // no field covers, and a letter O in place of a zero are each reported with their columns.
  const Case cases[] = {
      {"RNG      10000     30.0\nRNG       5000     40.0\n",
       "NXTARGET.SYN: line 2: volume groups must ascend: 5000 follows 10000"},
      {"MDD      10000     30.0\nMDD      10000     40.0\n",
       "NXTARGET.SYN: line 2: curve points must ascend: 10000 follows 10000"},
      {"XYZ          1\n",
       "NXTARGET.SYN: line 1: unknown record kind \"XYZ\" (RNG, VCB, MDD, GEH, TRK, TRG, PER, SPL, SPB or VMT)"},
      {"SPL                 2\n", "NXTARGET.SYN: line 1: speed limit 2 mph must lie above 2"},
      {"SPB          0      1.10      0.90\n",
       "NXTARGET.SYN: line 1: speed band 1.1 to 0.9: the lowest must lie above 0 and not above the highest"},
      {"VMT          8        10\n", "NXTARGET.SYN: line 1: functional system 8 must be a whole number from 0 to 7"},
      {"VMT          1       120\n", "NXTARGET.SYN: line 1: VMT difference, percent 120 lies outside 0 to 100"},
      {"PER\n", "NXTARGET.SYN: line 1: columns 5-80 (period) are blank"},
      {"PER AM\nPER AM\n", "NXTARGET.SYN: line 2: period \"AM\" has a PER record already"},
      {"PER AM\nTRK truck\n", "NXTARGET.SYN: line 2: a TRK record must come before the first PER record"},
      {"PER AM\nMDD       5000     40.0\n",
       "NXTARGET.SYN: line 2: an MDD record must come before the first PER record (screenlines are of the whole day)"},
      {"PER AM\nRNG       5000     40.0\nRNG       1000     40.0\n",
       "NXTARGET.SYN: line 3: volume groups must ascend: 1000 follows 5000"},
      {"TRG       2500     40.0\nTRG       2500     40.0\n",
       "NXTARGET.SYN: line 2: truck volume groups must ascend: 2500 follows 2500"},
      {"RNG 0 100\n", "NXTARGET.SYN: line 1: columns 5-14 (lowest count of a volume group) hold \"0 100\", not one number"},
      {"GEH       85\n", "NXTARGET.SYN: line 1: columns 15-24 (share of links with GEH below 5) are blank"},
      {"GEH       85       85\n", "NXTARGET.SYN: line 1: column 11 lies outside the fields of a GEH record (columns 15-24)"},
      {"VCB          0      0.90      1.10   x\n",
       "NXTARGET.SYN: line 1: column 38 lies outside the fields of a VCB record (columns 5-14, 15-24, 25-34)"},
      {"VCB          0      1.20      0.80\n",
       "NXTARGET.SYN: line 1: volume/count band 1.2 to 0.8: the lowest must lie above 0 and not above the highest"},
      {"VCB          0         0      1.10\n",
       "NXTARGET.SYN: line 1: volume/count band 0 to 1.1: the lowest must lie above 0 and not above the highest"},
      {"VCB        100      0.90      1.10\n",
       "NXTARGET.SYN: line 1: facility-type code 100 must be a whole number from 0 to 99"},
      {"VCB        2.5      0.90      1.10\n",
       "NXTARGET.SYN: line 1: facility-type code 2.5 must be a whole number from 0 to 99"},
      {"MDD       5000    -10.0\n", "NXTARGET.SYN: line 1: maximum desirable deviation -10 lies outside 0 to 100"},
      {"GEH               150.0\n", "NXTARGET.SYN: line 1: share of links with GEH below 5 150 lies outside 0 to 100"},
      {"RNG     2500.5     40.0\n",
       "NXTARGET.SYN: line 1: lowest count of a volume group 2500.5 must be a whole number from 0 to 1000000000"},
      {"RNG       5000     4O.0\n", "NXTARGET.SYN: line 1: columns 15-24 (%RMSE target): invalid number: \"4O.0\""},
      {"RNG       5000    101.0\n", "NXTARGET.SYN: line 1: %RMSE target 101 lies outside 0 to 100"},
  };
  // file_error_of runs the lambda and hands back the message of the file error it raises, so each
  // case reads its own file from scratch.
  for (const Case& c : cases) {
    std::string message = testing::file_error_of([&] {
      TextFile file = TextFile::from_text(c.text, "NXTARGET.SYN");
      read_fit_targets(file);
    });
    EXPECT_EQ(c.message, message) << c.text;
  }
}

// Numbers at the ends of a double's range are named whole in the message:
// every digit of the double nearest 1e300 or -1e308, a denormal to its last
// decimal, never bytes that are not part of the number.
TEST(FitTargets, TargetFileErrorsNameExtremeNumbersWhole) {
  // The number in the message is checked by its value, not its spelling, so any digits that read
  // back to exactly the same double pass.
  struct Case {
    const char* text;
    const char* before;  // the message up to the first number
    double value;        // the number that follows
    const char* after;
  };
  const Case cases[] = {
      {"RNG      1E300     40.0\n", "NXTARGET.SYN: line 1: lowest count of a volume group ", 1e300,
       " must be a whole number from 0 to 1000000000"},
      {"VCB          1   -1E308        1.2\n", "NXTARGET.SYN: line 1: volume/count band ", -1e308,
       " to 1.2: the lowest must lie above 0 and not above the highest"},
      {"VCB          1 4.9E-324          0\n", "NXTARGET.SYN: line 1: volume/count band ", 4.9e-324,
       " to 0: the lowest must lie above 0 and not above the highest"},
      {"GEH            1.7E308\n", "NXTARGET.SYN: line 1: share of links with GEH below 5 ", 1.7e308,
       " lies outside 0 to 100"},
  };
  for (const Case& c : cases) {
    const std::string message = testing::file_error_of([&] {
      TextFile file = TextFile::from_text(c.text, "NXTARGET.SYN");
      read_fit_targets(file);
    });
    const std::string before = c.before;
    const std::string after = c.after;
    // The message must be longer than its two fixed ends together, so that some number lies
    // between them.
    ASSERT_GT(message.size(), before.size() + after.size()) << message;
    EXPECT_EQ(before, message.substr(0, before.size())) << message;
    EXPECT_EQ(after, message.substr(message.size() - after.size())) << message;
    const std::string number = message.substr(before.size(), message.size() - before.size() - after.size());
    // Only minus signs, points and digits may appear, so an exponent such as "e+300" or stray
    // bytes after the number fail here.
    EXPECT_EQ(std::string::npos, number.find_first_not_of("-.0123456789")) << number;
    // strtod must read the digits back to the very double that was parsed, so the message has to
    // carry every digit needed, down to the last decimal of 4.9e-324.
    EXPECT_EQ(c.value, std::strtod(number.c_str(), nullptr)) << number;
  }
}

// Files of many groups and curve points: each count finds its group and its
// stretch of the curve by the bounds alone.
TEST(FitTargets, ManyGroupsAndCurvePoints) {
  // Each record is 25 bytes: 4 for the kind, 10 for the right-aligned bound, and 11 for the target
  // and newline. 40,000 records therefore make 1,000,000 bytes.
  constexpr int k_points = 20000;  // a file of 40,000 records, near the 1 MiB bound
  std::string text;
  for (int k = 0; k < k_points; ++k) {
    const std::string bound = std::to_string(10 * k);
    // The bounds 0, 10, 20 … 199990 are right-aligned in columns 5-14 by padding each to 10
    // characters.
    text += "RNG " + std::string(10 - bound.size(), ' ') + bound + "      50.0\n";
    text += "MDD " + std::string(10 - bound.size(), ' ') + bound + (k % 2 == 0 ? "      40.0\n" : "      20.0\n");
  }
  TextFile file = TextFile::from_text(text, "NXTARGET.SYN");
  const FitTargets targets = read_fit_targets(file);
  ASSERT_EQ(std::size_t{k_points}, targets.groups.size());
  const struct {
    double count;
    std::size_t group;
  } groups[] = {{0, 0}, {9, 0}, {10, 1}, {19.5, 1}, {123456, 12345}, {199989, 19998}, {199990, 19999}, {1e12, 19999}};
  for (const auto& g : groups) EXPECT_EQ(g.group, targets.group_of(g.count)) << g.count;
  EXPECT_EQ("0-9", targets.group_label(0));
  EXPECT_EQ("199990+", targets.group_label(k_points - 1));
  // The curve zigzags between 40 at even points and 20 at odd ones.
  const struct {
    double count;
    double deviation;
  } curve[] = {{-5, 40}, {0, 40}, {5, 30}, {10, 20}, {12.5, 25}, {100000, 40}, {199990, 20}, {1e12, 20}};
  for (const auto& c : curve) EXPECT_DOUBLE_EQ(c.deviation, targets.max_deviation(c.count)) << c.count;
}

}  // namespace
}  // namespace norax
