// What every fuzz target shares: a scratch folder of its own for the files a
// reader takes by name, a console on string streams, one input cut into
// several files, and the one way out a reader may take (RunExit for the run
// and norax-compare, Failure for norax-net). Anything else that escapes a
// reader (a crash, a sanitizer report, an exception of another kind) ends the
// fuzzer with a finding.
//
// Each target defines LLVMFuzzerTestOneInput. Built with clang and libFuzzer
// it is a fuzzer (tools/fuzz-smoke.sh); built with fuzz/replay_main.cpp it
// replays the saved corpus of the target as a ctest case.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/console.h"
#include "base/run_exit.h"

namespace norax::fuzz {

// A folder under the system's temporary folder, made once per process and
// emptied before every input.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "norax-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    m_path = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& path() const { return m_path; }

  void clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(m_path)) std::filesystem::remove_all(entry.path());
  }
  void write(const std::string& name, std::string_view bytes) const {
    std::ofstream file(m_path / name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) std::abort();
  }

 private:
  std::filesystem::path m_path;
};

// The one scratch folder of the process, removed at its end.
inline const Scratch& scratch() {
  static const Scratch folder;
  return folder;
}

struct StringConsole {
  std::ostringstream out, err;
  std::istringstream in;
  Console console{out, in, err};
};

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Runs `read`; a RunExit is an ordinary end for hostile input, but its message
// must never be empty.
template <typename Read>
void run_reader(Read&& read) {
  try {
    read();
  } catch (const RunExit& exit) {
    if (std::string_view(exit.what()).empty()) std::abort();
  }
}

// Standard error swallowed while it lives: norax-net says what it read there.
class QuietErrors {
 public:
  QuietErrors() : m_saved(std::cerr.rdbuf(m_sink.rdbuf())) {}
  ~QuietErrors() { std::cerr.rdbuf(m_saved); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  std::ostringstream m_sink;
  std::streambuf* m_saved;
};

// The line that separates the files of an input that holds several.
inline constexpr std::string_view k_file_separator = "\n@@\n";

// The first `count` files of an input, cut at k_file_separator; the last file
// takes the rest, and files past the end of the input are empty.
inline std::vector<std::string_view> files_of(std::string_view text, std::size_t count) {
  std::vector<std::string_view> files;
  while (files.size() + 1 < count) {
    const std::size_t at = text.find(k_file_separator);
    if (at == std::string_view::npos) break;
    files.push_back(text.substr(0, at));
    text.remove_prefix(at + k_file_separator.size());
  }
  files.push_back(text);
  files.resize(count);
  return files;
}

}  // namespace norax::fuzz
