#include <cstdlib>

#include "base/path_rules.h"
#include "qmgdist/files/maker_paths.h"

const char FolderSeparator = '\\';

bool IsFolderSeparator(char c) { return c == '/' || c == '\\'; }

std::string FullPath(const std::string &path) {
  char full[_MAX_PATH];
  return _fullpath(full, path.c_str(), sizeof full) ? std::string(full) : std::string();
}

// Windows names a file without regard to the case of its letters, and
// takes either separator.
bool Inside(const std::string &path, const std::string &folder) {
  if (folder.empty() || path.size() < folder.size() || !EqualIgnoringAsciiCase(path.substr(0, folder.size()), folder))
    return false;
  return path.size() == folder.size() || IsFolderSeparator(path[folder.size()]) || IsFolderSeparator(folder.back());
}
