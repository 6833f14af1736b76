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

  // Creates the file anew in its folder (an old regular file is replaced;
  // anything else at the name is an error). `display_name` names it in
  // messages.
  void create(const std::filesystem::path& path, std::string display_name);
  // Creates the file under its temporary name (`path` and ".partial") and
  // adds it to the pending list (base/run_files.h), to be renamed onto
  // `path` when the run's outputs are committed. Something other than a
  // regular file at `path` is an error before anything is created.
  void create_pending(const std::filesystem::path& path, std::string display_name);
  // Writes to a file opened elsewhere; the object closes it.
  void attach(std::FILE* file, std::string display_name);
  bool is_open() const { return m_file != nullptr; }

  // Writes the text and CR LF.
  void line(std::string_view text);
  void close();
  // Writes what is buffered and closes the file, reporting nothing: for the
  // files still open when the run has already reported its failure.
  void close_quietly();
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
