/*
 * Checks how the network header is read and where its file name comes from. Hand-placed
 * little-endian fields at fixed offsets of a 1000-byte header record are read back, and the
 * writer's encode_header is round-tripped through read_network_header. A header record longer than
 * 1000 bytes is read from its first 1000 bytes, while a shorter or absent one fails, and G and V
 * outside 1..48 and 1..50 fail. The NetworkTest fixture writes bytes to one scratch file and
 * reopens its RecordFile. Errors are compared as whole messages that carry the file name, record
 * number and byte offset. The last test derives the file extension from VELMAR.CTL.
 */
#include "input/network.h"

#include <gtest/gtest.h>

#include <functional>

#include "network_writer.h"
#include "base/run_exit.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing::file_error_of;

// Writes the characters with no terminator; the caller must leave room for them.
void put_text(Bytes& bytes, std::size_t offset, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) bytes[offset + i] = static_cast<std::uint8_t>(text[i]);
}
// Low byte first, the order the header fields are read in.
void put16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
std::uint16_t get16(const Bytes& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// Group 10's value is set to -2 so that a negative value must come back as 0xFFFE. Only texts 1
// and 48 are set, which leaves the writer to fill the others.
tools::HeaderSpec sample_header() {
  tools::HeaderSpec spec;
  spec.groups = 3;
  spec.values = 2;
  spec.style_flag = -3;
  spec.weighting_flag = 6;
  spec.packing_flag = 0;
  spec.node_range = 40000;
  for (std::size_t g = 0; g < spec.group_values.size(); ++g) spec.group_values[g] = static_cast<std::int16_t>(100 + g);
  spec.group_values[9] = -2;
  spec.group_value_texts[0] = "     12 ";
  spec.group_value_texts[47] = "LASTTEXT";
  spec.text = "CORRIDOR NETWORK";
  spec.date = "12DEC99 ";
  spec.time = "23:59:58";
  return spec;
}

class NetworkTest : public ::testing::Test {
 protected:
  // Every call rewrites the same file and reopens the fixture's one RecordFile, so a reference
  // returned earlier now reads the new bytes.
  RecordFile& open(const Bytes& bytes) {
    m_dir.write_bytes("VAVUZI.XXX", bytes);
    m_file.open(m_dir.path() / "VAVUZI.XXX", "VAVUZI.XXX");
    return m_file;
  }
  // A file holding `header` as its first record.
  RecordFile& open_header(const Bytes& header) {
    Bytes bytes;
    tools::append_framed(bytes, header, static_cast<std::uint32_t>(header.size()));
    return open(bytes);
  }

  testing::ScratchDir m_dir;
  RecordFile m_file;
};

// Header bytes laid out by hand at their offsets, one field each.
TEST_F(NetworkTest, HeaderFieldsAtTheirOffsets) {
  // The field offsets used: date 40, time 48, text 104 (80 bytes), group value texts from 344 in
  // 8-byte steps (group 48 at 344 + 376 = 720), and node range at 884. Group values start at 924
  // in 2-byte steps, G is at 944, V at 946, the style flag at 984, weighting at 986 and packing at
  // 996.
  Bytes header(1000, 0);
  put_text(header, 40, "05MAR07 ");          // date field, 8 characters
  put_text(header, 48, "09:04:05");          // time field, 8 characters
  // The final Z shows that all 80 characters are kept.
  put_text(header, 104, std::string(79, 'T') + "Z");  // network text, 80 characters
  put_text(header, 344, "  1 2  3");         // group 1 value text, 8 characters
  put_text(header, 344 + 8 * 47, "48TH GRP");  // group 48 value text
  // 0x00018000 = 98304, which needs the high half, so a 16-bit read would fail.
  header[884] = 0x00;                        // node-number range, 32-bit: 0x00018000
  header[885] = 0x80;
  header[886] = 0x01;
  for (std::size_t g = 0; g < 10; ++g) put16(header, 924 + 2 * g, static_cast<std::uint16_t>(g + 1));  // group values
  // 938 = 924 + 2 * 7, which is group 8.
  put16(header, 938, 0xFFFF);                // group 8 value: -1
  put16(header, 944, 48);                    // G
  put16(header, 946, 50);                    // V
  put16(header, 984, 0xFFFF);                // header style flag: -1
  // 0x8000 reads as -32768, so the flags are signed 16-bit values.
  put16(header, 986, 0x8000);                // group weighting flag: -32768
  put16(header, 996, 7);                     // node packing flag
  NetworkHeader h = read_network_header(open_header(header));
  EXPECT_EQ("05MAR07 ", h.date_field);
  EXPECT_EQ("09:04:05", h.time_field);
  EXPECT_EQ(std::string(79, 'T') + "Z", h.text);
  EXPECT_EQ("  1 2  3", h.group_value_texts[0]);
  // An unset text comes back as eight NUL bytes, so the texts are taken raw, without trimming.
  EXPECT_EQ(std::string(8, '\0'), h.group_value_texts[1]);
  EXPECT_EQ("48TH GRP", h.group_value_texts[47]);
  EXPECT_EQ(0x18000, h.node_range);
  for (std::size_t g = 0; g < 10; ++g) EXPECT_EQ(g == 7 ? -1 : static_cast<std::int16_t>(g + 1), h.group_values[g]) << g;
  EXPECT_EQ(48, h.groups);
  EXPECT_EQ(50, h.values);
  EXPECT_EQ(-1, h.style_flag);
  EXPECT_EQ(-32768, h.weighting_flag);
  EXPECT_EQ(7, h.packing_flag);
}

// The writer puts each field where the reader looks, and a header read back
// gives the fields written.
TEST_F(NetworkTest, WriterHeaderRoundTrip) {
  tools::HeaderSpec spec = sample_header();
  Bytes bytes = tools::encode_header(spec);
  ASSERT_EQ(1000u, bytes.size());
  // The date and time lie next to each other in bytes 40 to 55.
  EXPECT_EQ("12DEC99 23:59:58", std::string(bytes.begin() + 40, bytes.begin() + 56));
  EXPECT_EQ("CORRIDOR NETWORK" + std::string(64, ' '), std::string(bytes.begin() + 104, bytes.begin() + 184));
  // The node range is the low word at 884 joined with the high word at 886.
  EXPECT_EQ(40000u, get16(bytes, 884) | static_cast<std::uint32_t>(get16(bytes, 886)) << 16);
  EXPECT_EQ(100, get16(bytes, 924));
  // 942 = 924 + 2 * 9, which is group 10.
  EXPECT_EQ(0xFFFE, get16(bytes, 942));  // group 10 value: -2
  EXPECT_EQ(3, get16(bytes, 944));
  EXPECT_EQ(2, get16(bytes, 946));
  EXPECT_EQ(0xFFFD, get16(bytes, 984));
  EXPECT_EQ(6, get16(bytes, 986));
  EXPECT_EQ(0, get16(bytes, 996));

  // A NODE record follows the header so the file holds more than the header record.
  tools::NetworkFileBuilder builder(spec);
  builder.tagged(network_format::k_tag_node);
  NetworkHeader h = read_network_header(open(builder.bytes()));
  EXPECT_EQ(spec.date, h.date_field);
  EXPECT_EQ(spec.time, h.time_field);
  EXPECT_EQ("CORRIDOR NETWORK" + std::string(64, ' '), h.text);
  EXPECT_EQ("     12 ", h.group_value_texts[0]);
  // The writer fills unset texts with blanks, unlike the NUL bytes of the hand-built header.
  EXPECT_EQ(std::string(8, ' '), h.group_value_texts[1]);
  EXPECT_EQ("LASTTEXT", h.group_value_texts[47]);
  EXPECT_EQ(40000, h.node_range);
  EXPECT_EQ(spec.group_values, h.group_values);
  EXPECT_EQ(3, h.groups);
  EXPECT_EQ(2, h.values);
  EXPECT_EQ(-3, h.style_flag);
  EXPECT_EQ(6, h.weighting_flag);
  EXPECT_EQ(0, h.packing_flag);
  // Only the header record has been consumed; the NODE record after it is not yet read.
  EXPECT_EQ(1, m_file.record_number());
}

// The extra 200 bytes of 0xAA lie past the fields and do not change what is read.
TEST_F(NetworkTest, LongerHeaderRecordReadsItsFirstThousandBytes) {
  Bytes header = tools::encode_header(sample_header());
  header.resize(1200, 0xAA);
  EXPECT_EQ(3, read_network_header(open_header(header)).groups);
}

TEST_F(NetworkTest, ShortHeaderRecord) {
  Bytes header = tools::encode_header(sample_header());
  // One byte short of the 1000 the reader requires.
  header.resize(999);
  EXPECT_EQ("VAVUZI.XXX: record 1 at byte 0: header record holds 999 bytes, 1000 expected",
            file_error_of([&] { read_network_header(open_header(header)); }));
}

TEST_F(NetworkTest, EmptyFile) {
  EXPECT_EQ("VAVUZI.XXX: record 1 at byte 0: the file is empty; a header record was expected",
            file_error_of([&] { read_network_header(open({})); }));
}

TEST_F(NetworkTest, GroupsAndValuesOutOfRange) {
  struct Case { std::int16_t groups, values; };
  // Each value just outside the range is rejected, whether it is 0, negative, 49 groups or 51
  // values. The builder writes these values anyway, so the check under test is the reader's own.
  const Case k_bad[] = {{0, 1}, {-1, 1}, {49, 1}, {1, 0}, {1, 51}, {1, -5}};
  for (const Case& c : k_bad) {
    tools::HeaderSpec spec;
    spec.groups = c.groups;
    spec.values = c.values;
    testing::ScratchDir dir;
    dir.write_bytes("VAVUZI.XXX", tools::NetworkFileBuilder(spec).bytes());
    RecordFile file;
    file.open(dir.path() / "VAVUZI.XXX", "VAVUZI.XXX");
    EXPECT_EQ("VAVUZI.XXX: record 1 at byte 0: header gives " + std::to_string(c.groups) + " groups (G) and " +
                  std::to_string(c.values) + " value columns (V); G must lie in 1..48 and V in 1..50",
              file_error_of([&] { read_network_header(file); }))
        << c.groups << " x " << c.values;
  }
  // Both ends of each range are accepted.
  const Case k_good[] = {{1, 1}, {48, 50}};
  for (const Case& c : k_good) {
    tools::HeaderSpec spec;
    spec.groups = c.groups;
    spec.values = c.values;
    testing::ScratchDir dir;
    dir.write_bytes("VAVUZI.XXX", tools::NetworkFileBuilder(spec).bytes());
    RecordFile file;
    file.open(dir.path() / "VAVUZI.XXX", "VAVUZI.XXX");
    NetworkHeader h = read_network_header(file);
    EXPECT_EQ(c.groups, h.groups);
    EXPECT_EQ(c.values, h.values);
  }
}

// The extension is the line after a " FILEO" line of VELMAR.CTL, with CR LF removed. With no
// control file, or another first line, it stays XXX.
TEST(NetworkNameTest, ExtensionFromTheControlFile) {
  struct Case { const char* control; std::string padded, year_alt, file_name; };
  const Case k_cases[] = {
      {nullptr, "VAVUZI.XXX", "XXX", "VAVUZI.XXX"},
      {" FILEO\r\n95A\r\n", "VAVUZI.95A", "95A", "VAVUZI.95A"},
      {" FILEO\n9\n", "VAVUZI.9  ", "9  ", "VAVUZI.9"},   // the code keeps its blanks; the file name does not
      {" OTHER\n95A\n", "VAVUZI.XXX", "XXX", "VAVUZI.XXX"},
  };
  for (const Case& c : k_cases) {
    testing::ScratchDir dir;
    if (c.control != nullptr) dir.write("VELMAR.CTL", c.control);
    NetworkName name = network_file_name(dir.path());
    std::string label = c.control != nullptr ? c.control : "(no control file)";
    // The padded name is always 32 characters: "VAVUZI.95A" gains 22 blanks.
    EXPECT_EQ(c.padded + std::string(32 - c.padded.size(), ' '), name.padded) << label;
    EXPECT_EQ(c.year_alt, name.year_alt) << label;
    // file_name() drops the trailing blanks, so a code of "9  " gives "VAVUZI.9".
    EXPECT_EQ(c.file_name, name.file_name()) << label;
  }
}

}  // namespace
}  // namespace norax
