// Link entries as the link reader unpacks them from files made by the writer.
#include <gtest/gtest.h>

#include <vector>

#include "input/network.h"
#include "network_writer.h"
#include "base/run_exit.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using tools::HeaderSpec;
using tools::LinkSpec;
using tools::NetworkFileBuilder;
namespace nf = network_format;

// Opens the file's bytes, reads the header, and reads every link.
struct ReadBack {
  // The name given to open_bytes is the prefix of every error message these tests compare, as in
  // "VAVUZI.XXX: record 2 at byte 1008: ...".
  RecordFile file;
  NetworkHeader header;
  std::vector<Link> links;

  // The header must be read before the LinkReader is built, because the reader takes it. Any
  // RunExit raised while reading leaves the constructor, which is what read_error relies on.
  // profile_present decides how the facility-type fields map, as
  // FacilityTypeCodingFollowsTheProfile shows.
  explicit ReadBack(const NetworkFileBuilder& builder, bool profile_present = true) {
    file.open_bytes(builder.bytes(), "VAVUZI.XXX");
    header = read_network_header(file);
    LinkReader reader(file, header, profile_present);
    Link link;
    while (reader.next(link)) links.push_back(link);
  }
};

// Only a RunExit is turned into text; any other exception still propagates and fails the test. "no
// error" also stands for a read that succeeded with no links.
std::string read_error(const NetworkFileBuilder& builder) {
  try {
    ReadBack back(builder);
  } catch (const RunExit& exit) {
    return exit.what();
  }
  return "no error";
}

// Fills exactly one congested time and one volume, which fits the default header of one group and
// one value column (G 1, V 1), whose entries are 7 words long.
LinkSpec link_between(std::uint32_t a, std::uint32_t b) {
  LinkSpec link;
  link.a_node = a;
  link.b_node = b;
  link.congested_times = {100};
  link.volumes = {500};
  return link;
}

// With G 2 and V 2 an entry carries two congested times (one per group) and four volumes. The
// volumes are stored group by group, so volume(g, v, V) reads index g * V + v: volume(1, 0, 2)
// reads index 2, which holds 30.
TEST(LinkReader, UnpacksEveryFieldOfAnEntry) {
  HeaderSpec header;
  header.groups = 2;
  header.values = 2;
  header.weighting_flag = 1;  // no differencing
  LinkSpec spec;
  spec.a_node = 1;
  spec.b_node = 2;
  spec.ff_time = 4095;
  spec.capacity = 1048575;
  spec.alt_time = 77;
  spec.count = 524287;
  spec.two_way = true;
  spec.distance = 250;
  spec.type4 = 3;
  spec.screenline = 255;
  spec.type8 = 55;
  spec.check = 9;
  spec.e4_middle = 0xFFF;
  spec.area_type = 200;
  spec.congested_times = {-5, 321};
  spec.volumes = {10, -20, 30, 40};
  ReadBack back(NetworkFileBuilder(header).link(spec));
  ASSERT_EQ(1u, back.links.size());
  const Link& link = back.links[0];
  EXPECT_EQ(1, link.a_node);
  EXPECT_EQ(2, link.b_node);
  EXPECT_EQ(4095, link.ff_time);
  EXPECT_EQ(1048575, link.capacity);
  EXPECT_EQ(77, link.alt_time);
  EXPECT_EQ(524287, link.count);
  EXPECT_TRUE(link.two_way);
  EXPECT_EQ(250, link.distance);
  EXPECT_EQ(3, link.type4);
  EXPECT_EQ(255, link.screenline);
  EXPECT_EQ(55, link.type8);
  EXPECT_EQ(9, link.check);
  EXPECT_EQ(200, link.area_type);
  EXPECT_EQ(-5, link.congested[0]);
  EXPECT_EQ(321, link.congested[1]);
  EXPECT_EQ(10, link.volume(0, 0, 2));
  EXPECT_EQ(-20, link.volume(0, 1, 2));
  EXPECT_EQ(30, link.volume(1, 0, 2));
  EXPECT_EQ(40, link.volume(1, 1, 2));
}

