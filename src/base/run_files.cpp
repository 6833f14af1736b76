#include "base/run_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "base/run_exit.h"

namespace norax {
namespace {

std::string_view kind_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

[[noreturn]] void not_regular_input(const std::string& display_name, std::string_view kind) {
  file_error(display_name + ": not a regular file (" + std::string(kind) + ")");
}

[[noreturn]] void not_regular_output(const std::string& display_name, std::string_view kind) {
  file_error(display_name + ": " + std::string(kind) +
             " is in the way; an output replaces only a regular file of the run folder");
}

[[noreturn]] void system_error(const std::string& display_name, const char* what, int error) {
  file_error(display_name + ": " + what + " (" + std::strerror(error) + ")");
}

// The pending files, in storage a signal handler may read: fixed arrays and a
// count that is raised only after its entry is complete.
constexpr std::size_t k_max_pending_files = 16;
// Where a pending file stands: written under its temporary name; exchanged
// with an earlier file of its name (which is now under the temporary name);
// renamed onto a name where nothing was; renamed over an earlier file that
// could not be kept aside. A removal (an earlier file that the set does not
// write, and that must not outlive the set it belonged to): still to be done;
// the earlier file moved aside under the temporary name.
enum PendingState : std::sig_atomic_t {
  k_gone = 0, k_written, k_exchanged, k_renamed, k_replaced, k_to_remove, k_set_aside
};
struct PendingFile {
  char temporary[PATH_MAX];
  char final_path[PATH_MAX];
  char display_name[64];
  volatile std::sig_atomic_t live;  // a PendingState
};
std::array<PendingFile, k_max_pending_files> g_pending;
volatile std::sig_atomic_t g_pending_count = 0;

void copy_text(char* out, std::size_t size, std::string_view text) {
  std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

std::string_view non_regular_kind(const std::filesystem::path& path, bool follow_links) {
  struct stat info;
  int result = follow_links ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (result != 0) return {};
  return kind_of_mode(info.st_mode);
}

bool input_present(const std::filesystem::path& path, const std::string& display_name) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    // Anything but "nothing there" is left for the open to report.
    return errno != ENOENT && errno != ENOTDIR;
  }
  std::string_view kind = kind_of_mode(info.st_mode);
  if (!kind.empty()) not_regular_input(display_name, kind);
  return true;
}

std::FILE* open_input(const std::filesystem::path& path, const std::string& display_name, std::uint64_t& size_bytes) {
  // Non-blocking, so that a FIFO is refused instead of waited on.
  int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    if (errno == ENOENT || errno == ENOTDIR) file_error(display_name + ": file not found");
    std::string_view kind = non_regular_kind(path, true);
    if (!kind.empty()) not_regular_input(display_name, kind);
    file_error(display_name + ": cannot read the file");
  }
  struct stat info;
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    std::string_view kind = kind_of_mode(info.st_mode);
    ::close(descriptor);
    not_regular_input(display_name, kind.empty() ? std::string_view("not a regular file") : kind);
  }
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(descriptor, "rb");
  if (file == nullptr) {
    ::close(descriptor);
    file_error(display_name + ": cannot read the file");
  }
  size_bytes = static_cast<std::uint64_t>(info.st_size);
  return file;
}

void check_output_name(const std::filesystem::path& path, const std::string& display_name) {
  std::string_view kind = non_regular_kind(path, false);
  if (!kind.empty()) not_regular_output(display_name, kind);
}

void remove_regular_file(const std::filesystem::path& path, const std::string& display_name) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return;
  std::string_view kind = kind_of_mode(info.st_mode);
  if (!kind.empty()) not_regular_output(display_name, kind);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) system_error(display_name, "cannot delete the old file", errno);
}

std::FILE* create_output(const std::filesystem::path& path, const std::string& display_name) {
  remove_regular_file(path, display_name);
  // Exclusive creation never follows a link and never opens a file that is
  // already there, so the output is the new regular file made here.
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (descriptor < 0) system_error(display_name, "cannot create the file", errno);
  std::FILE* file = ::fdopen(descriptor, "wb");
  if (file == nullptr) {
    ::close(descriptor);
    system_error(display_name, "cannot create the file", errno);
  }
  return file;
}

