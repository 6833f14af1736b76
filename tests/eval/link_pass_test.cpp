// The link pass: which records count, in which cell and lane class, and what
// each adds to the statistics block and its side tables. Runs go through the
// run driver in process; the inner cells (below the totals) hold exactly what
// the pass added.
#include "eval/link_pass.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "network_writer.h"
#include "app/driver.h"
#include "base/run_exit.h"
#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::ScratchDir;
using tools::HeaderSpec;
using tools::LinkSpec;
using tools::NetworkFileBuilder;

// Rates whose value tells its line and FT: line L, FT f holds 10 L + f.
// Lines: 1-3 accident, injury, fatality; 5-14 CO by speed class; 15-24 HC;
// 25-34 NOx; 35-45 fuel by fuel class; 46-55 construction rows 1..10; 56-66
// users cost by fuel class; 67-75 maintenance by lane class.
std::string coded_rates() {
  std::string text;
  char field[16];
  for (int line = 1; line <= 75; ++line) {
    for (int ft = 1; ft <= 9; ++ft) {
      // Each field is right-aligned in six columns and followed by a blank; the largest value,
      // 759, fits in the 16-byte buffer with room to spare.
      std::snprintf(field, sizeof field, "%6d ", 10 * line + ft);
      text += field;
    }
    text += "\n";
  }
  return text;
}
float rate(int line, int ft) { return static_cast<float>(10 * line + ft); }
float co_rate(int speed_cls, int ft) { return rate(4 + speed_cls, ft); }
float hc_rate(int speed_cls, int ft) { return rate(14 + speed_cls, ft); }
float nox_rate(int speed_cls, int ft) { return rate(24 + speed_cls, ft); }
float fuel_rate(int fuel_cls, int ft) { return rate(34 + fuel_cls, ft); }
float construction_rate(int row, int ft) { return rate(45 + row, ft); }
float users_rate(int fuel_cls, int ft) { return rate(55 + fuel_cls, ft); }
float maintenance_rate(int lane_cls, int ft) { return rate(66 + lane_cls, ft); }

// One group, one value column, integer volume sum.
HeaderSpec one_group() {
  HeaderSpec header;
  header.groups = 1;
  header.values = 1;
  return header;
}

// A one-way link of FT `ft` (coded for a profile that holds records), AT `at`,
// `lanes` lanes, distance and times in hundredths, no capacity, one group.
LinkSpec link(std::uint32_t a, std::uint32_t b, std::uint32_t ft, std::uint32_t at, std::uint32_t lanes,
              std::uint32_t dist, std::uint32_t ff, std::int16_t time, std::int32_t vol) {
  // Distance and times arrive in hundredths and become miles and minutes here, so 250 gives 2.5
  // miles; tests set capacity, count, direction and other fields on the result afterwards.
  return testing::link_spec({.a = a, .b = b, .ft = ft, .at = at, .lanes = lanes, .miles = dist / 100.0,
                             .ff_minutes = ff / 100.0, .minutes = time / 100.0, .capacity = 0, .volume = vol});
}

// One framed record of the auxiliary file: A-node at byte 0, B-node at byte 2,
// reserved at byte 4, auxiliary word at byte 6.
std::vector<std::uint8_t> aux_record(std::int16_t a, std::int16_t b, std::uint32_t word) {
  // Ten bytes: the two node fields and the reserved fill are written low byte first, and the
  // four-byte word that follows is also written low byte first.
  std::vector<std::uint8_t> data(10, 0);
  auto put16 = [&](std::size_t at, std::int16_t v) {
    data[at] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) & 0xFFu);
    data[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
  };
  put16(0, a);
  put16(2, b);
  put16(4, 0x7777);
  for (std::size_t i = 0; i < 4; ++i) data[6 + i] = static_cast<std::uint8_t>(word >> (8 * i));
  return data;
}
// Puts the code in the top byte and the group from bit 8 up: code 3 and group 4 give 0x03000400.
std::uint32_t aux_word(std::uint32_t code, std::uint32_t group) { return code << 24 | group << 8; }

// Auxiliary records matching `links` in order, with code and group per link.
std::vector<std::uint8_t> aux_file(const std::vector<LinkSpec>& links,
                                   const std::vector<std::pair<std::uint32_t, std::uint32_t>>& code_group) {
  std::vector<std::uint8_t> bytes;
  // code_group needs one entry for each link; each record is framed with its own length of 10.
  for (std::size_t n = 0; n < links.size(); ++n) {
    // Node numbers are narrowed to 16 bits to match the record layout.
    std::vector<std::uint8_t> record =
        aux_record(static_cast<std::int16_t>(links[n].a_node), static_cast<std::int16_t>(links[n].b_node),
                   aux_word(code_group[n].first, code_group[n].second));
    tools::append_framed(bytes, record, static_cast<std::uint32_t>(record.size()));
  }
  return bytes;
}

// Holds the console streams and the run that uses them; the streams are declared before run, so
// they exist before its constructor takes them and are destroyed after it.
struct InProcess {
  std::ostringstream out, err;
  std::istringstream in;
  Run run;
  explicit InProcess(const ScratchDir& dir) : run(RunEnvironment{dir.path(), Console{out, in, err}, "1173085445"}) {}
  // Reads one cell of the statistics block: FT i, AT j, lane class k.
  float at(int i, int j, int k, Slot slot) const { return run.eval.stats.at(i, j, k, slot); }
};

// By default a scenario has a validation profile, one group, no links, the coded rates and no
// auxiliary file.
struct Scenario {
  std::string profile = " VALIDA\nY\n";
  HeaderSpec header = one_group();
  std::vector<LinkSpec> links;
  std::string rates = coded_rates();
  std::vector<std::uint8_t> aux;  // ZARNAUX.XXX when not empty
};