TEST(LinkReader, RawWordsUnpackAsLaidOut) {
  struct Case {
    const char* what;
    std::int16_t packing_flag;
    std::uint32_t e0, e2;
    std::int32_t a, b, count;
    bool two_way;
  };
  // Narrow packing (flag 0) gives all-ones e0 as a = b = 16383. Wide packing (flags 1 and -1)
  // reads 0x00020001 as a 1 from the low half and b 2 from the high half. In e2, 0x80000000 is the
  // two-way bit alone, and 0x7FFFF000 gives count 0x7FFFF = 524287 from the bits above the low
  // twelve.
  const Case k_cases[] = {
      {"narrow packing keeps the top four bits out", 0, 0xFFFFFFFFu, 0, 16383, 16383, 0, false},
      {"wide packing", 1, 0x00020001u, 0, 1, 2, 0, false},
      {"odd negative flag is wide", -1, 0x00020001u, 0, 1, 2, 0, false},
      {"two-way bit alone", 1, 0, 0x80000000u, 0, 0, 0, true},
      {"largest count", 1, 0, 0x7FFFF000u, 0, 0, 524287, false},
  };
  for (const Case& c : k_cases) {
    HeaderSpec header;
    header.packing_flag = c.packing_flag;
    // One entry of S = (1 + 1) * 1 + 5 = 7 words after the tag.
    NetworkFileBuilder builder(header);
    // The seven words after the tag are the entry's e0 to e6; only e0 and e2 vary here.
    builder.tagged(nf::k_tag_link, {c.e0, 0, c.e2, 0, 0, 0, 0});
    ReadBack back(builder);
    ASSERT_EQ(1u, back.links.size()) << c.what;
    EXPECT_EQ(c.a, back.links[0].a_node) << c.what;
    EXPECT_EQ(c.b, back.links[0].b_node) << c.what;
    EXPECT_EQ(c.count, back.links[0].count) << c.what;
    EXPECT_EQ(c.two_way, back.links[0].two_way) << c.what;
  }
}

TEST(LinkReader, FacilityTypeCodingFollowsTheProfile) {
  LinkSpec spec = link_between(1, 2);
  spec.type8 = 21;
  spec.type4 = 3;
  NetworkFileBuilder builder{HeaderSpec{}};
  builder.link(spec);
  ReadBack with_profile(builder, true);
  EXPECT_EQ(21, with_profile.links[0].ft);
  EXPECT_EQ(3, with_profile.links[0].lanes);
  ReadBack empty_profile(builder, false);
  EXPECT_EQ(3, empty_profile.links[0].ft);
  EXPECT_EQ(21, empty_profile.links[0].lanes);
}

TEST(LinkReader, RecordsInFileOrderWithNodeAndTurnPassedOver) {
  NetworkFileBuilder builder{HeaderSpec{}};
  // Records are read in file order: NODE and TURN records are skipped. The record tagged 'END '
  // stops the link data, so link 7-8 is never returned.
  builder.links({link_between(1, 2), link_between(3, 4)})  // two entries in one record
      .tagged(nf::k_tag_node, {7, 7, 7})
      .tagged(nf::k_tag_turn)
      .link(link_between(5, 6))
      .tagged(nf::tag_word('E', 'N', 'D', ' '))
      .link(link_between(7, 8));  // after the end of the link data
  ReadBack back(builder);
  ASSERT_EQ(3u, back.links.size());
  EXPECT_EQ(1, back.links[0].a_node);
  EXPECT_EQ(3, back.links[1].a_node);
  EXPECT_EQ(5, back.links[2].a_node);
}

TEST(LinkReader, EmptyRecordEndsTheLinkData) {
  NetworkFileBuilder builder{HeaderSpec{}};
  // A data record whose word count is 0 ends the link data, so link 3-4 is not read.
  builder.link(link_between(1, 2)).data_record(0, {}).link(link_between(3, 4));
  EXPECT_EQ(1u, ReadBack(builder).links.size());
}

