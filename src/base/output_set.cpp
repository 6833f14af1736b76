/*
 * Gathers outputs into one set that is kept or removed whole. Each create or remove checks the
 * name against the inputs, the set's earlier files and anything but a regular file, locks the
 * name's folder once, records the path and registers it on the pending list of run_files before
 * anything is made on disk. commit hands the whole list to commit_pending_set. The destructor
 * rolls the pending files back unless commit returned.
 */
#include "base/output_set.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/run_exit.h"

namespace norax {

namespace {

// weakly_canonical resolves what exists of the path. On an error, the absolute path tidied of "."
// and ".." is used, so two names that cannot be resolved are still compared by text.
std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::weakly_canonical(path, error);
  if (error) full = std::filesystem::absolute(path, error).lexically_normal();
  return full;
}

// A bare name such as "NET.XXX" has an empty parent; "." then names the working folder, which is
// the one locked.
std::filesystem::path folder_of(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first, second;
  // stat follows links, so a link and its target match by inode. When either name does not exist
  // yet, as a fresh output usually does, the paths are compared instead.
  if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0)
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  return resolved(a) == resolved(b);
}

OutputSet::OutputSet(std::vector<std::filesystem::path> inputs) : m_inputs(std::move(inputs)) {}

OutputSet::~OutputSet() {
  // m_committed is set only after commit_pending_set returns, so a failed commit or an exception
  // leaves the files to be rolled back here.
  if (!m_committed) discard_pending_files();
}

void check_output_not_input(const std::filesystem::path& output, const std::string& display_name,
                            const std::vector<std::filesystem::path>& inputs) {
  // The temporary name is refused too, because create writes there first and remove moves the
  // earlier file there.
  const std::filesystem::path temporary = output.string() + k_partial_suffix;
  for (const std::filesystem::path& input : inputs)
    if (same_file(output, input) || same_file(temporary, input))
      file_error(display_name + ": the output is one of the inputs (" + input.string() +
                 "); an output never replaces an input: give it another name");
}

void OutputSet::check(const std::filesystem::path& path, const std::string& display_name) const {
  const std::filesystem::path temporary = path.string() + k_partial_suffix;
  check_output_not_input(path, display_name, m_inputs);
  for (const std::filesystem::path& file : m_files)
    if (same_file(path, file)) file_error(display_name + ": the output is given twice (" + file.string() + ")");
  check_output_name(path, display_name);
  check_output_name(temporary, display_name + k_partial_suffix);
}

void OutputSet::lock_folder_of(const std::filesystem::path& path) {
  const std::filesystem::path folder = folder_of(path);
  // Folders are compared as files, so "dir" and "dir/." share one lock. A second flock on the same
  // folder through another descriptor would be refused even within this process.
  for (const auto& [locked, lock] : m_locks)
    if (same_file(locked, folder)) return;
  m_locks.emplace_back(folder, std::make_unique<FolderLock>(folder, folder.string()));
}

std::FILE* OutputSet::create(const std::filesystem::path& path, const std::string& display_name) {
  check(path, display_name);
  lock_folder_of(path);
  const std::filesystem::path temporary = path.string() + k_partial_suffix;
  m_files.push_back(path);
  // Pending before the file exists, so that a signal at any moment finds it.
  add_pending_file(temporary, path, display_name);
  try {
    return create_output(temporary, display_name);
  } catch (...) {
    // Only the pending entry goes; the path stays in m_files.
    drop_pending_file(temporary);
    throw;
  }
}

void OutputSet::close(std::FILE* file, const std::string& display_name) {
  const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
  // errno is kept before fclose can change it. When the flush failed, that error is reported; when
  // only fclose failed, its own errno is reported.
  const int error = errno;
  if (std::fclose(file) != 0 || !written)
    file_error(display_name + ": write failed (" + std::strerror(written ? errno : error) + ")");
}

void OutputSet::write(const std::filesystem::path& path, const std::string& display_name, std::string_view bytes) {
  std::FILE* file = create(path, display_name);
  // Empty bytes skip fwrite, leaving an empty file.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    const int error = errno;
    // The temporary file stays pending, so the destructor removes it.
    std::fclose(file);
    file_error(display_name + ": write failed (" + std::strerror(error) + ")");
  }
  close(file, display_name);
}

void OutputSet::remove(const std::filesystem::path& path, const std::string& display_name) {
  check(path, display_name);
  lock_folder_of(path);
  m_files.push_back(path);
  // Nothing on disk changes here; the earlier file is set aside only at commit.
  add_pending_removal(path, display_name);
}

void OutputSet::commit() {
  commit_pending_set();
  m_committed = true;
}

}  // namespace norax