// Writes the profile, rates and network into the scratch folder, runs the driver in this process,
// and hands back the whole run so a test can read its statistics and lists.
std::unique_ptr<InProcess> run_in(const ScratchDir& dir, const Scenario& setup) {
  dir.write("PROFILE.MAS", setup.profile);
  dir.write("NXRATES.SYN", setup.rates);
  NetworkFileBuilder builder(setup.header);
  if (!setup.links.empty()) builder.links(setup.links);
  dir.write_bytes("VAVUZI.XXX", builder.bytes());
  if (!setup.aux.empty()) dir.write_bytes("ZARNAUX.XXX", setup.aux);
  // The run is held on the heap, so the streams its console uses keep their address when the
  // pointer is returned.
  auto process = std::make_unique<InProcess>(dir);
  run_driver(process->run);
  return process;
}

// The slots the link pass adds into.
constexpr Slot k_pass_slots[] = {
    Slot::vmt_vol_cnt, Slot::vmt_cnt,    Slot::vht_cnt,    Slot::vmt_all,        Slot::vht_vol_cnt, Slot::time_sum,
    Slot::delay,       Slot::sys_miles,  Slot::dir_miles,  Slot::links,          Slot::links_cnt,   Slot::vol_cnt,
    Slot::cnt,         Slot::vol_all,    Slot::vht_all,    Slot::lane_miles,     Slot::accidents,   Slot::injuries,
    Slot::fatalities,  Slot::co,   Slot::hc,   Slot::nox,      Slot::new_lane_miles,
    Slot::const_cost,  Slot::fuel_gals,  Slot::ff_time_sum, Slot::ff_miles,      Slot::vmt_v54,     Slot::vht_ff_v54,
    Slot::vht_cong_v54};
// These are the slots an analysis profile fills from the rates; SlotsAddedUnderTheirConditions
// passes over them for analysis cases and leaves them to AnalysisMeasuresFromTheRates.
constexpr Slot k_analysis_slots[] = {Slot::delay,     Slot::accidents, Slot::injuries,       Slot::fatalities,
                                     Slot::co,  Slot::hc,  Slot::nox,      Slot::new_lane_miles,
                                     Slot::const_cost, Slot::fuel_gals};

bool is_analysis_slot(Slot slot) {
  for (Slot s : k_analysis_slots)
    if (s == slot) return true;
  return false;
}

TEST(LinkPass, SlotsAddedUnderTheirConditions) {
  // One record of 2.5 miles, with 2 free-flow and 3 congested minutes, volume 120, count 80 and,
  // where used, capacity 1000.
  const float d = 250 * 0.01f, f = 200 * 0.01f, t = 300 * 0.01f, v = 120.0f, c = 80.0f, cap = 1000.0f;
  const float zero = 0.0f;
  // The report driver turns LINKS_CNT into a percentage of LINKS: one link
  // with a count of one link reads 100.
  const float k_all_with_count = 1.0f * 100.0f / 1.0f;
  struct Case {
    const char* what;
    std::string profile;
    std::uint32_t dist, ff, alt;
    std::int16_t time;
    std::uint32_t cnt, capacity;
    std::vector<std::pair<Slot, float>> expected;  // every other pass slot stays 0
  };
  // These are the slots every evaluated record fills: with these figures VMT is 2.5 * 120 = 300,
  // VHT is 120 * 3 / 60 = 6, and lane miles are 2 lanes * 2.5 = 5.
  const std::vector<std::pair<Slot, float>> every = {
      {Slot::vmt_all, d * v},         {Slot::time_sum, t},           {Slot::sys_miles, d * 1.0f},
      {Slot::dir_miles, d},           {Slot::links, 1.0f},           {Slot::vol_all, v},
      {Slot::vht_all, v * t / 60.0f}, {Slot::lane_miles, 2.0f * d},  {Slot::ff_time_sum, f},
      {Slot::ff_miles, d},            {Slot::vmt_v54, d * v},        {Slot::vht_ff_v54, f * v / 60.0f},
      {Slot::vht_cong_v54, t * v / 60.0f}};
  // Overrides the entries of base whose slot appears in more and appends the rest, so a case names
  // only what differs from every.
  auto with = [&](std::vector<std::pair<Slot, float>> base, std::vector<std::pair<Slot, float>> more) {
    for (auto& m : more) {
      bool replaced = false;
      for (auto& b : base)
        if (b.first == m.first) b.second = m.second, replaced = true;
      if (!replaced) base.push_back(m);
    }
    return base;
  };
  // In validation only a count is a reference, and COUNTS changes nothing. A zero congested or
  // free-flow time drops just the slots built on it, and zero distance leaves only LINKS, the
  // volume and count sums and LINKS_CNT. GENCOST reads the alternative time as free-flow and the
  // free-flow time as congested, ignoring 1234. In analysis the capacity, not the count, is the
  // reference.
  const Case k_cases[] = {
      {"validation, count", " VALIDA\nY\n", 250, 200, 0, 300, 80, 0,
       with(every, {{Slot::links_cnt, k_all_with_count}, {Slot::vol_cnt, v}, {Slot::cnt, c}, {Slot::vmt_vol_cnt, d * v},
                    {Slot::vmt_cnt, d * c}, {Slot::vht_vol_cnt, v * t / 60.0f}, {Slot::vht_cnt, c * t / 60.0f}})},
      {"validation, no count (capacity is not a reference)", " VALIDA\nY\n", 250, 200, 0, 300, 0, 1000, every},
      {"COUNTS off changes nothing here", " VALIDA\nY\n COUNTS\nN\n", 250, 200, 0, 300, 80, 0,
       with(every, {{Slot::links_cnt, k_all_with_count}, {Slot::vol_cnt, v}, {Slot::cnt, c}, {Slot::vmt_vol_cnt, d * v},
                    {Slot::vmt_cnt, d * c}, {Slot::vht_vol_cnt, v * t / 60.0f}, {Slot::vht_cnt, c * t / 60.0f}})},
      {"COUNTS on changes nothing here", " VALIDA\nY\n COUNTS\nY\n", 250, 200, 0, 300, 80, 0,
       with(every, {{Slot::links_cnt, k_all_with_count}, {Slot::vol_cnt, v}, {Slot::cnt, c}, {Slot::vmt_vol_cnt, d * v},
                    {Slot::vmt_cnt, d * c}, {Slot::vht_vol_cnt, v * t / 60.0f}, {Slot::vht_cnt, c * t / 60.0f}})},
      {"time 0: nothing in 3, 5, 6, 23, 40", " VALIDA\nY\n", 250, 200, 0, 0, 80, 0,
       with(every, {{Slot::links_cnt, k_all_with_count}, {Slot::vol_cnt, v}, {Slot::cnt, c}, {Slot::vmt_vol_cnt, d * v},
                    {Slot::vmt_cnt, d * c}, {Slot::time_sum, zero}, {Slot::vht_all, zero},
                    {Slot::vht_cong_v54, zero}})},
      {"free-flow time 0: nothing in 34, 35, 38, 39", " VALIDA\nY\n", 250, 0, 0, 300, 0, 0,
       with(every, {{Slot::ff_time_sum, zero}, {Slot::ff_miles, zero}, {Slot::vmt_v54, zero}, {Slot::vht_ff_v54, zero}})},
      {"distance 0: neither [T] nor [F]", " VALIDA\nY\n", 0, 200, 0, 300, 80, 0,
       {{Slot::links, 1.0f}, {Slot::vol_all, v}, {Slot::links_cnt, k_all_with_count}, {Slot::vol_cnt, v}, {Slot::cnt, c}}},
      {"GENCOST: alternative time is free-flow, free-flow time is congested", " VALIDA\nY\n GENCOST\nY\n", 250, 300,
       200, 1234, 0, 0, every},
      {"analysis, capacity: compared with the capacity, no LINKS_CNT", " ANALYS\nY\n", 250, 200, 0, 300, 80, 1000,
       with(every, {{Slot::vol_cnt, v}, {Slot::cnt, cap}, {Slot::vmt_vol_cnt, d * v}, {Slot::vmt_cnt, d * cap},
                    {Slot::vht_vol_cnt, v * t / 60.0f}, {Slot::vht_cnt, cap * t / 60.0f}})},
      {"analysis, count but no capacity: not compared", " ANALYS\nY\n", 250, 200, 0, 300, 80, 0, every},
  };
  // Each case gets its own scratch folder and run.
  for (const Case& k : k_cases) {
    ScratchDir dir;
    Scenario setup;
    setup.profile = k.profile;
    // FT 2, AT 1, two lanes one way: the record falls in cell 2, 1, lane class 2, the cell read
    // below.
    LinkSpec l = link(1, 2, 2, 1, 2, k.dist, k.ff, k.time, 120);
    l.alt_time = k.alt;
    l.count = k.cnt;
    l.capacity = k.capacity;
    setup.links = {l};
    auto p = run_in(dir, setup);
    const bool analysis = k.profile.find("ANALYS") != std::string::npos;
    for (Slot slot : k_pass_slots) {
      if (analysis && is_analysis_slot(slot)) continue;  // covered below
      float want = 0.0f;
      for (auto& e : k.expected)
        if (e.first == slot) want = e.second;
      EXPECT_EQ(want, p->at(2, 1, 2, slot)) << k.what << ", slot " << slot_number(slot);
    }
  }
}

