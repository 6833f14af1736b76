/*
 * Writes a network and its side files as one OutputSet. The constructor checks every name, network
 * and side_file write into the set while recording which side files were written, and commit
 * removes stale side files before the set renames everything.
 */
#include "net_outputs.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/run_exit.h"
#include "net_csv.h"

namespace norax::tools {

NetworkOutputs::NetworkOutputs(const std::string& network_path)
    : m_network(network_path), m_set(inputs_read()) {
  set_stage("writing " + network_path);
  m_set.check(network_path, network_path);
  // All side names are checked even when this build writes fewer of them, since commit may remove
  // any of them.
  for (const char* name : k_side_file_names) m_set.check(side_path(name), side_path(name));
}

std::string NetworkOutputs::side_path(const char* name) const { return folder_of(m_network) + name; }

void NetworkOutputs::network(std::string_view bytes) {
  set_stage("writing " + m_network);
  m_set.write(m_network, m_network, bytes);
}

void NetworkOutputs::side_file(const char* name, std::string_view text) {
  const std::string path = side_path(name);
  set_stage("writing " + path);
  m_set.write(path, path, text);
  m_written.emplace_back(name);
}

void NetworkOutputs::commit() {
  std::vector<std::string> removed;
  for (const char* name : k_side_file_names) {
    // Written files are kept, and an unwritten one is removed only if something exists at its
    // path; lstat does not follow a symbolic link, so a link there also counts.
    if (std::find(m_written.begin(), m_written.end(), name) != m_written.end()) continue;
    const std::string path = side_path(name);
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) continue;
    m_set.remove(path, path);
    removed.push_back(path);
  }
  set_stage("renaming the files of " + m_network);
  m_set.commit();
  // Notes come after the set's commit, so they are given only when the removals have gone through.
  for (const std::string& path : removed) note(path + " of an earlier build removed: it describes another network");
}

}  // namespace norax::tools
