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

// Whether this build runs under AddressSanitizer: the programs it builds then
// reserve more address space than a test's limit on it allows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool k_sanitized = true;
#else
inline constexpr bool k_sanitized = false;
#endif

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
  // Runs norax's run_program in this process, on this directory with string
  // streams for its console: the same run and exit status without a process
  // of its own (so nothing of signals or of how a process ends).
  RunResult norax_in_process(const std::vector<std::string>& args = {}, const std::string& epoch = "1173085445",
                             const std::string& input = "") const;

 private:
  std::filesystem::path m_path;
};

// A program started in a scratch directory with pipes on its standard input,
// output and error, for tests that act while it runs: wait for a text on its
// output, send it a signal, then collect how it ended.
class RunningProgram {
 public:
  // Starts `program` in `dir` with SOURCE_DATE_EPOCH set; `in_child` runs in
  // the new process just before the program replaces it (limits, signals).
  RunningProgram(const std::filesystem::path& dir, const std::string& program,
                 const std::function<void()>& in_child = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Reads standard output until it holds `text`; false when the program
  // closes it first or 20 seconds pass.
  bool wait_for_output(const std::string& text);
  void send_signal(int signal_number) const;
  // Closes standard input, reads what is left and waits for the end.
  RunResult finish();
  // How the process ended as waitpid reports it.
  int wait_status() const { return m_wait_status; }

 private:
  int m_pid = -1;
  int m_in = -1, m_out = -1, m_err = -1;
  std::string m_out_text, m_err_text;
  int m_wait_status = 0;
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