// A record of FT 4, AT 3 and five one-way lanes must land in cell 4, 3, 5 and nowhere else; the
// loops stop short of the last index of each axis, leaving out the totals.
TEST(LinkPass, RecordCountsOnlyInItsOwnCell) {
  ScratchDir dir;
  Scenario setup;
  setup.links = {link(1, 2, 4, 3, 5, 100, 100, 100, 10)};
  auto p = run_in(dir, setup);
  for (int i = 1; i < p->run.eval.stats.ft_cells(); ++i)
    for (int j = 1; j < p->run.eval.stats.at_cells(); ++j)
      for (int k = 1; k < k_lane_classes; ++k)
        EXPECT_EQ(i == 4 && j == 3 && k == 5 ? 1.0f : 0.0f, p->at(i, j, k, Slot::links)) << i << " " << j << " " << k;
}

// The cases fit one rule: a one-way record takes the class of its lanes and a two-way one the
// class of twice its lanes, while 0 lanes or a result above 8 go to class 9.
TEST(LinkPass, TwoWayWeightsAndLaneClasses) {
  struct Case {
    std::uint32_t lanes;
    bool two_way;
    int lane_class;
  };
  const Case k_cases[] = {
      {3, true, 6}, {4, false, 4}, {4, true, 8}, {5, true, 9}, {0, false, 9}, {0, true, 9}, {9, false, 9},
      {10, false, 9}, {15, false, 9}, {1, false, 1},
  };
  for (const Case& c : k_cases) {
    ScratchDir dir;
    Scenario setup;
    LinkSpec ab = link(1, 2, 2, 1, c.lanes, 250, 100, 100, 10);
    ab.two_way = c.two_way;
    // The opposite half of the link has the same figures with the nodes swapped.
    LinkSpec ba = ab;
    ba.a_node = 2;
    ba.b_node = 1;
    setup.links = c.two_way ? std::vector<LinkSpec>{ab, ba} : std::vector<LinkSpec>{ab};
    auto p = run_in(dir, setup);
    const float d = 250 * 0.01f;
    const int k = c.lane_class;
    const float lanes = static_cast<float>(c.lanes);
    EXPECT_EQ(1.0f, p->at(2, 1, k, Slot::links)) << c.lanes << " " << c.two_way;
    // Both halves land in one cell and together count as one link; each adds half its distance to
    // system and level-of-service miles and all of it to directional miles.
    if (c.two_way) {
      EXPECT_EQ(d * 0.5f + d * 0.5f, p->at(2, 1, k, Slot::sys_miles)) << c.lanes;
      EXPECT_EQ(d + d, p->at(2, 1, k, Slot::dir_miles)) << c.lanes;
      EXPECT_EQ(lanes * d + lanes * d, p->at(2, 1, k, Slot::lane_miles)) << "lane miles use the lanes as read";
      EXPECT_EQ(d * 0.5f + d * 0.5f, p->run.eval.los_miles.at(2, 1)) << c.lanes;
    } else {
      EXPECT_EQ(d, p->at(2, 1, k, Slot::sys_miles)) << c.lanes;
      EXPECT_EQ(d, p->at(2, 1, k, Slot::dir_miles)) << c.lanes;
      EXPECT_EQ(lanes * d, p->at(2, 1, k, Slot::lane_miles)) << c.lanes;
    }
  }
}

