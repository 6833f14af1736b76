#include "base/run_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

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
struct PendingFile {
  char temporary[PATH_MAX];
  char final_path[PATH_MAX];
  char display_name[64];
  volatile std::sig_atomic_t live;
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
  if (descriptor < 0 && errno == EACCES && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    // A read-only report of an earlier run is replaced, as any old output is.
    if (::unlink(path.c_str()) == 0)
      descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  }
  if (descriptor < 0) system_error(display_name, "cannot create the file", errno);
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

void add_pending_file(const std::filesystem::path& temporary, const std::filesystem::path& final_path,
                      const std::string& display_name) {
  const std::sig_atomic_t count = g_pending_count;
  if (count >= static_cast<std::sig_atomic_t>(k_max_pending_files) || temporary.native().size() >= PATH_MAX ||
      final_path.native().size() >= PATH_MAX)
    file_error(display_name + ": cannot create the file (too many files or too long a path)");
  PendingFile& entry = g_pending[static_cast<std::size_t>(count)];
  copy_text(entry.temporary, sizeof entry.temporary, temporary.native());
  copy_text(entry.final_path, sizeof entry.final_path, final_path.native());
  copy_text(entry.display_name, sizeof entry.display_name, display_name);
  entry.live = 1;
  g_pending_count = count + 1;
}

void commit_pending_files() {
  const std::sig_atomic_t count = g_pending_count;
  for (std::sig_atomic_t i = 0; i < count; ++i) {
    PendingFile& entry = g_pending[static_cast<std::size_t>(i)];
    if (!entry.live) continue;
    const std::string display_name = entry.display_name;
    check_output_name(entry.final_path, display_name);
    if (::rename(entry.temporary, entry.final_path) != 0) system_error(display_name, "cannot rename the file", errno);
    entry.live = 0;
  }
  g_pending_count = 0;
}

void discard_pending_files() { discard_pending_files_in_signal_handler(); }

void discard_pending_files_in_signal_handler() {
  const std::sig_atomic_t count = g_pending_count;
  for (std::sig_atomic_t i = 0; i < count; ++i) {
    PendingFile& entry = g_pending[static_cast<std::size_t>(i)];
    if (entry.live) ::unlink(entry.temporary);
    entry.live = 0;
  }
  g_pending_count = 0;
}

}  // namespace norax
