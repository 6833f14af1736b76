// The one way out of a run before its normal end.
//
// A stage that must end the run throws RunExit; only the entry point
// (program.cpp) catches it, flushes the report, writes what the console must
// show and picks the exit status. No stage calls exit itself, so every stage
// can be driven in process by tests.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace norax {

enum class ExitKind {
  // One of the completion messages of an abnormal end ("NORAX -- Abnormal
  // Completion" and its siblings): console line on standard output, status 1.
  abnormal_completion,
  // A file-layer error: a missing required file, a record that ends too early,
  // a number that cannot be read. One line on standard error, status 2, no
  // completion message.
  file_error,
};

class RunExit : public std::runtime_error {
 public:
  RunExit(ExitKind kind, std::string message)
      : std::runtime_error(message), m_kind(kind), m_message(std::move(message)) {}
  ExitKind kind() const { return m_kind; }
  // The whole message: what() stops at the first NUL byte, and a message may
  // quote one from an input.
  const std::string& message() const { return m_message; }

 private:
  ExitKind m_kind;
  std::string m_message;
};

// Ends the run with one of the completion messages, written as it stands.
[[noreturn]] inline void abnormal_completion(const std::string& message) {
  throw RunExit(ExitKind::abnormal_completion, message);
}

// Ends the run with a file-layer error: "FILE: where: what".
[[noreturn]] inline void file_error(const std::string& message) {
  throw RunExit(ExitKind::file_error, message);
}

}  // namespace norax
