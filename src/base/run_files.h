// Opening the files of a run, safely in a folder that may hold anything.
//
// Inputs are regular files (a symbolic link to one is followed); a directory,
// FIFO, device or socket at an input's name is an error naming the file, never
// an empty or absent file, and opening one never blocks.
//
// Outputs are created in the run folder itself: an existing symbolic link,
// FIFO, device, socket or directory at an output's name is an error naming it,
// and only regular files are ever deleted or replaced. A new output is always a
// new regular file (created exclusively, never through a link).
//
// Files written under a temporary name (their name and ".partial") are kept
// in a pending list until the run ends: committed (renamed onto their names)
// when it ends normally, removed otherwise, and removed from a signal handler
// when the process is interrupted. A set committed whole (commit_pending_set)
// replaces the files of an earlier set only when every file of the new one is
// in place: on a failure or a signal part-way the new files already renamed
// are removed and the earlier ones put back.
//
// A folder that a program writes a set of outputs into is locked for the time
// it writes (lock_folder), so that two programs never mix their sets.
//
// Every error ends the run with a file-layer error naming the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace norax {

// True when the input exists as a regular file, false when nothing is at its
// name (a dangling link counts as nothing); any other kind of file is an error.
bool input_present(const std::filesystem::path& path, const std::string& display_name);

// Opens an input for reading: a file-layer error when it is missing ("file not
// found"), not a regular file, or unreadable. `size_bytes` receives its size.
std::FILE* open_input(const std::filesystem::path& path, const std::string& display_name, std::uint64_t& size_bytes);

// Creates an output anew: an old regular file of that name is deleted first,
// anything else at the name is an error.
std::FILE* create_output(const std::filesystem::path& path, const std::string& display_name);

// Opens the run's lock file for writing without truncating it (created when
// missing), and takes an exclusive advisory lock on it, which the system
// releases when the process ends. A file-layer error when another process
// holds the lock ("a run is in progress"), or when the name is not a regular
// file. Returns the descriptor; truncate_locked empties the file later.
int open_locked_output(const std::filesystem::path& path, const std::string& display_name);
void truncate_locked(int descriptor, const std::string& display_name);

// What the error is about when `path` is not a regular file: "a directory",
// "a symbolic link", "a FIFO", "a device", "a socket"; empty for a regular file
// or nothing.
std::string_view non_regular_kind(const std::filesystem::path& path, bool follow_links);

// A file-layer error when something other than a regular file is at the
// output's name.
void check_output_name(const std::filesystem::path& path, const std::string& display_name);

// Deletes `path` when it is a regular file; a file-layer error when something
// else is at the name; nothing when nothing is.
void remove_regular_file(const std::filesystem::path& path, const std::string& display_name);

// The suffix of an output's temporary name.
inline constexpr const char* k_partial_suffix = ".partial";

// The pending list of files written under temporary names. Adding a
// temporary name that is already pending adds nothing.
void add_pending_file(const std::filesystem::path& temporary, const std::filesystem::path& final_path,
                      const std::string& display_name);
// Adds to the pending list an earlier file at `path` that the set does not
// write and that must not outlive the set it belonged to: the commit moves it
// aside (to its temporary name) with the other files and deletes it once every
// file is in place; a set that fails leaves it where it was. Something other
// than a regular file at the name or at its temporary name is an error.
void add_pending_removal(const std::filesystem::path& path, const std::string& display_name);
// Takes `temporary` off the pending list without touching the file system
// (a file that could not be made).
void drop_pending_file(const std::filesystem::path& temporary);
// Renames every pending file onto its name (and carries out the pending
// removals), in the order they were added, as one set: an earlier file at a
// name is kept aside (exchanged with the new one) until every file is in
// place, and then deleted. When a rename fails, or a signal comes, before
// that, the new files are removed, those already renamed included, and the
// earlier files are back under their names; the failure is a file-layer
// error naming the file. (Where the file system cannot exchange two names,
// an earlier file is replaced at once and, should the set fail, is gone
// rather than left beside a part of the new set.)
void commit_pending_set();
// Removes every pending file (and, part-way through commit_pending_set, puts
// the earlier files back).
void discard_pending_files();
// As discard_pending_files, using only calls that are safe in a signal handler.
void discard_pending_files_in_signal_handler();

// While an object lives, SIGINT, SIGTERM and SIGHUP discard the pending files
// and end the process with status k_exit_signal_base + the signal's number
// (as a shell reports a process a signal ended); with
// `ignore_file_size_signal` SIGXFSZ is ignored, so that a write past the
// file-size limit fails and is reported instead of killing the process. The
// handlers before it are restored when it goes.
inline constexpr int k_exit_signal_base = 128;
class PendingFilesOnSignals {
 public:
  explicit PendingFilesOnSignals(bool ignore_file_size_signal = false);
  ~PendingFilesOnSignals();
  PendingFilesOnSignals(const PendingFilesOnSignals&) = delete;
  PendingFilesOnSignals& operator=(const PendingFilesOnSignals&) = delete;

 private:
  static constexpr int k_signal_count = 4;
  struct Saved;
  Saved* m_saved;
};

// An exclusive lock on a folder's outputs, held while the object lives (and
// released by the system when the process ends): a file-layer error naming
// the folder when another program holds it ("another program is writing its
// outputs in this folder"), or when the folder cannot be opened.
class FolderLock {
 public:
  FolderLock(const std::filesystem::path& dir, const std::string& display_name);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int m_descriptor = -1;
};

// Inside a catch block: rethrows a RunExit as it is, and ends any other
// exception (exhausted memory above all) with a file-layer error
// "`where`: what went wrong", so that it is one line naming the file.
[[noreturn]] void rethrow_as_file_error(const std::string& where);
// The words for the exception being handled: "out of memory" for
// std::bad_alloc, its own text for another exception.
std::string current_exception_text();

}  // namespace norax
