// A text file written line by line, every line ending in CR LF.
//
// Used for the report and every export. Lines gather in a buffer of the
// object's own and go to the file a block at a time. Write errors end the run
// with a file-layer error naming the file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace norax {

class TextOutput {
 public:
  TextOutput() = default;
  ~TextOutput();
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  // Creates the file anew (an old one is replaced). `display_name` names it in
  // messages.
  void create(const std::filesystem::path& path, std::string display_name);
  bool is_open() const { return m_file != nullptr; }

  // Writes the text and CR LF.
  void line(std::string_view text);
  void close();
  const std::string& name() const { return m_name; }

 private:
  void fail(const char* what);
  // Writes the buffered lines; false when the file takes fewer bytes.
  bool flush();

  std::FILE* m_file = nullptr;
  std::string m_buffer;
  std::string m_name;
};

}  // namespace norax
