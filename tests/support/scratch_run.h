// End-to-end runs of the built programs in a fresh scratch directory.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace norax {
class Report;
}

namespace norax::testing {

struct RunResult {
  int exit_status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  void write(const std::string& name, const std::string& contents) const;
  void write_bytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  bool exists(const std::string& name) const;
  std::string read(const std::string& name) const;
  // Every regular file of the directory, by name, as bytes.
  std::map<std::string, std::string> files() const;

  // Runs `program` with `args` here, SOURCE_DATE_EPOCH set to `epoch` (unset
  // when empty), standard input from `input`.
  RunResult run(const std::string& program, const std::vector<std::string>& args = {},
                const std::string& epoch = "1173085445", const std::string& input = "") const;
  // Runs norax.
  RunResult norax(const std::vector<std::string>& args = {}, const std::string& epoch = "1173085445",
                  const std::string& input = "") const {
    return run(NORAX_EXE, args, epoch, input);
  }

 private:
  std::filesystem::path m_path;
};

// Splits a file written with CR LF line ends into its lines; fails the test
// when a line ends otherwise.
std::vector<std::string> crlf_lines(const std::string& contents);

// The lines that `write` puts into a report created in a scratch directory.
std::vector<std::string> report_lines(const std::function<void(Report&)>& write);

// Checks that `parts` stand in `text` in this order.
void expect_in_order(const std::string& text, const std::vector<std::string>& parts);

// The message of the file-layer error that `action` ends in; fails the test
// when it ends otherwise.
std::string file_error_of(const std::function<void()>& action);

}  // namespace norax::testing
