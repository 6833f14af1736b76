// A set of outputs that stand or fall together: a companion tool's files (a
// network and the files beside it) written fresh under temporary names and
// renamed onto their names as one set at the end (base/run_files.h).
//
//   OutputSet set(inputs);                     // the files the program read
//   set.write(dir / "NET.XXX", "NET.XXX", bytes);
//   set.write(dir / "NXNODES.CSV", ..., text);  // any number of files beside
//   set.remove(dir / "NXNODEMAP.CSV", ...);     // an earlier file not written now
//   set.commit();                               // all of them, or none
//
// Each file is made new (never written through a link or into a FIFO, never in
// place); an output that is one of the inputs, or another file of the set, is
// refused before it is written. While the set lives, its folders are locked
// against another program writing its outputs there, SIGINT, SIGTERM and
// SIGHUP remove the set's files and end the process, and a file-size limit
// makes a write fail instead of killing the process. A set not committed
// (a failure, an exception) is removed whole when the object goes, and the
// files it would have replaced or removed are left as they were.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_files.h"

namespace norax {

// Whether two names are one file: the same device and inode where both exist
// (a link followed), else the same absolute path once links and "." and ".."
// are resolved.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// A file-layer error when `output`, or its temporary name, is one of
// `inputs` ("NAME: the output is one of the inputs (INPUT); ...").
void check_output_not_input(const std::filesystem::path& output, const std::string& display_name,
                            const std::vector<std::filesystem::path>& inputs);

class OutputSet {
 public:
  // `inputs`: the files the program has read or will read; an output that is
  // one of them is an error ("... is also an input").
  explicit OutputSet(std::vector<std::filesystem::path> inputs = {});
  ~OutputSet();
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // Checks an output before anything of the set is written: a file-layer error
  // when it is one of the inputs or of the set's files, or when something
  // other than a regular file is at its name or at its temporary name.
  void check(const std::filesystem::path& path, const std::string& display_name) const;

  // Creates `path` anew under its temporary name as a file of the set and
  // returns it open for writing; the caller writes it and closes it with
  // close(), which reports a failed write.
  std::FILE* create(const std::filesystem::path& path, const std::string& display_name);
  void close(std::FILE* file, const std::string& display_name);
  // The two above with `bytes` as the whole file.
  void write(const std::filesystem::path& path, const std::string& display_name, std::string_view bytes);

  // An earlier file at `path` that this set does not write: removed by the
  // commit, left where it is should the set fail.
  void remove(const std::filesystem::path& path, const std::string& display_name);

  // Renames every file onto its name and carries out the removals, as one set.
  void commit();

 private:
  void lock_folder_of(const std::filesystem::path& path);

  std::vector<std::filesystem::path> m_inputs;
  std::vector<std::filesystem::path> m_files;  // written or removed
  std::vector<std::pair<std::filesystem::path, std::unique_ptr<FolderLock>>> m_locks;
  PendingFilesOnSignals m_signals{/*ignore_file_size_signal=*/true};
  bool m_committed = false;
};

}  // namespace norax
