/*
 * Writes text files line by line through a C stdio file, ending each line with CR LF and using a
 * 64 KiB buffer. create closes any open file before opening the new one. line does nothing while
 * no file is open. Any failure closes the file and reports the display name, plus the system error
 * text when errno is set, through file_error.
 */
#include "report/text_output.h"

#include <cerrno>
#include <cstring>

#include "run/run_exit.h"

namespace norax {

TextOutput::~TextOutput() {
  if (m_file != nullptr) std::fclose(m_file);
}

void TextOutput::create(const std::filesystem::path& path, std::string display_name) {
  close();
  m_name = std::move(display_name);
  m_file = std::fopen(path.c_str(), "wb");
  if (m_file == nullptr) fail("cannot create the file");
  static_cast<void>(std::setvbuf(m_file, nullptr, _IOFBF, 1 << 16));
}

void TextOutput::line(std::string_view text) {
  if (m_file == nullptr) return;
  if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size() ||
      std::fwrite("\r\n", 1, 2, m_file) != 2)
    fail("write failed");
}

void TextOutput::close() {
  if (m_file == nullptr) return;
  std::FILE* file = m_file;
  // m_file is cleared before fclose, so fail, if reached, does not close the same file again.
  m_file = nullptr;
  if (std::fclose(file) != 0) fail("write failed");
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