TEST(LinkReader, CumulativeVolumesAreDifferencedOnlyWhenTheHeaderSaysSo) {
  struct Case {
    const char* what;
    std::int16_t groups, weighting_flag, first_group_value;
    std::vector<std::int32_t> stored, expected;
  };
  // Differencing applies only with weighting flag 0, more than one group, at most ten groups and a
  // first group value other than 100: 100, 250, 300 become 100, 250-100 = 150, 300-250 = 50. In
  // the wrap case 2147483647 - (-2147483648) wraps modulo 2^32 to -1.
  const Case k_cases[] = {
      {"cumulative", 3, 0, 40, {100, 250, 300}, {100, 150, 50}},
      {"one group", 1, 0, 40, {100}, {100}},
      {"weighted groups", 3, 1, 40, {100, 250, 300}, {100, 250, 300}},
      {"first group value 100", 3, 0, 100, {100, 250, 300}, {100, 250, 300}},
      {"more than ten groups", 11, 0, 40, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"ten groups", 10, 0, 40, {1, 3, 6, 10, 15, 21, 28, 36, 45, 55}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"32-bit wrap", 2, 0, 0, {-2147483647 - 1, 2147483647}, {-2147483647 - 1, -1}},
  };
  for (const Case& c : k_cases) {
    HeaderSpec header;
    header.groups = c.groups;
    header.weighting_flag = c.weighting_flag;
    header.group_values[0] = c.first_group_value;
    LinkSpec spec = link_between(1, 2);
    spec.volumes = c.stored;
    ReadBack back(NetworkFileBuilder(header).link(spec));
    ASSERT_EQ(1u, back.links.size()) << c.what;
    // V is 1 here, so volume(g, 0, 1) is simply group g's volume.
    for (std::size_t g = 0; g < c.expected.size(); ++g)
      EXPECT_EQ(c.expected[g], back.links[0].volume(static_cast<int>(g), 0, 1)) << c.what << ", group " << g + 1;
  }
}

TEST(LinkReader, OneSpareWordAfterTheLastEntryIsPassedOver) {
  // Tag, one entry of 7 words, one spare word: N = 9.
  NetworkFileBuilder builder{HeaderSpec{}};
  // The tag plus seven entry words plus 0xDEAD gives N = 9. The next entry would start at k = 9,
  // which is not below N, so the spare word is skipped and the record after it is still read.
  builder.tagged(nf::k_tag_link, {0x00020001u, 0, 0, 0, 0, 0, 0, 0xDEADu}).link(link_between(3, 4));
  ReadBack back(builder);
  ASSERT_EQ(2u, back.links.size());
  EXPECT_EQ(3, back.links[1].a_node);
}

// Entries lie at k = 2, 2 + S, ... while k < N: a LINK record with only its tag,
// or its tag and one spare word, holds no entry and the next record is read.
TEST(LinkReader, LinkRecordWithoutRoomForAnEntryIsPassedOver) {
  NetworkFileBuilder builder{HeaderSpec{}};
  // The first record has N = 1 and the second N = 2; in both, k = 2 is not below N.
  builder.tagged(nf::k_tag_link)
      .link(link_between(1, 2))
      .tagged(nf::k_tag_link, {0xDEADu})
      .link(link_between(3, 4));
  ReadBack back(builder);
  ASSERT_EQ(2u, back.links.size());
  EXPECT_EQ(1, back.links[0].a_node);
  EXPECT_EQ(3, back.links[1].a_node);
}