// Each row sits at a class edge: 800/1000 = 0.80 is class 1 and 801 is class 2, 1067 is class 3,
// 1200 is class 4, and 1332 is class 5 while 1333 is class 6; no capacity gives class 1.
TEST(LinkPass, LevelOfServiceClassesAndTheirSums) {
  ScratchDir dir;
  Scenario setup;
  struct Row {
    std::uint32_t ft;
    std::int32_t vol;
    std::uint32_t cap;
    int los;
  };
  const Row k_rows[] = {{1, 800, 1000, 1}, {2, 801, 1000, 2}, {3, 1333, 1000, 6}, {4, 5000, 0, 1},
                        {5, 1200, 1000, 4}, {6, 1067, 1000, 3}, {7, 1332, 1000, 5}};
  // Distances step by 0.10 mile from 1.00, so each row's miles differ and a record counted under
  // the wrong FT shows up.
  std::uint32_t dist = 100;
  for (const Row& r : k_rows) {
    LinkSpec l = link(r.ft, 100 + r.ft, r.ft, 1, 1, dist, 100, 100, r.vol);
    l.capacity = r.cap;
    setup.links.push_back(l);
    dist += 10;
  }
  auto p = run_in(dir, setup);
  const LosTable& los = p->run.eval.los_miles;
  // Indexed by class 1..6; index 0 stays unused.
  float total[7] = {};
  float all = 0.0f;
  dist = 100;
  for (const Row& r : k_rows) {
    const float miles = static_cast<float>(dist) * 0.01f;
    const int i = static_cast<int>(r.ft);
    for (int m = 1; m <= 6; ++m)
      EXPECT_EQ(m == r.los ? miles : 0.0f, los.at(i, m)) << "vol " << r.vol << " cap " << r.cap << " class " << m;
    EXPECT_EQ(miles, los.at(i, 7)) << "class 7 sums the row";
    total[r.los] += miles;
    dist += 10;
  }
  for (int m = 1; m <= 6; ++m) {
    // Row 10 sums each class over the FT rows, and its column 7 sums the whole table.
    EXPECT_EQ(total[m], los.at(10, m)) << "total row, class " << m;
    all += total[m];
  }
  EXPECT_EQ(all, los.at(10, 7));
}

TEST(LinkPass, UnassignedListAndDroppedRecords) {
  ScratchDir dir;
  Scenario setup;
  setup.header.weighting_flag = 1;  // factor value/30000: 3000 gives 0.1
  setup.header.group_values[0] = 3000;
  LinkSpec listed = link(1, 2, 2, 1, 1, 100, 100, 100, 19);    // 1.9
  LinkSpec enough = link(3, 4, 2, 1, 1, 100, 100, 100, 20);    // 2.0
  LinkSpec back = link(6, 5, 2, 1, 1, 100, 100, 100, 0);       // two-way, A above B
  back.two_way = true;
  LinkSpec forth = back;
  forth.a_node = 5;
  forth.b_node = 6;
  LinkSpec dropped = link(7, 8, 3, 1, 1, 100, 100, 0, 0);       // check 0, time 0
  dropped.check = 0;
  LinkSpec kept = link(9, 10, 4, 1, 1, 100, 100, 0, 50);       // time 0, check not 0
  setup.links = {listed, enough, back, forth, dropped, kept};
  auto p = run_in(dir, setup);
  // The cases put the edge at 2: 19 * 0.1 = 1.9 is listed and 20 * 0.1 = 2.0 is not, while the
  // two-way pair appears once, as 5-6.
  const std::vector<NodePair>& list = p->run.eval.no_volume_list;
  ASSERT_EQ(3u, list.size());
  EXPECT_EQ(1, list[0].a_node);
  EXPECT_EQ(2, list[0].b_node);
  EXPECT_EQ(5, list[1].a_node);
  EXPECT_EQ(6, list[1].b_node);
  EXPECT_EQ(7, list[2].a_node) << "a dropped record stays in the list";
  EXPECT_EQ(8, list[2].b_node);
  const float factor = 3000.0f / 30000.0f;
  // Only the two one-way FT 2 records carry volume; the two-way halves add 0.
  EXPECT_EQ(19.0f * factor + 20.0f * factor, p->at(2, 1, 1, Slot::vol_all));
  EXPECT_EQ(2.0f, p->at(2, 1, 1, Slot::links)) << "the two one-way records";
  EXPECT_EQ(1.0f, p->at(2, 1, 2, Slot::links)) << "the two halves of the two-way link";
  // The record with check 0 and time 0 adds nothing to any pass slot or to the level-of-service
  // table.
  for (Slot slot : k_pass_slots)
    for (int k = 1; k < k_lane_classes; ++k) EXPECT_EQ(0.0f, p->at(3, 1, k, slot)) << slot_number(slot);
  EXPECT_EQ(0.0f, p->run.eval.los_miles.at(3, 1));
  EXPECT_EQ(1.0f, p->at(4, 1, 1, Slot::links)) << "time 0 with a check value is evaluated";
}

