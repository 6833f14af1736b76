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
// Files written under a temporary name are kept in a pending list until the
// run ends: committed (renamed onto their names) when it ends normally,
// removed otherwise, and removed from a signal handler when the process is
// interrupted.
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

// The pending list of files written under temporary names.
void add_pending_file(const std::filesystem::path& temporary, const std::filesystem::path& final_path,
                      const std::string& display_name);
// Renames every pending file onto its name, in the order they were added.
void commit_pending_files();
// Removes every pending file.
void discard_pending_files();
// As discard_pending_files, using only calls that are safe in a signal handler.
void discard_pending_files_in_signal_handler();

}  // namespace norax
