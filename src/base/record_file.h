// Files of length-framed binary records (the loaded network, the auxiliary
// file).
//
// On disk every record is: a 32-bit little-endian count of the data bytes, the
// data bytes, and the same count again. The reader hands out one record's data
// at a time; a caller that needs fewer bytes than a record holds simply uses
// the first ones, and the next read starts at the next record.
//
// Every length is checked against what the file still holds and against its
// trailing copy. Errors end the run with a file-layer error naming the file,
// the record number and the byte offset.
//
// The file is read in large blocks; a record is handed out where it lies in the
// block, so reading a network costs about as much as copying its bytes once.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace norax {

inline constexpr int k_length_bytes = 4;
inline constexpr int k_frame_bytes = k_length_bytes + k_length_bytes;  // before and after
// The longest record taken, far above what the files need (a network record
// of 500 words, or one link entry of the widest layout, some 10 KB): a record
// is read whole into memory, so a length beyond this is refused before any
// byte of it is read, whatever the file's size.
inline constexpr std::uint32_t k_max_record_bytes = std::uint32_t{1} << 24;
// Bytes read from the file at a time: small enough that a block is still in
// the cache when its links are unpacked.
inline constexpr std::size_t k_record_block_bytes = std::size_t{1} << 18;

// Little-endian decoding; the caller has checked that the bytes are there.
inline std::uint32_t load_u32(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  } else {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }
}
inline std::uint16_t load_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::int32_t load_i32(const std::uint8_t* p) { return static_cast<std::int32_t>(load_u32(p)); }
inline std::int16_t load_i16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens an existing regular file; a file-layer error when it is missing, not
  // a regular file or unreadable.
  void open(const std::filesystem::path& path, std::string display_name);
  // Reads the records of `bytes` as if they were a file named `display_name`,
  // for tests and fuzz targets, which then need no file.
  void open_bytes(std::vector<std::uint8_t> bytes, std::string display_name);
  bool is_open() const { return m_file != nullptr || m_in_memory; }

  // Reads the next record's data into `data`. False at a clean end of file
  // (right at a record boundary); anything else is a file-layer error.
  bool next(std::vector<std::uint8_t>& data);
  // As next(), without a copy: `data` points at the record's `size` bytes in
  // the reader's block, valid until the next call of next(), next_view() or
  // rewind().
  bool next_view(const std::uint8_t*& data, std::size_t& size);
  void rewind();

  // Number (from 1) and byte offset of the record last read.
  int record_number() const { return m_record_number; }
  std::uint64_t record_offset() const { return m_record_offset; }
  const std::string& name() const { return m_name; }

  // Ends the run with "NAME: record N at byte B: what".
  [[noreturn]] void fail(std::string_view what) const;

 private:
  // Makes `count` bytes from the read position lie in the block, reading more
  // of the file as needed; the number that do (fewer only at the end).
  std::size_t fill(std::size_t count);

  std::FILE* m_file = nullptr;
  bool m_in_memory = false;  // the block holds the whole file, from its first byte
  std::vector<std::uint8_t> m_block;  // bytes read ahead; [m_begin, m_end) not yet handed out
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
  std::string m_name;
  std::uint64_t m_size = 0;
  std::uint64_t m_position = 0;
  std::uint64_t m_record_offset = 0;
  int m_record_number = 0;
};

}  // namespace norax