TEST(LinkReader, CorruptDataRecordsAreRejectedWithTheirRecordNumber) {
  struct Case {
    const char* what;
    NetworkFileBuilder builder;
    const char* expected;
  };
  // Each case builds its own file. In the first, the tag plus nine words gives N = 10. The entry
  // at k = 2 ends at word 8, and k = 9 < 10 starts a second entry that would need words 9 to 15,
  // hence the error.
  auto base = [] { return NetworkFileBuilder{HeaderSpec{}}; };
  std::vector<Case> cases;
  // The header record is 1008 bytes framed, so record 2 starts at byte 1008.
  cases.push_back({"entry cut by the word count",
                   std::move(base().tagged(nf::k_tag_link, {1, 2, 3, 4, 5, 6, 7, 8, 9})),
                   "VAVUZI.XXX: record 2 at byte 1008: LINK record of 10 words ends inside the link entry at word 9 "
                   "(entries of 7 words)"});
  // A word count of 5 needs 4 bytes for the count plus 5 * 4 = 24 bytes, but the record holds only
  // the count and the tag (8 bytes).
  cases.push_back({"word count beyond the record", std::move(base().data_record(5, {nf::k_tag_link})),
                   "VAVUZI.XXX: record 2 at byte 1008: word count 5 needs 24 bytes, the record holds 8"});
  cases.push_back({"negative word count", std::move(base().data_record(-1, {})),
                   "VAVUZI.XXX: record 2 at byte 1008: negative word count -1"});
  // Two bytes are fewer than the four a word count takes.
  cases.push_back({"record without a word count", std::move(base().raw_record({1, 2})),
                   "VAVUZI.XXX: record 2 at byte 1008: data record of 2 bytes holds no word count"});
  for (Case& c : cases) EXPECT_EQ(c.expected, read_error(c.builder)) << c.what;
}

TEST(LinkReader, FileCutAtAnyLengthEndsCleanlyOrFails) {
  NetworkFileBuilder full{HeaderSpec{}};
  full.links({link_between(1, 2), link_between(3, 4)}).link(link_between(5, 6));
  // Each cut is made on a copy of the full file, so each cut length starts from the same bytes.
  std::size_t size = full.bytes().size();
  // Record boundaries: the header ends at 1008, the two-entry record (15 words)
  // at 1008 + 4 + 64 + 4 = 1080.
  for (std::size_t cut = 1008; cut < size; ++cut) {
    NetworkFileBuilder builder = full;
    builder.cut_to(cut);
    std::string error = read_error(builder);
    // A cut exactly after the header leaves no link records, and a cut after the two-entry record
    // leaves a whole record. The two-entry record's 64 bytes are its word count plus 15 words. Any
    // other cut splits a record and must give a record error.
    if (cut == 1008 || cut == 1080)
      EXPECT_EQ("no error", error) << "cut at " << cut;
    else
      EXPECT_EQ(0u, error.find("VAVUZI.XXX: record ")) << "cut at " << cut << ": " << error;
  }
}

// The file is read from disk, not from bytes. After next returns false, the next call returns the
// first link again, so two passes see the same links.
TEST(LinkReader, EndOfLinksRewindsSoTheNextCallStartsOver) {
  NetworkFileBuilder builder{HeaderSpec{}};
  builder.link(link_between(1, 2)).link(link_between(3, 4));
  testing::ScratchDir dir;
  dir.write_bytes("VAVUZI.XXX", builder.bytes());
  RecordFile file;
  file.open(dir.path() / "VAVUZI.XXX", "VAVUZI.XXX");
  NetworkHeader header = read_network_header(file);
  LinkReader reader(file, header, true);
  Link link;
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(reader.next(link));
    EXPECT_EQ(1, link.a_node);
    ASSERT_TRUE(reader.next(link));
    EXPECT_EQ(3, link.a_node);
    EXPECT_FALSE(reader.next(link));
  }
}

