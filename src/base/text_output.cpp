#include "base/text_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/run_exit.h"
#include "base/run_files.h"

namespace norax {

namespace {

constexpr std::size_t k_buffer_bytes = std::size_t{1} << 20;

}  // namespace

TextOutput::~TextOutput() { close_quietly(); }

bool TextOutput::flush() {
  bool written = m_used == 0 || std::fwrite(m_buffer.data(), 1, m_used, m_file) == m_used;
  m_used = 0;
  return written;
}

void TextOutput::create(const std::filesystem::path& path, std::string display_name) {
  close();
  std::FILE* file = create_output(path, display_name);
  attach(file, std::move(display_name));
}

void TextOutput::create_pending(const std::filesystem::path& path, std::string display_name) {
  check_output_name(path, display_name);
  const std::filesystem::path temporary = path.string() + k_partial_suffix;
  check_output_name(temporary, display_name);
  // The temporary name is pending before the file exists, so that a signal
  // at any moment finds every file this program made; should the file not
  // be made, the name is no longer pending.
  add_pending_file(temporary, path, display_name);
  try {
    create(temporary, display_name);
  } catch (...) {
    drop_pending_file(temporary);
    throw;
  }
}

void TextOutput::attach(std::FILE* file, std::string display_name) {
  close();
  m_name = std::move(display_name);
  m_file = file;
  // The object buffers the lines itself.
  static_cast<void>(std::setvbuf(m_file, nullptr, _IONBF, 0));
  m_used = 0;
  if (m_buffer.size() < k_buffer_bytes) m_buffer.resize(k_buffer_bytes);
}

char* TextOutput::room(std::size_t bytes) {
  if (m_file == nullptr) {  // nothing is written: the bytes go to the buffer and are dropped
    m_used = 0;
    if (m_buffer.size() < bytes) m_buffer.resize(bytes);
    return m_buffer.data();
  }
  if (m_buffer.size() - m_used < bytes) {
    if (!flush()) fail("write failed");
    if (m_buffer.size() < bytes) m_buffer.resize(bytes);
  }
  return m_buffer.data() + m_used;
}

void TextOutput::line(std::string_view text) {
  if (m_file == nullptr) return;
  char* out = room(text.size() + 2);
  out = std::copy(text.begin(), text.end(), out);
  *out++ = '\r';
  *out++ = '\n';
  commit(out);
}

void TextOutput::close() {
  if (m_file == nullptr) return;
  if (!flush()) fail("write failed");
  std::FILE* file = m_file;
  m_file = nullptr;
  if (std::fclose(file) != 0) fail("write failed");
}

void TextOutput::close_quietly() {
  if (m_file == nullptr) return;
  static_cast<void>(flush());
  std::fclose(m_file);
  m_file = nullptr;
}

void TextOutput::fail(const char* what) {
  std::string message = m_name + ": " + what;
  if (errno != 0) message += std::string(" (") + std::strerror(errno) + ")";
  if (m_file != nullptr) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  file_error(message);
}

}  // namespace norax