int open_locked_output(const std::filesystem::path& path, const std::string& display_name) {
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0) {
    std::string_view kind = kind_of_mode(info.st_mode);
    if (!kind.empty()) not_regular_output(display_name, kind);
  }
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  // The reason of the first refusal is the one reported: in a folder that
  // cannot be written, the look for an old report finds nothing, which is no
  // reason.
  int open_error = errno;
  if (descriptor < 0 && open_error == EACCES && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    // A read-only report of an earlier run is replaced, as any old output is.
    if (::unlink(path.c_str()) == 0) {
      descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
      open_error = errno;
    }
  }
  if (descriptor < 0) system_error(display_name, "cannot create the file", open_error);
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    not_regular_output(display_name, "something other than a regular file");
  }
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    ::close(descriptor);
    if (error == EWOULDBLOCK) file_error(display_name + ": another run is in progress in this folder");
    system_error(display_name, "cannot lock the file", error);
  }
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return descriptor;
}

void truncate_locked(int descriptor, const std::string& display_name) {
  if (::ftruncate(descriptor, 0) != 0) system_error(display_name, "cannot create the file", errno);
}

namespace {

void add_pending_entry(const std::filesystem::path& temporary, const std::filesystem::path& final_path,
                       const std::string& display_name, PendingState state) {
  const std::sig_atomic_t count = g_pending_count;
  for (std::sig_atomic_t i = 0; i < count; ++i)
    if (g_pending[static_cast<std::size_t>(i)].live && temporary.native() == g_pending[static_cast<std::size_t>(i)].temporary)
      return;
  if (count >= static_cast<std::sig_atomic_t>(k_max_pending_files) || temporary.native().size() >= PATH_MAX ||
      final_path.native().size() >= PATH_MAX)
    file_error(display_name + ": cannot create the file (too many files or too long a path)");
  PendingFile& entry = g_pending[static_cast<std::size_t>(count)];
  copy_text(entry.temporary, sizeof entry.temporary, temporary.native());
  copy_text(entry.final_path, sizeof entry.final_path, final_path.native());
  copy_text(entry.display_name, sizeof entry.display_name, display_name);
  entry.live = state;
  g_pending_count = count + 1;
}

}  // namespace

void add_pending_file(const std::filesystem::path& temporary, const std::filesystem::path& final_path,
                      const std::string& display_name) {
  add_pending_entry(temporary, final_path, display_name, k_written);
}

void add_pending_removal(const std::filesystem::path& path, const std::string& display_name) {
  const std::filesystem::path aside = path.string() + k_partial_suffix;
  check_output_name(path, display_name);
  check_output_name(aside, display_name + k_partial_suffix);
  add_pending_entry(aside, path, display_name, k_to_remove);
}

void drop_pending_file(const std::filesystem::path& temporary) {
  const std::sig_atomic_t count = g_pending_count;
  for (std::sig_atomic_t i = 0; i < count; ++i) {
    PendingFile& entry = g_pending[static_cast<std::size_t>(i)];
    if (entry.live == k_written && temporary.native() == entry.temporary) {
      entry.live = k_gone;
      // The last name added and dropped again (a working file's) frees its
      // place on the list.
      if (i + 1 == count) g_pending_count = count - 1;
    }
  }
}

namespace {

constexpr std::array<int, 3> k_interrupt_signals = {SIGINT, SIGTERM, SIGHUP};

// Holds off the interrupting signals while a pending file changes its state,
// so that the state the handler reads is always the files' own.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : k_interrupt_signals) sigaddset(&held, signal_number);
    ::pthread_sigmask(SIG_BLOCK, &held, &m_before);
  }
  ~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t m_before;
};

bool nothing_at(const char* path) {
  struct stat info;
  return ::lstat(path, &info) != 0 && errno == ENOENT;
}

// Moves the new file of one entry onto its name, keeping an earlier file
// aside under the temporary name where the file system can; the error
// number, or 0.
int move_into_place(PendingFile& entry) {
  const InterruptsHeld held;
  if (entry.live == k_to_remove) {
    if (nothing_at(entry.final_path)) {
      entry.live = k_gone;
      return 0;
    }
    if (::rename(entry.final_path, entry.temporary) != 0) return errno;
    entry.live = k_set_aside;
    return 0;
  }
  if (::renameat2(AT_FDCWD, entry.temporary, AT_FDCWD, entry.final_path, RENAME_EXCHANGE) == 0) {
    entry.live = k_exchanged;
    return 0;
  }
  const int error = errno;
  if (error == ENOENT && nothing_at(entry.final_path)) {
    if (::rename(entry.temporary, entry.final_path) != 0) return errno;
    entry.live = k_renamed;
    return 0;
  }
  if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
    if (::rename(entry.temporary, entry.final_path) != 0) return errno;
    entry.live = k_replaced;
    return 0;
  }
  return error;
}

}  // namespace

