// A text file written line by line, every line ending in CR LF.
//
// Used for the report and every export. Lines gather in a buffer of the
// object's own and go to the file a block at a time (1 MiB, or the longest
// line when that is longer). Write errors end the run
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
  // Text formed in place in the buffer, for writers of millions of records:
  // room() gives room for `bytes` more bytes (writing out what is buffered
  // when it lacks them), and commit() takes the bytes written there up to
  // `end`. Line ends are the writer's own ("\r\n").
  char* room(std::size_t bytes);
  void commit(const char* end) { m_used = static_cast<std::size_t>(end - m_buffer.data()); }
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
  std::string m_buffer;  // bytes from 0 to m_used are the text not yet written
  std::size_t m_used = 0;
  std::string m_name;
};

}  // namespace norax
