/*
 * The POSIX side takes full paths from realpath, which follows links and fails for a missing path,
 * and compares folders byte for byte.
 */
#include <climits>
#include <cstdlib>

#include "qmgdist/files/maker_paths.h"

const char FolderSeparator = '/';

bool IsFolderSeparator(char c) { return c == '/'; }

std::string FullPath(const std::string &path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool Inside(const std::string &path, const std::string &folder) {
  if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
    return false;
  // The byte after the prefix must be a separator, so "/a/bc" does not count as inside "/a/b"; the
  // root "/" already ends with one.
  return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}
