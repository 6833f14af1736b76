/*
 * Gives a run a working file with no name and reads its contents back. The constructor marks the
 * name as pending, creates the file exclusively and unlinks it at once, keeping only the
 * descriptor. Appends collect in a buffer and are written with pwrite at m_written, the end of the
 * flushed bytes; read uses pread at any offset below that. ScratchReader copies one range of a
 * ScratchFile into its own block and hands out fixed-size records from it.
 */
#include "base/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/run_exit.h"
#include "base/run_files.h"

namespace norax {
namespace {

// 65536 bytes: the buffer's capacity, and the size from which an append skips the buffer.
constexpr std::size_t k_append_block_bytes = std::size_t{1} << 16;

}  // namespace

ScratchFile::ScratchFile(const std::filesystem::path& dir, const std::string& output_name) : m_name(output_name) {
  const std::filesystem::path path = dir / (output_name + ".scratch" + k_partial_suffix);
  check_output_name(path, output_name);
  // The pending and final names are the same, and the name is dropped from the list right after
  // the unlink, so a commit never renames it.
  add_pending_file(path, path, output_name);
  // A leftover regular file from an earlier run would make the O_EXCL open fail.
  remove_regular_file(path, output_name);
  m_descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // Saved because unlink and drop_pending_file may change errno before fail reports it.
  const int error = errno;
  if (m_descriptor >= 0) ::unlink(path.c_str());
  drop_pending_file(path);
  if (m_descriptor < 0) {
    errno = error;
    fail("cannot create a working file");
  }
  m_buffer.reserve(k_append_block_bytes);
}

ScratchFile::~ScratchFile() {
  if (m_descriptor >= 0) ::close(m_descriptor);
}

void ScratchFile::append(const void* bytes, std::size_t size) {
  const char* from = static_cast<const char*>(bytes);
  if (size >= k_append_block_bytes) {
    // A large block goes to the file as it stands, without a copy.
    flush();
    write_at(from, size, m_written);
    m_written += size;
    return;
  }
  while (size > 0) {
    if (m_buffer.size() == k_append_block_bytes) flush();
    // With 65000 bytes buffered, a 1000-byte append takes 536 bytes, flushes, then takes 464.
    const std::size_t take = std::min(size, k_append_block_bytes - m_buffer.size());
    m_buffer.insert(m_buffer.end(), from, from + take);
    from += take;
    size -= take;
  }
}

void ScratchFile::flush() {
  write_at(m_buffer.data(), m_buffer.size(), m_written);
  m_written += m_buffer.size();
  m_buffer.clear();
}

void ScratchFile::write_at(const char* bytes, std::size_t size, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = ::pwrite(m_descriptor, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (wrote < 0 && errno == EINTR) continue;
    // A write of zero bytes is a failure, so the loop cannot spin forever.
    if (wrote <= 0) fail("cannot write a working file");
    done += static_cast<std::size_t>(wrote);
  }
}

void ScratchFile::read(std::uint64_t offset, void* out, std::size_t size) const {
  char* to = static_cast<char*>(out);
  while (size > 0) {
    const ssize_t got = ::pread(m_descriptor, to, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // End of file before `size` bytes: errno is cleared so the message gets no system text.
      if (got == 0) errno = 0;
      fail("cannot read a working file");
    }
    to += got;
    offset += static_cast<std::uint64_t>(got);
    size -= static_cast<std::size_t>(got);
  }
}

void ScratchFile::fail(const char* what) const {
  std::string message = m_name + ": " + what;
  if (errno != 0) message += std::string(" (") + std::strerror(errno) + ")";
  file_error(message);
}

ScratchReader::ScratchReader(const ScratchFile& file, std::uint64_t begin, std::uint64_t end,
                             std::size_t block_bytes)
    : m_file(&file), m_next(begin), m_end(end), m_block(block_bytes) {}

const char* ScratchReader::next(std::size_t size) {
  if (m_filled - m_at < size) {
    if (m_next >= m_end) return nullptr;
    // What is left of the block (never a whole record at the end of a range
    // of whole records) goes to its front.
    std::memmove(m_block.data(), m_block.data() + m_at, m_filled - m_at);
    m_filled -= m_at;
    m_at = 0;
    const std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(m_block.size() - m_filled, m_end - m_next));
    m_file->read(m_next, m_block.data() + m_filled, take);
    m_next += take;
    m_filled += take;
    if (m_filled < size) return nullptr;
  }
  const char* record = m_block.data() + m_at;
  m_at += size;
  return record;
}

}  // namespace norax
