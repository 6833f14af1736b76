#include "export/link_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "network_writer.h"
#include "base/run_exit.h"
#include "support/run_folder.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using testing::crlf_lines;
using testing::ScratchDir;

// `value` right-aligned in `width` columns.
std::string right(long long value, int width) {
  std::string text = std::to_string(value);
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::string sevens(const std::vector<long long>& values) {
  std::string out;
  for (long long value : values) out += right(value, 7);
  return out;
}

// Columns 13-39 of a record: FT 12, AT 3, the lanes, group value 0, distance
// 1.25, free-flow time 3.00, congested time 3.50.
std::string middle(int lanes) { return " 12  3" + right(lanes, 3) + "  0  125  300  350"; }

// A VAVUZI.ASC line: nodes, columns 13-39, then seven-column fields.
std::string export_line(int a_node, int b_node, const std::string& mid, const std::vector<long long>& wide) {
  return right(a_node, 6) + right(b_node, 6) + mid + sevens(wide);
}

// A VAVUZI2.ASC line: nodes, columns 13-39, volume, capacity, reverse volume
// and capacity, their sums, reverse lanes, two-way lanes, column volumes.
std::string two_way_line(int a_node, int b_node, const std::string& mid, const std::vector<long long>& six,
                         int reverse_lanes, int lanes, const std::vector<long long>& columns = {}) {
  return right(a_node, 6) + right(b_node, 6) + mid + sevens(six) + right(reverse_lanes, 3) + right(lanes, 3) +
         sevens(columns);
}

std::vector<long long> thousands(int first, int last) {
  std::vector<long long> out;
  for (int k = first; k <= last; ++k) out.push_back(1000LL * k);
  return out;
}

std::string joined_crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

using testing::file_error_of;

TEST(LinkExportTest, WritesRecordLines) {
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    float volume;
    bool counts;
    std::vector<float> columns;  // V = its size, at least 1
    std::vector<std::string> expected;
  };
  const std::string head = right(101, 6) + right(102, 6) + middle(2);
  const Case k_cases[] = {
      {"V 1, line ends after the capacity", 499.5f, false, {499.5f}, {head + "    500   1000"}},
      {"V 1 with counts", 2.5f, true, {2.5f}, {head + "      3   1000    900"}},
      {"ties away from zero, V 3 with counts", -2.5f, true, {2.5f, -2.5f, 1.49f},
       {head + "     -3   1000    900      3     -3      1"}},
      {"V 9 with counts fills one line", 1000.5f, true,
       {1000.5f, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 1234567},
       {head + sevens({1001, 1000, 900, 1001, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 1234567})}},
      {"V 10 without counts fills one line", 20000, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       {head + sevens({20000, 1000, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})}},
      {"V 10 with counts goes on to a second line", 20000, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 1234.5f},
       {head + sevens({20000, 1000, 900, 1, 2, 3, 4, 5, 6, 7, 8, 9}), sevens({1235})}},
      {"V 12 without counts", 5000, false,
       {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000},
       {head + sevens({5000, 1000}) + sevens(thousands(1, 10)), sevens({11000, 12000})}},
      {"V 25: two full lines and a third", 5000, false,
       {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000, 13000,
        14000, 15000, 16000, 17000, 18000, 19000, 20000, 21000, 22000, 23000, 24000, 25000},
       {head + sevens({5000, 1000}) + sevens(thousands(1, 10)), sevens(thousands(11, 22)),
        sevens(thousands(23, 25))}},
      {"too wide or no value: asterisks", 1.0e7f, false, {nan, 9999999.0f},
       {head + "*******   1000*******9999999"}},
  };
  for (const Case& c : k_cases) {
    ScratchDir dir;
    TextOutput file;
    file.create(dir.path() / "VAVUZI.ASC", "VAVUZI.ASC");
    LinkExportRecord record{.a_node = 101, .b_node = 102, .ft = 12, .at = 3, .lanes = 2, .group_value = 0,
                            .distance = 125, .ff_time = 300, .congested_time = 350, .volume = c.volume,
                            .capacity = 1000, .count = 900, .column_volumes = c.columns.data(),
                            .values = static_cast<int>(c.columns.size())};
    write_link_export(file, record, c.counts);
    file.close();
    EXPECT_EQ(c.expected, crlf_lines(dir.read("VAVUZI.ASC"))) << c.what;
  }
}