// With a profile, FT 50 to 59 are passed over without a skip entry, while 60 goes to NXSKIP.LNK.
// With an empty profile the type4 field decides: 5 is passed over and 4 is evaluated. FT 0 and 10
// and AT 0 and 6 are skipped.
TEST(LinkPass, FacilityTypeCodingAndTypeSelection) {
  struct Case {
    const char* what;
    std::string profile;
    std::uint32_t type8, type4, at;
    bool evaluated, skipped;
  };
  const Case k_cases[] = {
      {"FT 55 with a profile", " VALIDA\nY\n", 55, 1, 1, false, false},
      {"FT 50 with a profile", " VALIDA\nY\n", 50, 1, 1, false, false},
      {"FT 59 with a profile", " VALIDA\nY\n", 59, 1, 1, false, false},
      {"FT 60 with a profile is outside the grid", " VALIDA\nY\n", 60, 1, 1, false, true},
      {"FT 5 with a profile", " VALIDA\nY\n", 5, 1, 1, true, false},
      {"FT 5 with an empty profile", "", 1, 5, 1, false, false},
      {"FT 4 with an empty profile", "", 1, 4, 1, true, false},
      {"FT 10 is the total row", " VALIDA\nY\n", 10, 1, 1, false, true},
      {"AT 6 is the total column", " VALIDA\nY\n", 2, 1, 6, false, true},
      {"AT 0", " VALIDA\nY\n", 2, 1, 0, false, true},
      {"FT 0", " VALIDA\nY\n", 0, 1, 1, false, true},
  };
  for (const Case& c : k_cases) {
    ScratchDir dir;
    Scenario setup;
    setup.profile = c.profile;
    LinkSpec l = link(1, 2, c.type8, c.at, 0, 100, 100, 100, 0);
    l.type4 = c.type4;
    setup.links = {l};
    auto p = run_in(dir, setup);
    float links = 0.0f;
    // Sums LINKS over every inner cell, so an evaluated record shows as 1 wherever it landed.
    for (int i = 1; i < 10; ++i)
      for (int j = 1; j < 6; ++j)
        for (int k = 1; k < 10; ++k) links += p->at(i, j, k, Slot::links);
    EXPECT_EQ(c.evaluated ? 1.0f : 0.0f, links) << c.what;
    EXPECT_EQ(c.skipped ? 1 : 0, p->run.eval.skip_file.count()) << c.what;
    EXPECT_EQ(c.skipped, dir.exists("NXSKIP.LNK")) << c.what;
    EXPECT_EQ(c.evaluated ? 1u : 0u, p->run.eval.no_volume_list.size()) << c.what << ": the list is formed after selection";
  }
}

// GLS 3 keeps only the FT 2 record of group 3, while GLS 0 keeps all three, as having no GLS entry
// does.
TEST(LinkPass, GroupSelection) {
  struct Case {
    std::string profile;
    float links;  // the links of FT 2 carry group values 3, 4 and 0
  };
  const Case k_cases[] = {{" VALIDA\nY\n", 3.0f}, {" VALIDA\nY\n GLS\n3\n", 1.0f}, {" VALIDA\nY\n GLS\n0\n", 3.0f}};
  for (const Case& c : k_cases) {
    ScratchDir dir;
    Scenario setup;
    setup.profile = c.profile;
    // An FT 55 entry first: it is dropped, but its auxiliary record is read.
    setup.links = {link(11, 12, 55, 1, 1, 100, 100, 100, 0), link(1, 2, 2, 1, 1, 100, 100, 100, 0),
                   link(3, 4, 2, 1, 1, 100, 100, 100, 0), link(5, 6, 2, 1, 1, 100, 100, 100, 0)};
    // Groups 3, 3, 4 and 0 ride in the auxiliary words with code 0; if the FT 55 entry's record
    // were not consumed, each later link would meet the previous link's nodes.
    setup.aux = aux_file(setup.links, {{0, 3}, {0, 3}, {0, 4}, {0, 0}});
    auto p = run_in(dir, setup);
    EXPECT_EQ(c.links, p->at(2, 1, 1, Slot::links)) << c.profile;
    EXPECT_EQ(0, p->run.eval.skip_file.count()) << c.profile;
    // Volumes are 0, so each selected record, and only those, lands in the no-volume list.
    EXPECT_EQ(static_cast<std::size_t>(c.links), p->run.eval.no_volume_list.size()) << c.profile;
  }
}

TEST(LinkPass, VolumeSummation) {
  struct Case {
    const char* what;
    std::int16_t groups, values, weighting;
    std::array<std::int16_t, 10> group_values;
    std::vector<std::string> texts;  // group value texts, G above 10
    std::int16_t noraxl;             // 0: the default (V)
    std::vector<std::int32_t> volumes;
    float vol;
  };
  const std::array<std::int16_t, 10> no_diff_integer = {100, 50};  // integer path, not cumulative
  const std::array<std::int16_t, 10> no_diff_factor = {100, 100};  // 1/G factors
  const float third = 1.0f / 3.0f;
  // Eleven group value texts of eight columns with only the first and last nonzero, so the sevens
  // in groups 2 to 10 get factor 0 and the sum is 100 * 0.1 + 200 * 0.5 = 110.
  std::vector<std::string> eleven(11, "       0");
  eleven[0] = "    3000";
  eleven[10] = "   15000";
  // In float, adding 1 to 2^24 rounds back to 2^24, so 16777216 + 1 + 1 gives 16777218 only as an
  // exact sum. On the factor path, 16777218 * 1 + 0.5 + 0.5, each added in float, stays 16777218,
  // where adding 1.0 at once would round to 16777220.
  const Case k_cases[] = {
      {"integer path: raw sum, no factor", 2, 1, 0, no_diff_integer, {}, 0, {100, 300}, 400.0f},
      {"integer path: exact sum converted once", 2, 2, 0, no_diff_integer, {}, 0, {16777216, 1, 1, 0}, 16777218.0f},
      {"factor path, even flag: 1/G", 3, 1, 0, no_diff_factor, {}, 0, {100, 200, 300},
       100.0f * third + 200.0f * third + 300.0f * third},
      {"factor path, odd flag: value/30000", 2, 1, 1, {3000, 15000}, {}, 0, {100, 200},
       100.0f * (3000.0f / 30000.0f) + 200.0f * (15000.0f / 30000.0f)},
      {"factor path: products added to the link volume one by one", 3, 2, 1, {30000, 15000, 15000}, {}, 0,
       {16777218, 0, 0, 1, 0, 1}, 16777218.0f},
      {"factor path, G above 10: group value texts", 11, 1, 1, {30000, 30000, 30000, 30000, 30000, 30000, 30000, 30000, 30000, 30000},
       eleven, 0, {100, 7, 7, 7, 7, 7, 7, 7, 7, 7, 200},
       100.0f * (3000.0f / 30000.0f) + 200.0f * (15000.0f / 30000.0f)},
      {"NORAXL 2 of 3 columns", 1, 3, 0, {}, {}, 2, {10, 20, 40}, 30.0f},
      {"NORAXL above V", 1, 3, 0, {}, {}, 9, {10, 20, 40}, 70.0f},
      {"NORAXL negative", 1, 3, 0, {}, {}, -1, {10, 20, 40}, 0.0f},
      {"NORAXL 2 on the factor path", 2, 3, 0, no_diff_factor, {}, 2, {10, 20, 40, 30, 60, 80},
       10.0f * 0.5f + 30.0f * 0.5f + 20.0f * 0.5f + 60.0f * 0.5f},
  };
  for (const Case& c : k_cases) {
    ScratchDir dir;
    Scenario setup;
    // NORAXL sets how many value columns are summed: 2 of 3 gives 10 + 20 = 30, 9 takes all three
    // for 70, and a negative value gives 0; 0 here leaves the entry out.
    if (c.noraxl != 0) setup.profile += " NORAXL\n" + std::to_string(c.noraxl) + "\n";
    setup.header.groups = c.groups;
    setup.header.values = c.values;
    setup.header.weighting_flag = c.weighting;
    setup.header.group_values = c.group_values;
    for (std::size_t g = 0; g < c.texts.size(); ++g) setup.header.group_value_texts[g] = c.texts[g];
    LinkSpec l = link(1, 2, 2, 1, 1, 100, 100, 100, 0);
    // One congested time per group, each 1.00 minute.
    l.congested_times.assign(static_cast<std::size_t>(c.groups), 100);
    l.volumes = c.volumes;
    setup.links = {l};
    auto p = run_in(dir, setup);
    EXPECT_EQ(c.vol, p->at(2, 1, 1, Slot::vol_all)) << c.what;
  }
}

