/*
 * Gives end-to-end tests a private directory and ways to run the programs in it. ScratchDir picks
 * a fresh directory under the system temp path, removes it with everything in it when destroyed,
 * and runs a program there through the shell, with its standard streams passed through hidden
 * files named .norax-test-*; files() passes over those files, and run() deletes them afterwards.
 * norax_in_process runs run_program on the same directory with string streams for its console.
 * RunningProgram forks the program with three pipes, so a test can read its output while it runs,
 * signal it, and then call finish() to close input, drain both outputs and reap it. The remaining
 * helpers split CR LF text, capture a Report's lines and check error messages.
 */
#include "support/scratch_run.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "app/program.h"
#include "base/report.h"
#include "base/run_exit.h"

namespace norax::testing {
namespace {

// A file that cannot be opened copies no characters, so the result is an empty string.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Each embedded quote becomes '\'' (close the quote, an escaped quote, reopen it), so "it's" turns
// into 'it'\''s' and the shell sees one literal word.
std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace

ScratchDir::ScratchDir() {
  std::random_device random;
  std::filesystem::path base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name already exists, so a collision just draws two new
  // random numbers and tries again.
  for (;;) {
    m_path = base / ("norax-test-" + std::to_string(random()) + std::to_string(random()));
    if (std::filesystem::create_directory(m_path)) break;
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // This overload reports failure through ec instead of throwing, which a destructor must not do.
  std::filesystem::remove_all(m_path, ec);
}

void ScratchDir::write(const std::string& name, const std::string& contents) const {
  std::ofstream out(m_path / name, std::ios::binary | std::ios::trunc);
  out << contents;
}

void ScratchDir::write_bytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  std::ofstream out(m_path / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool ScratchDir::exists(const std::string& name) const { return std::filesystem::exists(m_path / name); }

std::string ScratchDir::read(const std::string& name) const { return slurp(m_path / name); }

std::map<std::string, std::string> ScratchDir::files() const {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(m_path))
    if (entry.is_regular_file()) {
      std::string name = entry.path().filename().string();
      // rfind(prefix, 0) == 0 is a starts-with test: it hides run()'s own stdin/stdout/stderr
      // files from what a test compares.
      if (name.rfind(".norax-test-", 0) != 0) out[name] = slurp(entry.path());
    }
  return out;
}

RunResult ScratchDir::run(const std::string& program, const std::vector<std::string>& args, const std::string& epoch,
                          const std::string& input) const {
  write(".norax-test-stdin", input);
  std::string command = "cd " + shell_quote(m_path.string()) + " && ";
  // An empty epoch unsets the variable with env -u, so the program does not inherit a value from
  // the test's own environment.
  if (epoch.empty()) {
    command += "env -u SOURCE_DATE_EPOCH ";
  } else {
    command += "env SOURCE_DATE_EPOCH=";
    command += shell_quote(epoch);
    command += ' ';
  }
  command += shell_quote(program);
  for (const std::string& arg : args) command += " " + shell_quote(arg);
  // The relative names resolve inside the directory because of the leading cd.
  command += " <.norax-test-stdin >.norax-test-stdout 2>.norax-test-stderr";
  int status = std::system(command.c_str());
  RunResult result;
  // A program ended by a signal gives no WEXITSTATUS, so it reports -1.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = slurp(m_path / ".norax-test-stdout");
  result.err = slurp(m_path / ".norax-test-stderr");
  // Removing the stream files leaves the directory holding only what the program wrote, ready for
  // files() or another run.
  for (const char* scratch : {".norax-test-stdin", ".norax-test-stdout", ".norax-test-stderr"})
    std::filesystem::remove(m_path / scratch);
  return result;
}

RunResult ScratchDir::norax_in_process(const std::vector<std::string>& args, const std::string& epoch,
                                       const std::string& input) const {
  std::istringstream in(input);
  std::ostringstream out, err;
  // A null epoch stands for the unset variable, as an empty epoch does in run().
  const RunEnvironment environment{m_path, Console{out, in, err, false}, epoch.empty() ? nullptr : epoch.c_str()};
  RunResult result;
  result.exit_status = run_program(args, environment);
  result.out = out.str();
  result.err = err.str();
  return result;
}

RunningProgram::RunningProgram(const std::filesystem::path& dir, const std::string& program,
                               const std::function<void()>& in_child) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) {
    ADD_FAILURE() << "no pipes";
    return;
  }
  m_pid = ::fork();
  if (m_pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The child closes every original pipe end after dup2. If it kept in[1] open, the child would
    // never see end of input when the parent closes m_in.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    // _exit leaves the inherited stdio buffers and atexit handlers of the test process alone.
    // Status 127 matches the one for a failed exec.
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::setenv("SOURCE_DATE_EPOCH", "1173085445", 1);
    // This runs after chdir and setenv, so limits or signal settings made here apply to the
    // program exec replaces it with.
    if (in_child) in_child();
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  m_in = in[1];
  m_out = out[0];
  m_err = err[0];
}

RunningProgram::~RunningProgram() {
  // m_in is -1 once finish() has run, so only a program never finished is killed here; finish()
  // then reaps it.
  if (m_pid > 0 && m_in >= 0) {
    ::kill(m_pid, SIGKILL);
    finish();
  }
}

bool RunningProgram::wait_for_output(const std::string& text) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Output accumulates in m_out_text across calls, so text read here is also part of what finish()
  // returns.
  while (m_out_text.find(text) == std::string::npos) {
    pollfd watched{m_out, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
    // left.count() is the time remaining to the 20-second deadline. A poll timeout or error
    // returns false, and so does a read of 0, which is end of file.
    if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t got = ::read(m_out, buffer, sizeof buffer);
    if (got <= 0) return false;
    m_out_text.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

void RunningProgram::send_signal(int signal_number) const { ::kill(m_pid, signal_number); }

RunResult RunningProgram::finish() {
  ::close(m_in);
  m_in = -1;
  auto drain = [](int fd, std::string& into) {
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) into.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
  };
  drain(m_out, m_out_text);
  drain(m_err, m_err_text);
  ::waitpid(m_pid, &m_wait_status, 0);
  RunResult result;
  result.exit_status = WIFEXITED(m_wait_status) ? WEXITSTATUS(m_wait_status) : -1;
  result.out = m_out_text;
  result.err = m_err_text;
  return result;
}

// For example, "a\r\nb\r\n" gives {"a","b"}, while "a\r\nb" gives the same lines plus a test
// failure. Empty contents give no lines.
std::vector<std::string> crlf_lines(const std::string& contents) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line does not end in CR LF: \"" << contents.substr(start) << "\"";
      lines.push_back(contents.substr(start));
      break;
    }
    std::string line = contents.substr(start, end - start);
    // A lone LF inside a CR LF line fails the test, but the line is still kept.
    EXPECT_EQ(line.find('\n'), std::string::npos) << "bare LF inside line " << lines.size() + 1;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> report_lines(const std::function<void(Report&)>& write) {
  ScratchDir dir;
  Report report;
  report.create(dir.path());
  write(report);
  report.close();
  // The report is closed before it is read, so everything it wrote is in the file.
  return crlf_lines(dir.read(k_report_file_name));
}

void expect_in_order(const std::string& text, const std::vector<std::string>& parts) {
  std::size_t at = 0;
  // Each part is searched for from where the previous part was found. The check stops at the first
  // part that is missing, with one failure.
  for (const std::string& part : parts) {
    std::size_t found = text.find(part, at);
    if (found == std::string::npos) {
      ADD_FAILURE() << "\"" << part << "\" does not follow the parts before it";
      return;
    }
    at = found;
  }
}

std::string file_error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunExit& exit) {
    EXPECT_EQ(ExitKind::file_error, exit.kind());
    return exit.what();
  }
  ADD_FAILURE() << "no file-layer error";
  return "";
}

}  // namespace norax::testing
