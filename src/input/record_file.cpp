/*
 * Reads a file of length-framed records one at a time: each record is a 4-byte length, that many
 * data bytes, then the same length again. open sets the display name used in messages, the file
 * size and the read position. next then reads records in order, checking each frame against the
 * bytes left and against its trailing copy, and rewind starts over from the first record. The byte
 * offset and record number that next keeps feed every failure message built by fail.
 */
#include "input/record_file.h"

#include "run/run_exit.h"

namespace norax {

RecordFile::~RecordFile() {
  if (m_file != nullptr) std::fclose(m_file);
}

// Closes any file already open first, so one object can be reopened on another path.
void RecordFile::open(const std::filesystem::path& path, std::string display_name) {
  if (m_file != nullptr) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  m_name = std::move(display_name);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) file_error(m_name + ": file not found");
  m_size = std::filesystem::file_size(path, ec);
  m_file = std::fopen(path.c_str(), "rb");
  if (m_file == nullptr || ec) file_error(m_name + ": cannot read the file");
  // A full 1 MiB buffer lets the many small reads of lengths and records share few system reads.
  static_cast<void>(std::setvbuf(m_file, nullptr, _IOFBF, 1 << 20));
  m_position = 0;
  m_record_number = 0;
}

bool RecordFile::read_exact(std::uint8_t* into, std::size_t count) {
  std::size_t got = std::fread(into, 1, count, m_file);
  m_position += got;
  return got == count;
}

bool RecordFile::next(std::vector<std::uint8_t>& data) {
  m_record_offset = m_position;
  ++m_record_number;
  std::uint8_t length_bytes[k_length_bytes];
  std::size_t got = std::fread(length_bytes, 1, k_length_bytes, m_file);
  m_position += got;
  // Only a clean end of file before the first length byte ends the records normally; the record
  // number is taken back so it counts records actually read.
  if (got == 0 && std::feof(m_file)) {
    --m_record_number;
    return false;
  }
  if (got != k_length_bytes) {
    if (std::ferror(m_file)) fail("read error");
    fail("file ends inside the record length (" + std::to_string(got) + " of 4 bytes)");
  }
  std::uint32_t length = load_u32(length_bytes);
  std::uint64_t left = m_size - m_position;
  // Checked before the buffer is resized: with 100 bytes left after the leading length, a length
  // of 97 fails, since 97 plus the 4-byte trailing length is 101.
  if (static_cast<std::uint64_t>(length) + k_length_bytes > left)
    fail("record length " + std::to_string(length) + " but only " + std::to_string(left) +
         " bytes left in the file (data and trailing length)");
  data.resize(length);
  if (length > 0 && !read_exact(data.data(), length)) fail("file ends inside the record");
  if (!read_exact(length_bytes, k_length_bytes)) fail("file ends inside the trailing record length");
  std::uint32_t trailing = load_u32(length_bytes);
  if (trailing != length)
    fail("trailing length " + std::to_string(trailing) + ", expected " + std::to_string(length) + " (leading length)");
  return true;
}

void RecordFile::rewind() {
  std::rewind(m_file);
  m_position = 0;
  m_record_number = 0;
}

void RecordFile::fail(std::string_view what) const {
  file_error(m_name + ": record " + std::to_string(m_record_number) + " at byte " + std::to_string(m_record_offset) +
             ": " + std::string(what));
}

}  // namespace norax