// Records that straddle the reader's block: a NODE record of every
// length from 8 to 8 + 47 bytes shifts the LINK records behind it, so that the
// block ends at every byte of a record (its leading length, its words and its
// trailing length). Then one LINK record larger than the block itself.
TEST(LinkReader, RecordsAcrossTheReadBlock) {
  constexpr std::size_t k_block = k_record_block_bytes;
  // 4 + 9 * 4 + 4 = 44 bytes.
  constexpr std::size_t k_record_bytes = 4 + (2 + 7) * 4 + 4;  // one entry of G 1, V 1, framed
  // There are sixteen more entries than fit in one block, so the link data spans more than one
  // block.
  const std::size_t count = k_block / k_record_bytes + 16;
  std::vector<LinkSpec> entries;
  for (std::size_t n = 0; n < count; ++n) {
    LinkSpec link = link_between(static_cast<std::uint32_t>(n % 60000 + 1), static_cast<std::uint32_t>(n % 999 + 2));
    // The volume n * 7 and the distance n % 4096 differ between neighbouring entries, so an entry
    // read from the wrong offset is caught.
    link.volumes = {static_cast<std::int32_t>(n * 7)};
    link.distance = static_cast<std::uint32_t>(n % 4096);
    entries.push_back(link);
  }
  // Reads the file entry by entry (a Link holds room for every group and
  // value column, so the entries are compared as they come, not kept).
  auto expect_entries = [&](const std::vector<std::uint8_t>& bytes, const std::string& what) {
    testing::ScratchDir dir;
    dir.write_bytes("VAVUZI.XXX", bytes);
    RecordFile file;
    file.open(dir.path() / "VAVUZI.XXX", "VAVUZI.XXX");
    const NetworkHeader header = read_network_header(file);
    LinkReader reader(file, header, true);
    Link link;
    std::size_t n = 0;
    for (; reader.next(link); ++n) {
      // Stops before entries[n] is indexed past its end if the reader returns too many links.
      ASSERT_LT(n, entries.size()) << what;
      ASSERT_EQ(static_cast<std::int32_t>(entries[n].a_node), link.a_node) << what << ", entry " << n;
      ASSERT_EQ(static_cast<std::int32_t>(entries[n].b_node), link.b_node) << what << ", entry " << n;
      ASSERT_EQ(entries[n].volumes[0], link.volumes[0]) << what << ", entry " << n;
      ASSERT_EQ(static_cast<std::int16_t>(entries[n].distance), link.distance) << what << ", entry " << n;
    }
    EXPECT_EQ(entries.size(), n) << what;
  };

  NetworkFileBuilder builder{HeaderSpec{}};
  for (const LinkSpec& link : entries) builder.link(link);
  const std::vector<std::uint8_t> plain = builder.bytes();
  // The framed header is 4 + 1000 + 4 = 1008 bytes, after which the NODE record is inserted.
  const std::size_t header_bytes = 4 + nf::k_header_bytes + 4;
  for (std::size_t pad = 0; pad < k_record_bytes + 3; ++pad) {
    // Zero bytes after the tag pad the record without changing its word count of 1.
    std::vector<std::uint8_t> node(8 + pad, 0);
    node[0] = 1;  // word count 1: the tag only
    const std::uint32_t tag = nf::k_tag_node;
    // The tag is written low byte first, in the same order as the word count.
    for (int i = 0; i < 4; ++i) node[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(tag >> (8 * i));
    std::vector<std::uint8_t> bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(header_bytes));
    // The framed NODE record is 16 + pad bytes, which shifts every LINK record by 16 to 62 bytes,
    // more than one 44-byte record.
    tools::append_framed(bytes, node, static_cast<std::uint32_t>(node.size()));
    bytes.insert(bytes.end(), plain.begin() + static_cast<std::ptrdiff_t>(header_bytes), plain.end());
    expect_entries(bytes, "padding " + std::to_string(pad));
  }
  // One record holding every entry twice is larger than a block. entries is replaced by the
  // doubled list so that expect_entries compares against it.
  NetworkFileBuilder one_record{HeaderSpec{}};
  std::vector<LinkSpec> many;
  for (int copy = 0; copy < 2; ++copy) many.insert(many.end(), entries.begin(), entries.end());
  one_record.links(many);
  entries = many;
  expect_entries(one_record.bytes(), "one record larger than the block");
}

}  // namespace
}  // namespace norax
