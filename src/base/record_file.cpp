/*
 * Reads length-framed records from a file or from bytes in memory through one block. fill keeps
 * [m_begin, m_end) as the bytes not yet handed out, sliding them to the front and reading behind
 * them. next_view checks the leading length against the bytes the file still holds and against the
 * cap, fills the whole frame, checks the trailing length and hands out a pointer into the block.
 * m_position and m_record_number feed the messages of fail. open or open_bytes must come first.
 */
#include "base/record_file.h"

#include "base/run_exit.h"
#include "base/run_files.h"

namespace norax {

RecordFile::~RecordFile() {
  if (m_file != nullptr) std::fclose(m_file);
}

void RecordFile::open(const std::filesystem::path& path, std::string display_name) {
  if (m_file != nullptr) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  // The old block is kept for reuse; m_begin and m_end at 0 mark it empty.
  m_in_memory = false;
  m_name = std::move(display_name);
  m_file = open_input(path, m_name, m_size);
  // The reader keeps its own block; stdio would only copy the bytes once more.
  static_cast<void>(std::setvbuf(m_file, nullptr, _IONBF, 0));
  m_position = 0;
  m_record_number = 0;
  m_begin = m_end = 0;
}

void RecordFile::open_bytes(std::vector<std::uint8_t> bytes, std::string display_name) {
  if (m_file != nullptr) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  m_in_memory = true;
  m_name = std::move(display_name);
  // The whole vector is the unread data, so fill never reads.
  m_block = std::move(bytes);
  m_size = m_block.size();
  m_position = 0;
  m_record_number = 0;
  m_begin = 0;
  m_end = m_block.size();
}

std::size_t RecordFile::fill(std::size_t count) {
  if (m_end - m_begin >= count) return count;
  // In memory nothing more can come, so the shortfall is returned as it is.
  if (m_in_memory) return m_end - m_begin;
  // Move what is left to the front and read behind it, a block at a time.
  if (m_begin > 0) {
    std::memmove(m_block.data(), m_block.data() + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
  }
  // A record longer than the block grows it to the whole frame. The block never shrinks.
  if (m_block.size() < count) m_block.resize(count);
  if (m_block.size() < k_record_block_bytes) m_block.resize(k_record_block_bytes);
  // m_begin is 0 here, so m_end counts the bytes available. fread may return fewer bytes than
  // asked, hence the loop.
  while (m_end < count) {
    std::size_t got = std::fread(m_block.data() + m_end, 1, m_block.size() - m_end, m_file);
    m_end += got;
    if (got == 0) break;
  }
  // For example, with 3 bytes left and a count of 4, the result is 3.
  return m_end - m_begin < count ? m_end - m_begin : count;
}

bool RecordFile::next_view(const std::uint8_t*& data, std::size_t& size) {
  // The offset is taken before reading, so an error names the start of the frame.
  m_record_offset = m_position;
  ++m_record_number;
  std::size_t got = fill(k_length_bytes);
  // No byte at a record boundary without a read error is a clean end. The number is put back so
  // that record_number() still names the last record read.
  if (got == 0 && !(m_file != nullptr && std::ferror(m_file))) {
    --m_record_number;
    return false;
  }
  if (got != k_length_bytes) {
    m_position += got;
    if (m_file != nullptr && std::ferror(m_file)) fail("read error");
    fail("file ends inside the record length (" + std::to_string(got) + " of 4 bytes)");
  }
  std::uint32_t length = load_u32(m_block.data() + m_begin);
  m_position += k_length_bytes;
  std::uint64_t left = m_size > m_position ? m_size - m_position : 0;
  // The sum is made in 64 bits so that a length near 2^32 cannot wrap. For example, with m_size
  // 100 and m_position 4, left is 96: a length of 92 fits, 93 fails.
  if (static_cast<std::uint64_t>(length) + k_length_bytes > left)
    fail("record length " + std::to_string(length) + " but only " + std::to_string(left) +
         " bytes left in the file (data and trailing length)");
  if (length > k_max_record_bytes)
    fail("record length " + std::to_string(length) + " is beyond the largest record of the file (" +
         std::to_string(k_max_record_bytes) + " bytes)");
  // m_begin still points at the leading length, so the frame is filled whole; a length of 10 gives
  // 18 bytes.
  const std::size_t framed = std::size_t{length} + k_frame_bytes;
  got = fill(framed);
  if (got < framed) {
    // The file is shorter than when it was opened.
    if (got < std::size_t{length} + k_length_bytes) fail("file ends inside the record");
    fail("file ends inside the trailing record length");
  }
  const std::uint8_t* record = m_block.data() + m_begin;
  std::uint32_t trailing = load_u32(record + k_length_bytes + length);
  // The leading length was counted earlier, so only the data and the trailing copy are added.
  m_position += std::uint64_t{length} + k_length_bytes;
  m_begin += framed;
  if (trailing != length)
    fail("trailing length " + std::to_string(trailing) + ", expected " + std::to_string(length) + " (leading length)");
  // The pointer lies in m_block, which the next fill may move or resize.
  data = record + k_length_bytes;
  size = length;
  return true;
}

bool RecordFile::next(std::vector<std::uint8_t>& data) {
  const std::uint8_t* view = nullptr;
  std::size_t size = 0;
  if (!next_view(view, size)) return false;
  // The data is copied out, so it outlasts later reads.
  data.assign(view, view + size);
  return true;
}

void RecordFile::rewind() {
  m_position = 0;
  m_record_number = 0;
  if (m_in_memory) {
    m_begin = 0;
    m_end = m_block.size();
    return;
  }
  // std::rewind also clears the stream's error and end indicators. The emptied block makes the
  // next fill read from the first byte.
  std::rewind(m_file);
  m_begin = m_end = 0;
}

void RecordFile::fail(std::string_view what) const {
  file_error(m_name + ": record " + std::to_string(m_record_number) + " at byte " + std::to_string(m_record_offset) +
             ": " + std::string(what));
}

}  // namespace norax
