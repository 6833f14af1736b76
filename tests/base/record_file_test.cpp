/*
 * Tests RecordFile's reading of framed records. Each frame is a 4-byte leading length, the data,
 * and a trailing length that must match, so a record of n bytes takes n + 8. The fixture writes
 * the bytes as AUX.BIN in a scratch folder and opens them. next fills the data, steps
 * record_number and record_offset, and returns false at a clean end; rewind starts over. A cut or
 * inconsistent frame ends the run with a file error naming the file, the record and the byte where
 * its frame starts.
 */
#include "base/record_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "network_writer.h"
#include "base/run_exit.h"
#include "support/scratch_run.h"

namespace norax {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing::file_error_of;

// Three records of 3, 0 and 5 data bytes: frames end at bytes 11, 19 and 32.
Bytes three_records() {
  Bytes file;
  // The third argument is the length written after the data, while the leading length follows the
  // data's size; TrailingLengthMismatch relies on this to make the two disagree.
  tools::append_framed(file, {1, 2, 3}, 3);
  tools::append_framed(file, {}, 0);
  tools::append_framed(file, {10, 20, 30, 40, 50}, 5);
  return file;
}

class RecordFileTest : public ::testing::Test {
 protected:
  // Writes `bytes` as AUX.BIN and opens it.
  RecordFile& open(const Bytes& bytes) {
    m_dir.write_bytes("AUX.BIN", bytes);
    // The second argument is the name every error starts with, as in "AUX.BIN: record 2 ...".
    m_file.open(m_dir.path() / "AUX.BIN", "AUX.BIN");
    return m_file;
  }
  // The message of the error met while reading every record.
  std::string read_all_error(const Bytes& bytes) {
    RecordFile& file = open(bytes);
    Bytes data;
    return file_error_of([&] {
      while (file.next(data)) {
      }
    });
  }

  // Declared before m_file, so it is built first and destroyed last, after the file.
  testing::ScratchDir m_dir;
  RecordFile m_file;
};

TEST_F(RecordFileTest, ReadsRecordsToACleanEnd) {
  RecordFile& file = open(three_records());
  Bytes data;
  ASSERT_TRUE(file.next(data));
  EXPECT_EQ((Bytes{1, 2, 3}), data);
  EXPECT_EQ(1, file.record_number());
  // The offset is where the frame's leading length starts: 0, then 0 + 3 + 8 = 11, then 11 + 0 + 8
  // = 19.
  EXPECT_EQ(0u, file.record_offset());
  ASSERT_TRUE(file.next(data));
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(2, file.record_number());
  EXPECT_EQ(11u, file.record_offset());
  ASSERT_TRUE(file.next(data));
  EXPECT_EQ((Bytes{10, 20, 30, 40, 50}), data);
  EXPECT_EQ(3, file.record_number());
  EXPECT_EQ(19u, file.record_offset());
  // Another call past the end stays false, and the record number keeps the last record's 3.
  EXPECT_FALSE(file.next(data));
  EXPECT_FALSE(file.next(data));
  EXPECT_EQ(3, file.record_number());

  // After rewind the count starts over, so the first record is number 1 again.
  file.rewind();
  ASSERT_TRUE(file.next(data));
  EXPECT_EQ((Bytes{1, 2, 3}), data);
  EXPECT_EQ(1, file.record_number());
}

TEST_F(RecordFileTest, EmptyFileEndsAtOnce) {
  Bytes data;
  EXPECT_FALSE(open({}).next(data));
}

TEST_F(RecordFileTest, MissingFile) {
  EXPECT_EQ("AUX.BIN: file not found", file_error_of([&] { m_file.open(m_dir.path() / "AUX.BIN", "AUX.BIN"); }));
}

TEST_F(RecordFileTest, FileEndsInsideTheRecordLength) {
  Bytes bytes = three_records();
  // Record 2 starts at byte 11, and keeping 2 more bytes cuts its leading length after 2 of 4.
  bytes.resize(11 + 2);
  EXPECT_EQ("AUX.BIN: record 2 at byte 11: file ends inside the record length (2 of 4 bytes)", read_all_error(bytes));
}

TEST_F(RecordFileTest, FileEndsInsideTheData) {
  Bytes bytes = three_records();
  bytes.resize(19 + 4 + 2);  // two of the third record's five data bytes
  EXPECT_EQ(
      "AUX.BIN: record 3 at byte 19: record length 5 but only 2 bytes left in the file (data and trailing length)",
      read_all_error(bytes));
}

TEST_F(RecordFileTest, FileEndsInsideTheTrailingLength) {
  Bytes bytes = three_records();
  // Record 3's data starts at 19 + 4 = 23, so a file of 31 bytes leaves 8 of the 5 + 4 that the
  // data and trailing length need.
  bytes.resize(32 - 1);
  EXPECT_EQ(
      "AUX.BIN: record 3 at byte 19: record length 5 but only 8 bytes left in the file (data and trailing length)",
      read_all_error(bytes));
}

TEST_F(RecordFileTest, TrailingLengthMismatch) {
  Bytes bytes;
  tools::append_framed(bytes, {1, 2, 3}, 3);
  tools::append_framed(bytes, {4, 5}, 7);
  EXPECT_EQ("AUX.BIN: record 2 at byte 11: trailing length 7, expected 2 (leading length)", read_all_error(bytes));
}

TEST_F(RecordFileTest, LengthBeyondTheFile) {
  Bytes bytes = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4};  // leading length 4294967295, 4 bytes after it
  EXPECT_EQ(
      "AUX.BIN: record 1 at byte 0: record length 4294967295 but only 4 bytes left in the file (data and trailing "
      "length)",
      read_all_error(bytes));
}

// A good file cut at every length either ends cleanly at a record boundary,
// having delivered the records before it, or fails with a file-layer error.
TEST_F(RecordFileTest, EveryCutEndsAtABoundaryOrFails) {
  const Bytes whole = three_records();
  // The cuts that leave only whole frames; a cut at boundary i has delivered i records.
  const std::size_t k_boundaries[] = {0, 11, 19, 32};
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    testing::ScratchDir dir;
    dir.write_bytes("AUX.BIN", bytes);
    RecordFile file;
    file.open(dir.path() / "AUX.BIN", "AUX.BIN");
    Bytes data;
    int records = 0;
    bool failed = false;
    try {
      while (file.next(data)) ++records;
    } catch (const RunExit& exit) {
      failed = true;
      EXPECT_EQ(ExitKind::file_error, exit.kind()) << "cut " << cut;
      // rfind from position 0 checks a prefix; the failing record is the one after those already
      // counted.
      EXPECT_EQ(0u, std::string(exit.what()).rfind("AUX.BIN: record " + std::to_string(records + 1) + " at byte ", 0))
          << "cut " << cut << ": " << exit.what();
    }
    int boundary_index = -1;
    for (int i = 0; i < 4; ++i)
      if (k_boundaries[i] == cut) boundary_index = i;
    // A cut fails exactly when it is not a boundary.
    EXPECT_EQ(boundary_index < 0, failed) << "cut " << cut;
    if (boundary_index >= 0) {
      EXPECT_EQ(boundary_index, records) << "cut " << cut;
    }
  }
}

}  // namespace
}  // namespace norax