TEST(LinkExportTest, HeadFieldsInTheirColumns) {
  ScratchDir dir;
  TextOutput file;
  file.create(dir.path() / "VAVUZI.ASC", "VAVUZI.ASC");
  write_link_export(file,
                    {.a_node = 123456, .b_node = -12345, .ft = 99, .at = 1, .lanes = 10, .group_value = 7,
                     .distance = 99999, .ff_time = 4095, .congested_time = 1, .volume = 0.0f,
                     .capacity = 9999999, .count = 0, .column_volumes = nullptr, .values = 1},
                    true);
  file.close();
  //                                        1-6     7-12  13-15 16-18 19-21 22-24 25-29 30-34 35-39  40-46    47-53    54-60
  EXPECT_EQ(std::vector<std::string>{"123456-12345 99  1 10  799999 4095    1      09999999      0"},
            crlf_lines(dir.read("VAVUZI.ASC")));
}

TEST(LinkExportTest, MergesTwoWayRoads) {
  struct Case {
    const char* what;
    int values;
    bool counts;
    std::vector<std::string> input;
    std::vector<std::string> expected;
  };
  const std::string odd = "12  3 " "  2" "0  125   300 350  ";  // columns 13-39, not as the program writes them
  const Case k_cases[] = {
      {"pair 101-102 written once", 1, false,
       {export_line(101, 102, middle(2), {500, 1000}), export_line(102, 101, middle(2), {700, 1200})},
       {two_way_line(101, 102, middle(2), {500, 1000, 700, 1200, 1200, 2200}, 2, 4)}},
      {"one-way links, either node order", 1, false,
       {export_line(5, 9, middle(3), {450, 1800}), export_line(9, 4, middle(1), {20, 300})},
       {two_way_line(5, 9, middle(3), {450, 1800, 0, 0, 450, 1800}, 0, 3),
        two_way_line(9, 4, middle(1), {20, 300, 0, 0, 20, 300}, 0, 1)}},
      {"link from a node to itself is its own reverse", 1, false,
       {export_line(7, 7, middle(1), {300, 900})},
       {two_way_line(7, 7, middle(1), {300, 900, 300, 900, 600, 1800}, 1, 2)}},
      {"counts passed over, V 3 columns added", 3, true,
       {export_line(101, 102, middle(2), {500, 1000, 480, 100, 150, 250}),
        export_line(102, 101, middle(1), {700, 1200, 650, 200, 300, 200}),
        export_line(105, 109, middle(3), {450, 1800, 400, 100, 200, 150})},
       {two_way_line(101, 102, middle(2), {500, 1000, 700, 1200, 1200, 2200}, 1, 3, {300, 450, 450}),
        two_way_line(105, 109, middle(3), {450, 1800, 0, 0, 450, 1800}, 0, 3, {100, 200, 150})}},
      {"V 12 records on two lines, one output line", 12, false,
       {export_line(101, 102, middle(2), {5000, 9000, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000}),
        sevens({11000, 12000}),
        export_line(102, 101, middle(2), {6000, 9500, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), sevens({11, 12})},
       {two_way_line(101, 102, middle(2), {5000, 9000, 6000, 9500, 11000, 18500}, 2, 4,
                     {1001, 2002, 3003, 4004, 5005, 6006, 7007, 8008, 9009, 10010, 11011, 12012})}},
      {"V 10 with counts: continuation of one field", 10, true,
       {export_line(1, 2, middle(1), {10, 100, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9}), sevens({1000}),
        export_line(2, 1, middle(1), {20, 200, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1}), sevens({1})},
       {two_way_line(1, 2, middle(1), {10, 100, 20, 200, 30, 300}, 1, 2, {2, 3, 4, 5, 6, 7, 8, 9, 10, 1001})}},
      {"out of A-node order still pairs", 1, false,
       {export_line(102, 101, middle(2), {700, 1200}), export_line(5, 9, middle(3), {450, 1800}),
        export_line(101, 102, middle(2), {500, 1000})},
       {two_way_line(5, 9, middle(3), {450, 1800, 0, 0, 450, 1800}, 0, 3),
        two_way_line(101, 102, middle(2), {500, 1000, 700, 1200, 1200, 2200}, 2, 4)}},
      {"first reverse record in file order", 1, false,
       {export_line(1, 2, middle(1), {10, 100}), export_line(2, 1, middle(1), {20, 200}),
        export_line(2, 1, middle(1), {30, 300})},
       {two_way_line(1, 2, middle(1), {10, 100, 20, 200, 30, 300}, 1, 2)}},
      {"columns 13-39 copied as they stand", 1, false,
       {export_line(5, 9, odd, {450, 1800})},
       {two_way_line(5, 9, odd, {450, 1800, 0, 0, 450, 1800}, 0, 2)}},
      {"empty file", 3, true, {}, {}},
  };
  for (const Case& c : k_cases) {
    ScratchDir dir;
    dir.write("VAVUZI.ASC", joined_crlf(c.input));
    dir.write("VAVUZI2.ASC", "an older file\r\nwith two lines\r\n");
    write_two_way_export(dir.path(), c.values, c.counts);
    EXPECT_EQ(c.expected, crlf_lines(dir.read("VAVUZI2.ASC"))) << c.what;
    EXPECT_EQ(joined_crlf(c.input), dir.read("VAVUZI.ASC")) << c.what;
  }
}

TEST(LinkExportTest, WrittenRecordsMergeBack) {
  // Rounded volumes written by the link pass read back in the merge.
  ScratchDir dir;
  const float forward[] = {1000.5f, 2.5f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 17.0f, 18.0f, 19.0f};
  const float backward[] = {-2.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.4f};
  {
    TextOutput file;
    file.create(dir.path() / "VAVUZI.ASC", "VAVUZI.ASC");
    LinkExportRecord record{.a_node = 20, .b_node = 30, .ft = 1, .at = 2, .lanes = 3, .group_value = 4,
                            .distance = 50, .ff_time = 60, .congested_time = 70, .volume = 1234.5f,
                            .capacity = 1800, .count = 1500, .column_volumes = forward, .values = 11};
    write_link_export(file, record, true);
    record.a_node = 30;
    record.b_node = 20;
    record.volume = 765.4f;
    record.capacity = 1700;
    record.column_volumes = backward;
    write_link_export(file, record, true);
    file.close();
  }
  write_two_way_export(dir.path(), 11, true);
  EXPECT_EQ(std::vector<std::string>{two_way_line(20, 30, "  1  2  3  4   50   60   70",
                                                  {1235, 1800, 765, 1700, 2000, 3500}, 3, 6,
                                                  {998, 4, 12, 13, 14, 15, 16, 17, 18, 19, 20})},
            crlf_lines(dir.read("VAVUZI2.ASC")));
}

// The whole program on a small network: every entry is exported, the one of a
// type that is never evaluated too, with the times after GENCOST, all three
// value columns (NORAXL counts only two of them into the volume) and the count.
TEST(LinkExportTest, LinkPassExportsEveryEntry) {
  struct Case {
    const char* what;
    std::int16_t weighting_flag;
    std::int16_t group_value_1, group_value_2;
    std::vector<long long> wide_1, wide_2, wide_3;  // volume, capacity, count, three column volumes
  };
  // Volumes of link 1, group by group: 101 200 301 / 300 400 500. Weights of
  // 15000/30000 give columns 200.5 300 400.5 and a volume of 500.5 (columns 1
  // and 2), all rounded away from zero; whole-number sums give 401 600 801 and
  // 1001.
  const Case k_cases[] = {
      {"weighted groups", 1, 15000, 15000, {501, 1000, 900, 201, 300, 401}, {60, 1200, 0, 25, 35, 45},
       {2, 1800, 1500, 1, 1, 1}},
      {"whole-number sums", 0, 100, 50, {1001, 1000, 900, 401, 600, 801}, {120, 1200, 0, 50, 70, 90},
       {4, 1800, 1500, 2, 2, 2}},
  };
  for (const Case& c : k_cases) {
    tools::HeaderSpec header;
    header.groups = 2;
    header.values = 3;
    header.weighting_flag = c.weighting_flag;
    header.group_values[0] = c.group_value_1;
    header.group_values[1] = c.group_value_2;
    tools::LinkSpec forward{.a_node = 101, .b_node = 102, .ff_time = 300, .capacity = 1000, .alt_time = 250,
                            .count = 900, .two_way = true, .distance = 125, .type4 = 2, .type8 = 55,
                            .check = 1, .area_type = 3, .congested_times = {320, 400},
                            .volumes = {101, 200, 301, 300, 400, 500}};
    tools::LinkSpec backward{.a_node = 102, .b_node = 101, .ff_time = 310, .capacity = 1200, .alt_time = 260,
                             .two_way = true, .distance = 125, .type4 = 2, .type8 = 3, .check = 1,
                             .area_type = 3, .congested_times = {330, 410}, .volumes = {10, 20, 30, 40, 50, 60}};
    tools::LinkSpec one_way{.a_node = 5, .b_node = 9, .ff_time = 100, .capacity = 1800, .alt_time = 90,
                            .count = 1500, .distance = 50, .type4 = 3, .type8 = 2, .area_type = 1,
                            .congested_times = {0, 0}, .volumes = {1, 1, 1, 1, 1, 1}};
    ScratchDir dir;
    dir.write_bytes("VAVUZI.XXX", tools::NetworkFileBuilder(header).links({forward, backward}).link(one_way).bytes());
    testing::write_profile_and_rates(dir.path(), " ASCII\nY\n TWOWAY\nY\n GENCOST\nY\n COUNTS\nY\n NORAXL\n2\n");
    testing::RunResult result = dir.norax();
    ASSERT_EQ(0, result.exit_status) << c.what << ": " << result.err;

    // FT 55, lanes 2, group value 0; free-flow time from the alternative time,
    // congested time from the free-flow time.
    const std::string mid_1 = " 55  3  2  0  125  250  300";
    const std::string mid_2 = "  3  3  2  0  125  260  310";
    const std::string mid_3 = "  2  1  3  0   50   90  100";
    const std::vector<std::string> expected = {export_line(101, 102, mid_1, c.wide_1),
                                               export_line(102, 101, mid_2, c.wide_2),
                                               export_line(5, 9, mid_3, c.wide_3)};
    EXPECT_EQ(expected, crlf_lines(dir.read("VAVUZI.ASC"))) << c.what;

    const std::vector<std::string> two_way = {
        two_way_line(101, 102, mid_1,
                     {c.wide_1[0], 1000, c.wide_2[0], 1200, c.wide_1[0] + c.wide_2[0], 2200}, 2, 4,
                     {c.wide_1[3] + c.wide_2[3], c.wide_1[4] + c.wide_2[4], c.wide_1[5] + c.wide_2[5]}),
        two_way_line(5, 9, mid_3, {c.wide_3[0], 1800, 0, 0, c.wide_3[0], 1800}, 0, 3,
                     {c.wide_3[3], c.wide_3[4], c.wide_3[5]})};
    EXPECT_EQ(two_way, crlf_lines(dir.read("VAVUZI2.ASC"))) << c.what;
  }
}

// A whole run whose link volume does not fit the seven columns of VAVUZI.ASC:
// the merge meets the asterisks where the file shows them and ends the run
// with the file-layer error naming the line, however the records reach it.
TEST(LinkExportTest, RunStopsAtAVolumeTheExportCannotShow) {
  tools::HeaderSpec header;
  tools::LinkSpec forward{.a_node = 101, .b_node = 102, .ff_time = 300, .capacity = 1000, .two_way = true,
                          .distance = 125, .type4 = 2, .type8 = 3, .area_type = 1, .congested_times = {320},
                          .volumes = {600}};
  tools::LinkSpec backward = forward;
  backward.a_node = 102;
  backward.b_node = 101;
  backward.volumes = {12345678};  // eight digits
  ScratchDir dir;
  dir.write_bytes("VAVUZI.XXX", tools::NetworkFileBuilder(header).links({forward, backward}).bytes());
  testing::write_profile_and_rates(dir.path(), " ASCII\nY\n TWOWAY\nY\n");
  testing::RunResult result = dir.norax();
  EXPECT_EQ(2, result.exit_status) << result.err;
  EXPECT_NE(std::string::npos,
            result.err.find("VAVUZI.ASC: line 2: columns 40-46: invalid whole number: \"*******\""))
      << result.err;
  EXPECT_EQ(2u, crlf_lines(dir.read("VAVUZI.ASC")).size());
  EXPECT_EQ("", dir.read("VAVUZI2.ASC"));
}

// Checks the merge of `records` (V 2, no counts) against a merge done here
// with a map: a record's reverse is the first record in file order with the
// nodes exchanged, a pair is written from its record whose A node is below its
// B node (a self link pairs with itself), and the rest stand alone.
std::set<std::string> file_names(const ScratchDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
  return names;
}

struct MergeRecord {
  int a_node, b_node, lanes;
  long long volume, capacity, column_1, column_2;
};

// Where the merge takes the records from: a reading of VAVUZI.ASC, or the
// link pass as it writes the file (`most_records` the bound it plans the
// parts for; 0 for none given).
struct Gathered {
  std::uint64_t most_records;
};

// Writes the records as the link pass does, gathering them for the merge, and
// merges them.
void merge_gathered(const ScratchDir& dir, const std::vector<MergeRecord>& records, int values, bool counts,
                    const Gathered& gathered, std::size_t part_bytes) {
  TwoWayRecords two_way(dir.path(), values, gathered.most_records, part_bytes);
  {
    LinkExportWriter writer(counts, &two_way);
    writer.create(dir.path());
    for (const MergeRecord& r : records) {
      const float columns[] = {static_cast<float>(r.column_1), static_cast<float>(r.column_2)};
      writer.add({.a_node = r.a_node, .b_node = r.b_node, .ft = 12, .at = 3, .lanes = r.lanes, .group_value = 0,
                  .distance = 125, .ff_time = 300, .congested_time = 350, .volume = static_cast<float>(r.volume),
                  .capacity = static_cast<std::int32_t>(r.capacity), .count = 0, .column_volumes = columns,
                  .values = values});
    }
    writer.close();
  }
  write_gathered_two_way_export(dir.path(), values, counts, &two_way);
}

void expect_reference_merge(const std::vector<MergeRecord>& records, const std::string& what,
                            std::size_t part_bytes = k_two_way_part_bytes,
                            std::optional<Gathered> gathered = std::nullopt) {
  std::vector<std::string> lines;
  std::map<std::pair<int, int>, std::size_t> first;
  for (std::size_t k = 0; k < records.size(); ++k) {
    const MergeRecord& r = records[k];
    lines.push_back(export_line(r.a_node, r.b_node, middle(r.lanes), {r.volume, r.capacity, r.column_1, r.column_2}));
    first.emplace(std::make_pair(r.a_node, r.b_node), k);
  }
  std::vector<std::string> expected;
  for (const MergeRecord& r : records) {
    auto reverse = first.find({r.b_node, r.a_node});
    if (reverse == first.end()) {
      expected.push_back(two_way_line(r.a_node, r.b_node, middle(r.lanes), {r.volume, r.capacity, 0, 0, r.volume, r.capacity},
                                      0, r.lanes, {r.column_1, r.column_2}));
      continue;
    }
    if (r.b_node < r.a_node) continue;
    const MergeRecord& b = records[reverse->second];
    expected.push_back(two_way_line(r.a_node, r.b_node, middle(r.lanes),
                                    {r.volume, r.capacity, b.volume, b.capacity, r.volume + b.volume,
                                     r.capacity + b.capacity},
                                    b.lanes, r.lanes + b.lanes, {r.column_1 + b.column_1, r.column_2 + b.column_2}));
  }
  ScratchDir dir;
  if (gathered) {
    merge_gathered(dir, records, 2, false, *gathered, part_bytes);
    EXPECT_EQ(joined_crlf(lines), dir.read("VAVUZI.ASC")) << what;
  } else {
    dir.write("VAVUZI.ASC", joined_crlf(lines));
    write_two_way_export(dir.path(), 2, false, part_bytes);
  }
  EXPECT_EQ((std::set<std::string>{"VAVUZI.ASC", "VAVUZI2.ASC"}), file_names(dir)) << what << ": no working file left";
  const std::vector<std::string> merged = crlf_lines(dir.read("VAVUZI2.ASC"));
  ASSERT_EQ(expected.size(), merged.size()) << what;
  for (std::size_t n = 0; n < expected.size(); ++n) ASSERT_EQ(expected[n], merged[n]) << what << ", line " << n + 1;
}

// Node pairs from a small range, in a scrambled order: reverse links, repeated
// links (the first one counts), self links and links without a reverse, with
// many pairs meeting in the same slots of the merge's index.
std::vector<MergeRecord> scrambled_records(std::size_t count, int nodes) {
  std::vector<MergeRecord> records;
  std::uint32_t state = 12345;
  auto next = [&state](int range) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(range));
  };
  for (std::size_t k = 0; k < count; ++k) {
    const int a = 1 + next(nodes);
    const int b = next(10) == 0 ? a : 1 + next(nodes);
    records.push_back({a, b, 1 + next(3), next(99999), next(9999), next(5000), next(5000)});
  }
  return records;
}