void commit_pending_set() {
  const std::sig_atomic_t count = g_pending_count;
  try {
    for (std::sig_atomic_t i = 0; i < count; ++i) {
      PendingFile& entry = g_pending[static_cast<std::size_t>(i)];
      if (entry.live != k_written && entry.live != k_to_remove) continue;
      const std::string display_name = entry.display_name;
      check_output_name(entry.final_path, display_name);
      if (const int error = move_into_place(entry); error != 0)
        system_error(display_name, "cannot rename the file", error);
    }
  } catch (...) {
    discard_pending_files();
    throw;
  }
  // Every file is in place: the set is committed, and the earlier files kept
  // aside go.
  const InterruptsHeld held;
  g_pending_count = 0;
  for (std::sig_atomic_t i = 0; i < count; ++i) {
    PendingFile& entry = g_pending[static_cast<std::size_t>(i)];
    if (entry.live == k_exchanged || entry.live == k_set_aside) ::unlink(entry.temporary);
    entry.live = k_gone;
  }
}

void discard_pending_files() { discard_pending_files_in_signal_handler(); }

void discard_pending_files_in_signal_handler() {
  const std::sig_atomic_t count = g_pending_count;
  // The last first, so that the set goes back the way it came.
  for (std::sig_atomic_t i = count; i-- > 0;) {
    PendingFile& entry = g_pending[static_cast<std::size_t>(i)];
    switch (entry.live) {
      case k_written: ::unlink(entry.temporary); break;
      // The earlier file, under the temporary name, goes back over the new one.
      case k_exchanged:
      case k_set_aside: ::rename(entry.temporary, entry.final_path); break;
      case k_renamed:
      case k_replaced: ::unlink(entry.final_path); break;
      default: break;
    }
    entry.live = k_gone;
  }
  g_pending_count = 0;
}

namespace {

extern "C" void discard_and_end(int signal_number) {
  discard_pending_files_in_signal_handler();
  ::_exit(k_exit_signal_base + signal_number);
}

}  // namespace

struct PendingFilesOnSignals::Saved {
  std::array<struct sigaction, k_signal_count> actions{};
  bool file_size = false;
};

PendingFilesOnSignals::PendingFilesOnSignals(bool ignore_file_size_signal) : m_saved(new Saved) {
  struct sigaction action {};
  action.sa_handler = discard_and_end;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < k_interrupt_signals.size(); ++i)
    ::sigaction(k_interrupt_signals[i], &action, &m_saved->actions[i]);
  if (ignore_file_size_signal) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &m_saved->actions[k_interrupt_signals.size()]);
    m_saved->file_size = true;
  }
}

PendingFilesOnSignals::~PendingFilesOnSignals() {
  for (std::size_t i = 0; i < k_interrupt_signals.size(); ++i)
    ::sigaction(k_interrupt_signals[i], &m_saved->actions[i], nullptr);
  if (m_saved->file_size) ::sigaction(SIGXFSZ, &m_saved->actions[k_interrupt_signals.size()], nullptr);
  delete m_saved;
}

FolderLock::FolderLock(const std::filesystem::path& dir, const std::string& display_name) {
  m_descriptor = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_descriptor < 0) system_error(display_name, "cannot open the folder", errno);
  if (::flock(m_descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(m_descriptor);
    if (error == EWOULDBLOCK) file_error(display_name + ": another program is writing its outputs in this folder");
    system_error(display_name, "cannot lock the folder", error);
  }
}

FolderLock::~FolderLock() {
  if (m_descriptor >= 0) ::close(m_descriptor);
}

std::string current_exception_text() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an unexpected failure";
  }
}

[[noreturn]] void rethrow_as_file_error(const std::string& where) {
  try {
    throw;
  } catch (const RunExit&) {
    throw;
  } catch (...) {
    file_error(where + ": " + current_exception_text());
  }
}

}  // namespace norax