// An even weighting flag gives 1/G to each of the G groups and 0 beyond them; an odd flag gives
// value/30000, so 30000 gives 1 and negative values stay negative.
TEST(LinkPass, GroupFactors) {
  NetworkHeader header;
  header.groups = 4;
  header.weighting_flag = 2;
  std::array<float, k_group_factors> even = group_factors(header);
  for (int g = 0; g < 4; ++g) EXPECT_EQ(0.25f, even[static_cast<std::size_t>(g)]);
  for (int g = 4; g < k_group_factors; ++g) EXPECT_EQ(0.0f, even[static_cast<std::size_t>(g)]);
  header.weighting_flag = 3;
  header.group_values = {6000, 30000, 0, -300};
  std::array<float, k_group_factors> odd = group_factors(header);
  EXPECT_EQ(6000.0f / 30000.0f, odd[0]);
  EXPECT_EQ(1.0f, odd[1]);
  EXPECT_EQ(0.0f, odd[2]);
  EXPECT_EQ(-300.0f / 30000.0f, odd[3]);
  // Twelve groups switch to the texts, all blank but the last.
  header.groups = 12;
  header.group_value_texts.fill("        ");
  header.group_value_texts[11] = "  1 5   ";  // blanks are zeros: 105000
  std::array<float, k_group_factors> texts = group_factors(header);
  EXPECT_EQ(0.0f, texts[0]) << "above ten groups the 16-bit values are not used";
  EXPECT_EQ(105000.0f / 30000.0f, texts[11]);
}

// Speed classes step every 5 mph from 20 up to class 10 at 60; the fuel class follows them but
// adds class 11 from 65, and anything below 20, negatives included, is class 1.
TEST(LinkPass, SpeedAndFuelClasses) {
  struct Case {
    float speed;
    int speed_cls, fuel_cls;
  };
  const Case k_cases[] = {{0.0f, 1, 1},    {19.99f, 1, 1},  {20.0f, 2, 2},  {24.99f, 2, 2},  {25.0f, 3, 3},
                          {30.0f, 4, 4},   {35.0f, 5, 5},   {40.0f, 6, 6},  {45.0f, 7, 7},   {50.0f, 8, 8},
                          {55.0f, 9, 9},   {59.99f, 9, 9},  {60.0f, 10, 10}, {64.99f, 10, 10}, {65.0f, 10, 11},
                          {300.0f, 10, 11}, {-5.0f, 1, 1}};
  for (const Case& c : k_cases) {
    EXPECT_EQ(c.speed_cls, speed_class(c.speed)) << c.speed;
    EXPECT_EQ(c.fuel_cls, fuel_class(c.speed)) << c.speed;
  }
}