// Sizes on both sides of each growth of the index (it doubles once more than
// two thirds of its slots would be taken), so probes run past the end of the
// slots and chains of taken slots form.
TEST(LinkExportTest, MergeIndexAtEverySizeAroundItsGrowth) {
  for (std::size_t count : {1u, 2u, 9u, 10u, 11u, 12u, 20u, 21u, 22u, 23u, 42u, 43u, 44u, 85u, 86u, 87u, 170u, 171u, 172u}) {
    expect_reference_merge(scrambled_records(count, static_cast<int>(count) / 2 + 2), "size " + std::to_string(count));
  }
}

// An export of more than the merge's read block: lines run across each
// refill of the block, and both readings of the file (the table, then the
// copied columns) see every record.
TEST(LinkExportTest, MergeOfAnExportLongerThanTheReadBlock) {
  const std::vector<MergeRecord> records = scrambled_records(30000, 9000);
  ASSERT_GT(records.size() * (export_line(1, 2, middle(1), {1, 2, 3, 4}).size() + 2), k_export_read_block_bytes);
  expect_reference_merge(records, "30000 records");
}

// An export larger than the part size is merged in parts through a working
// file; the parts are as many as the sizes give, each holding a share of the
// pairs, and the lines come back in file order. Part sizes from one record's
// worth up to the whole export.
TEST(LinkExportTest, MergeInPartsOfEverySize) {
  const std::vector<MergeRecord> records = scrambled_records(30000, 9000);
  for (std::size_t part_bytes : {std::size_t{1}, std::size_t{4096}, std::size_t{64} << 10, std::size_t{1} << 20})
    expect_reference_merge(records, "parts of " + std::to_string(part_bytes) + " bytes", part_bytes);
  expect_reference_merge(scrambled_records(7, 3), "7 records in parts of 1 byte", 1);
}

