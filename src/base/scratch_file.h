// A file of a program's own working data, for work too large to hold in
// memory (sorted runs, partitions of a file being merged).
//
// It is made in the output folder under the name of the output it works for
// and ".scratch" and ".partial", and its name is removed at once: the file has
// no name while it is used, and the system frees its space when it is closed
// or the process ends, however it ends. Made while the name is pending
// (base/run_files.h), so that a signal between the two removes it too.
//
// Bytes are appended through a buffer of the object's own and read back at
// any offset (once flushed). Errors end the run with a file-layer error naming
// the output the file works for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace norax {

class ScratchFile {
 public:
  // Makes the file in `dir` for the output named `output_name`.
  ScratchFile(const std::filesystem::path& dir, const std::string& output_name);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Appends bytes; they reach the file a block at a time (a block's worth or
  // more at once, as they stand).
  void append(const void* bytes, std::size_t size);
  // Writes what is buffered.
  void flush();
  // Bytes appended so far (flushed or not).
  std::uint64_t size() const { return m_written + m_buffer.size(); }
  // Reads `size` bytes from `offset` (flushed bytes only) into `out`.
  void read(std::uint64_t offset, void* out, std::size_t size) const;

 private:
  void write_at(const char* bytes, std::size_t size, std::uint64_t offset);
  [[noreturn]] void fail(const char* what) const;

  int m_descriptor = -1;
  std::string m_name;
  std::vector<char> m_buffer;
  std::uint64_t m_written = 0;
};

// Reads a range of a scratch file from its start to its end, a block at a
// time: for the runs of a merge, each read in turn.
class ScratchReader {
 public:
  ScratchReader(const ScratchFile& file, std::uint64_t begin, std::uint64_t end, std::size_t block_bytes);
  // The next `size` bytes, or null at the end of the range; valid until the
  // next call. `size` is at most the block size, and the range a whole number
  // of such records.
  const char* next(std::size_t size);

 private:
  const ScratchFile* m_file;
  std::uint64_t m_next, m_end;
  std::vector<char> m_block;
  std::size_t m_at = 0, m_filled = 0;
};

}  // namespace norax