// One analysis record, every analysis measure from the coded rates. The
// emission slots read in kilograms once the analysis pages have run.
TEST(LinkPass, AnalysisMeasuresFromTheRates) {
  ScratchDir dir;
  Scenario setup;
  setup.profile = " ANALYS\nY\n";
  // FT 3, AT 2, 2 lanes two-way (lane class 4); 2.00 miles in 1.33 minutes.
  LinkSpec ab = link(1, 2, 3, 2, 2, 200, 150, 133, 500);
  ab.two_way = true;
  ab.capacity = 700;
  LinkSpec ba = ab;
  ba.a_node = 2;
  ba.b_node = 1;
  setup.links = {ab, ba};
  // Construction code 2 and group 0 for both halves.
  setup.aux = aux_file(setup.links, {{2, 0}, {2, 0}});
  auto p = run_in(dir, setup);
  // w is the weight of each half of the two-way link in the mileage-based measures.
  const float d = 200 * 0.01f, t = 133 * 0.01f, f = 150 * 0.01f, v = 500.0f, w = 0.5f;
  // 2 / (1.33 / 60) = 90.2 mph gives speed class 10 and fuel class 11.
  const float speed = d / (t / 60.0f);  // 90.2 mph
  ASSERT_EQ(10, speed_class(speed));
  const int sc = 10, fc = 11, ft = 3, k = 4;
  // twice adds the two halves: volume-based measures take each half whole, while new lane miles,
  // construction and maintenance take w of it.
  auto twice = [](float x) { return x + x; };
  EXPECT_EQ(twice(d * v / 1000000.0f * rate(1, ft)), p->at(3, 2, k, Slot::accidents));
  EXPECT_EQ(twice(d * v / 1000000.0f * rate(2, ft)), p->at(3, 2, k, Slot::injuries));
  EXPECT_EQ(twice(d * v / 1000000.0f * rate(3, ft)), p->at(3, 2, k, Slot::fatalities));
  EXPECT_FLOAT_EQ(twice(d * v * co_rate(sc, ft)) / 1000.0f, p->at(3, 2, k, Slot::co));
  EXPECT_FLOAT_EQ(twice(d * v * hc_rate(sc, ft)) / 1000.0f, p->at(3, 2, k, Slot::hc));
  EXPECT_FLOAT_EQ(twice(d * v * nox_rate(sc, ft)) / 1000.0f, p->at(3, 2, k, Slot::nox));
  EXPECT_EQ(twice(d * v * fuel_rate(fc, ft)), p->at(3, 2, k, Slot::fuel_gals));
  // Code 2 brings two new lanes, multiplied by 2.0, the distance and the weight.
  EXPECT_EQ(twice(2.0f * 2.0f * d * w), p->at(3, 2, k, Slot::new_lane_miles));
  EXPECT_EQ(twice(w * d * construction_rate(2, ft)), p->at(3, 2, k, Slot::const_cost));
  EXPECT_EQ(twice((t - f) * v / 60.0f), p->at(3, 2, k, Slot::delay));
  // Users and maintenance costs are run totals held outside the statistics block.
  EXPECT_EQ(twice(d * v * users_rate(fc, ft)), p->run.eval.users_cost);
  EXPECT_EQ(twice(w * d * maintenance_rate(k, ft)), p->run.eval.maint_cost);
  // An analysis run leaves LINKS_CNT at 0 here.
  EXPECT_EQ(0.0f, p->at(3, 2, k, Slot::links_cnt));
}

TEST(LinkPass, SpeedClassOfEachRecordAndTheKeptSpeed) {
  ScratchDir dir;
  Scenario setup;
  setup.profile = " ANALYS\nY\n";
  // FT 1: time 0 before any speed (speed 0, class 1); FT 2: 1.00 mile in
  // 1.33 minutes (class 7); FT 3: time 0 keeps class 7; FT 4: distance 0 adds
  // no emission; FT 5: 2.00 miles in 1.85 minutes (class 10, fuel 10); FT 6:
  // time 0 keeps that speed.
  setup.links = {link(1, 2, 1, 1, 1, 100, 100, 0, 10),   link(3, 4, 2, 1, 1, 100, 100, 133, 10),
                 link(5, 6, 3, 1, 1, 300, 100, 0, 10),   link(7, 8, 4, 1, 1, 0, 100, 500, 10),
                 link(9, 10, 5, 1, 1, 200, 100, 185, 10), link(11, 12, 6, 1, 1, 100, 100, 0, 10)};
  auto p = run_in(dir, setup);
  struct Expect {
    int ft;
    float dist;
    int speed_cls, fuel_cls;
  };
  // 1 / (1.33 / 60) = 45.1 mph gives class 7; 2 / (1.85 / 60) = 64.9 mph gives class 10 and, being
  // below 65, fuel class 10.
  const float s2 = (100 * 0.01f) / ((133 * 0.01f) / 60.0f);
  const float s5 = (200 * 0.01f) / ((185 * 0.01f) / 60.0f);
  ASSERT_EQ(7, speed_class(s2));
  ASSERT_EQ(10, speed_class(s5));
  ASSERT_EQ(10, fuel_class(s5));
  const Expect k_expect[] = {{1, 100 * 0.01f, 1, 1}, {2, 100 * 0.01f, 7, 7}, {3, 300 * 0.01f, 7, 7},
                             {5, 200 * 0.01f, 10, 10}, {6, 100 * 0.01f, 10, 10}};
  for (const Expect& e : k_expect) {
    // Each record carries volume 10, so CO is miles * 10 * rate in kilograms.
    EXPECT_FLOAT_EQ(e.dist * 10.0f * co_rate(e.speed_cls, e.ft) / 1000.0f, p->at(e.ft, 1, 1, Slot::co)) << "FT " << e.ft;
    EXPECT_EQ(e.dist * 10.0f * fuel_rate(e.fuel_cls, e.ft), p->at(e.ft, 1, 1, Slot::fuel_gals)) << "FT " << e.ft;
  }
  EXPECT_EQ(0.0f, p->at(4, 1, 1, Slot::co));
}

// Codes 1 to 3 give that many new lanes; 4, 5 and 7 give one, 6 and 8 give two, 9 gives three, and
// 0 and 10 give none; the cost row is the code itself, with 0 using row 10.
TEST(LinkPass, ConstructionCodes) {
  struct Case {
    std::uint32_t code;
    float new_lanes;
    int cost_row;
  };
  const Case k_cases[] = {{0, 0.0f, 10}, {1, 1.0f, 1}, {2, 2.0f, 2}, {3, 3.0f, 3}, {4, 1.0f, 4}, {5, 1.0f, 5},
                          {6, 2.0f, 6},  {7, 1.0f, 7}, {8, 2.0f, 8}, {9, 3.0f, 9}, {10, 0.0f, 10}};
  for (const Case& c : k_cases) {
    ScratchDir dir;
    Scenario setup;
    setup.profile = " ANALYS\nY\n";
    // A code-3 record first: a code without a factor must not keep its 3.0.
    setup.links = {link(1, 2, 1, 1, 1, 100, 100, 100, 10), link(3, 4, 2, 1, 1, 250, 100, 100, 10)};
    setup.aux = aux_file(setup.links, {{3, 0}, {c.code, 0}});
    auto p = run_in(dir, setup);
    const float d = 250 * 0.01f;
    // A one-way record weighs 1.0, so the figure is new lanes * 2.0 * 2.5 miles.
    EXPECT_EQ(c.new_lanes * 2.0f * d * 1.0f, p->at(2, 1, 1, Slot::new_lane_miles)) << "code " << c.code;
    EXPECT_EQ(1.0f * d * construction_rate(c.cost_row, 2), p->at(2, 1, 1, Slot::const_cost)) << "code " << c.code;
    // Codes 0 to 10 never raise the inconsistency notice.
    EXPECT_EQ(std::string::npos, p->out.str().find("INCONSISTENCY")) << "code " << c.code;
  }
}