// The records gathered from the link pass give the lines a reading of the
// file gives, in memory and in parts: part sizes from one record's worth up to
// the whole export, parts planned for the records there are, for ten times as
// many, and for none (the merge is then given no bound).
TEST(LinkExportTest, GatheredRecordsMergeAsTheFile) {
  const std::vector<MergeRecord> records = scrambled_records(30000, 9000);
  struct Case {
    std::uint64_t most;
    std::size_t part_bytes;
  };
  const Case k_cases[] = {{30000, 1},          {30000, 4096}, {30000, std::size_t{1} << 20},
                          {30000, k_two_way_part_bytes},      {300000, 4096}, {0, 4096}};
  for (const Case& c : k_cases) {
    expect_reference_merge(records,
                           "gathered for " + std::to_string(c.most) + " records, parts of " +
                               std::to_string(c.part_bytes) + " bytes",
                           c.part_bytes, Gathered{c.most});
  }
  expect_reference_merge(scrambled_records(7, 3), "7 gathered records in parts of 1 byte", 1, Gathered{7});
  expect_reference_merge({}, "nothing gathered", 1, Gathered{0});
}

// A record whose fields do not all show their numbers in VAVUZI.ASC is not
// gathered: the merge reads the file instead and stops at the field as it
// stands, wherever the record comes (in memory, or after the split into
// parts). Asterisks in the columns it copies are copied, as from the file.
TEST(LinkExportTest, GatheredRecordThatDoesNotReadBack) {
  struct Case {
    const char* what;
    std::size_t at;                      // the record's place among 200
    std::function<void(LinkExportRecord&)> change;
    std::string expected_error;          // empty: the run goes on
  };
  const Case k_cases[] = {
      {"volume past seven columns, first record", 0, [](LinkExportRecord& r) { r.volume = 12345678.0f; },
       "VAVUZI.ASC: line 1: columns 40-46: invalid whole number: \"*******\""},
      {"capacity past seven columns, in the parts", 150, [](LinkExportRecord& r) { r.capacity = 10000000; },
       "VAVUZI.ASC: line 151: columns 47-53: invalid whole number: \"*******\""},
      {"volume not a number", 199, [](LinkExportRecord& r) { r.volume = std::nanf(""); },
       "VAVUZI.ASC: line 200: columns 40-46: invalid whole number: \"*******\""},
      {"negative lanes past three columns", 20, [](LinkExportRecord& r) { r.lanes = -100; },
       "VAVUZI.ASC: line 21: columns 19-21: invalid whole number: \"***\""},
      {"distance past five columns is copied", 20, [](LinkExportRecord& r) { r.distance = 100000; }, ""},
  };
  for (const Case& c : k_cases) {
    ScratchDir dir;
    dir.write("VAVUZI2.ASC", "an older file\r\n");
    const float columns[] = {1.0f, 2.0f};
    TwoWayRecords two_way(dir.path(), 2, 200, 4096);  // 200 records go into parts
    {
      LinkExportWriter writer(false, &two_way);
      writer.create(dir.path());
      for (std::size_t k = 0; k < 200; ++k) {
        LinkExportRecord record{.a_node = static_cast<std::int32_t>(k / 2 + 1),
                                .b_node = static_cast<std::int32_t>(k % 2 == 0 ? 1000 : 2000), .ft = 1, .at = 1,
                                .lanes = 2, .group_value = 0, .distance = 10, .ff_time = 20, .congested_time = 30,
                                .volume = 100.0f, .capacity = 500, .count = 0, .column_volumes = columns, .values = 2};
        if (k == c.at) c.change(record);
        writer.add(record);
      }
      writer.close();
    }
    if (c.expected_error.empty()) {
      EXPECT_TRUE(two_way.complete()) << c.what;
      write_gathered_two_way_export(dir.path(), 2, false, &two_way);
      const std::vector<std::string> lines = crlf_lines(dir.read("VAVUZI2.ASC"));
      ASSERT_EQ(200u, lines.size()) << c.what;
      EXPECT_EQ(two_way_line(static_cast<int>(c.at / 2 + 1), 1000, "  1  1  2  0*****   20   30",
                             {100, 500, 0, 0, 100, 500}, 0, 2, {1, 2}),
                lines[c.at])
          << c.what;
    } else {
      EXPECT_FALSE(two_way.complete()) << c.what;
      EXPECT_EQ(c.expected_error,
                file_error_of([&] { write_gathered_two_way_export(dir.path(), 2, false, &two_way); }))
          << c.what;
      EXPECT_EQ("", dir.read("VAVUZI2.ASC")) << c.what << ": the old file is replaced before reading";
    }
    EXPECT_EQ((std::set<std::string>{"VAVUZI.ASC", "VAVUZI2.ASC"}), file_names(dir))
        << c.what << ": no working file left";
  }
}

TEST(LinkExportTest, UnreadableExportEndsTheRun) {
  struct Case {
    const char* what;
    int values;
    std::vector<std::string> input;
    const char* expected;
  };
  const Case k_cases[] = {
      {"letter in a volume", 1,
       {export_line(1, 2, middle(1), {10, 100}), right(2, 6) + right(1, 6) + middle(1) + "  12x45    100"},
       "VAVUZI.ASC: line 2: columns 40-46: invalid whole number: \"  12x45\""},
      {"asterisks on a continuation line", 12,
       {export_line(1, 2, middle(1), {10, 100, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), sevens({11}) + "*******"},
       "VAVUZI.ASC: line 2: columns 8-14: invalid whole number: \"*******\""},
      {"bad lanes", 1, {right(1, 6) + right(2, 6) + " 12  3  x  0  125  300  350     10    100"},
       "VAVUZI.ASC: line 1: columns 19-21: invalid whole number: \"  x\""},
      {"continuation line missing", 12, {export_line(1, 2, middle(1), {10, 100, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
       "VAVUZI.ASC: line 2: end of file; expected a continuation line of the record"},
  };
  for (const Case& c : k_cases) {
    ScratchDir dir;
    dir.write("VAVUZI.ASC", joined_crlf(c.input));
    dir.write("VAVUZI2.ASC", "an older file\r\n");
    for (std::size_t part_bytes : {k_two_way_part_bytes, std::size_t{1}}) {
      dir.write("VAVUZI2.ASC", "an older file\r\n");
      EXPECT_EQ(c.expected, file_error_of([&] { write_two_way_export(dir.path(), c.values, false, part_bytes); }))
          << c.what;
      EXPECT_EQ("", dir.read("VAVUZI2.ASC")) << c.what << ": the old file is replaced before reading";
      EXPECT_EQ((std::set<std::string>{"VAVUZI.ASC", "VAVUZI2.ASC"}), file_names(dir))
          << c.what << ": no working file left";
    }
  }
  ScratchDir empty;
  EXPECT_EQ("VAVUZI.ASC: file not found", file_error_of([&] { write_two_way_export(empty.path(), 1, false); }));
}

}  // namespace
}  // namespace norax