// Codes 12 and 255 raise the notice once and zero construction cost in every cell, totals
// included, as the loops up to the last index check; code 4 still adds its lane.
TEST(LinkPass, ConstructionCodeAboveTenZeroesTheCostTable) {
  ScratchDir dir;
  Scenario setup;
  setup.profile = " ANALYS\nY\n";
  setup.links = {link(1, 2, 1, 1, 1, 100, 100, 100, 10), link(3, 4, 2, 1, 1, 250, 100, 100, 10),
                 link(5, 6, 3, 1, 1, 250, 100, 100, 10)};
  setup.aux = aux_file(setup.links, {{4, 0}, {12, 0}, {255, 0}});
  auto p = run_in(dir, setup);
  const std::string message = " ***INFO*** CONSTRUCTION CODE INCONSISTENCY -- COST TABLE ZEROED\n";
  const std::string out = p->out.str();
  ASSERT_NE(std::string::npos, out.find(message)) << out;
  EXPECT_EQ(out.find(message), out.rfind(message)) << "shown once";
  const StatsBlock& stats = p->run.eval.stats;
  for (int i = 1; i <= stats.ft_cells(); ++i)
    for (int j = 1; j <= stats.at_cells(); ++j)
      for (int k = 1; k <= k_lane_classes; ++k) EXPECT_EQ(0.0f, stats.at(i, j, k, Slot::const_cost));
  EXPECT_EQ(1.0f * 2.0f * (100 * 0.01f) * 1.0f, p->at(1, 1, 1, Slot::new_lane_miles)) << "code 4: one new lane";
  EXPECT_EQ(0.0f, p->at(2, 1, 1, Slot::new_lane_miles)) << "code 12 adds no lanes";
  EXPECT_NE(0.0f, p->at(2, 1, 1, Slot::accidents)) << "the other measures stay";
}

// The second auxiliary record reads 3-5 where the network has 3-4, so the run stops with status 1
// and the report ends on the two error lines.
TEST(EngineRun, AuxiliaryMismatchStopsTheRun) {
  ScratchDir dir;
  Scenario setup;
  setup.links = {link(1, 2, 2, 1, 1, 100, 100, 100, 10), link(3, 4, 2, 1, 1, 100, 100, 100, 10)};
  LinkSpec other = setup.links[1];
  other.b_node = 5;
  setup.aux = aux_file({setup.links[0], other}, {{0, 0}, {0, 0}});
  dir.write("PROFILE.MAS", setup.profile);
  dir.write("NXRATES.SYN", setup.rates);
  dir.write_bytes("VAVUZI.XXX", NetworkFileBuilder(setup.header).links(setup.links).bytes());
  dir.write_bytes("ZARNAUX.XXX", setup.aux);
  // Runs the program on the folder and captures its exit status and both output streams.
  testing::RunResult result = dir.norax();
  EXPECT_EQ(1, result.exit_status) << result.err;
  EXPECT_EQ(" DATA ARRAY MEMORY REQUIREMENT --  103200 BYTES\nNORAX -- Abnormal STOP\n", result.out);
  std::vector<std::string> lines = testing::crlf_lines(dir.read("NORAX.OUT"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(" *** ERROR *** MERA HIGHWAY NETWORK AUXILIARY FILE MISMATCH", lines[lines.size() - 2]);
  EXPECT_EQ("              LOOKING FOR LINK     3 -     4 AND FOUND LINK     3 -     5", lines.back())
      << "no report page follows";
}

// With one auxiliary record for two links, running out of records is a file error with status 2,
// named on the error stream, rather than the mismatch of status 1.
TEST(EngineRun, AuxiliaryFileThatEndsEarlyIsAFileError) {
  ScratchDir dir;
  Scenario setup;
  setup.links = {link(1, 2, 2, 1, 1, 100, 100, 100, 10), link(3, 4, 2, 1, 1, 100, 100, 100, 10)};
  dir.write("PROFILE.MAS", setup.profile);
  dir.write("NXRATES.SYN", setup.rates);
  dir.write_bytes("VAVUZI.XXX", NetworkFileBuilder(setup.header).links(setup.links).bytes());
  dir.write_bytes("ZARNAUX.XXX", aux_file({setup.links[0]}, {{0, 0}}));
  testing::RunResult result = dir.norax();
  EXPECT_EQ(2, result.exit_status);
  EXPECT_EQ(std::string::npos, result.out.find("Completion"));
  EXPECT_EQ(0u, result.err.find("norax: ZARNAUX.XXX: ")) << result.err;
}

// Without ZARNAUX.XXX the report carries this notice, a line opening with a form feed, exactly
// once; with the file it never appears.
TEST(EngineRun, NoticeWithoutAuxiliaryFile) {
  const std::string notice = "\f NO AUXILIARY FILE AVAILABLE -- ALL CONSTRUCTION CODES REPORTED AS \"0\" (10)";
  for (bool with_file : {false, true}) {
    ScratchDir dir;
    Scenario setup;
    setup.links = {link(1, 2, 2, 1, 1, 100, 100, 100, 10)};
    if (with_file) setup.aux = aux_file(setup.links, {{0, 0}});
    auto p = run_in(dir, setup);
    // The report is closed before NORAX.OUT is read back, so the file holds all of it.
    p->run.report.close();
    std::size_t count = 0;
    for (const std::string& line : testing::crlf_lines(dir.read("NORAX.OUT"))) count += line == notice ? 1u : 0u;
    EXPECT_EQ(with_file ? 0u : 1u, count);
  }
}

}  // namespace
}  // namespace norax
