/*
 * Joins and splits paths as the maker typed them, and turns a path that may not exist yet into a
 * full one. IntendedPath resolves the path's folder through the platform's FullPath and puts the
 * last name back. Trimmed drops trailing separators first, so "a/b/" splits like "a/b".
 */
#include "qmgdist/files/maker_paths.h"

namespace {

// `path` without the separators that end it (a root keeps its own), and
// where its last name starts.
std::string Trimmed(const std::string &path, size_t &lastName) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && IsFolderSeparator(trimmed.back()))
    trimmed.pop_back();
  lastName = trimmed.size();
  while (lastName > 0 && !IsFolderSeparator(trimmed[lastName - 1]))
    lastName--;
  return trimmed;
}

} // namespace

std::string Within(const std::string &folder, const std::string &name) {
  if (folder.empty() || IsFolderSeparator(folder.back()))
    return folder + name;
  return folder + FolderSeparator + name;
}

std::string FolderOf(const std::string &path) {
  size_t lastName;
  std::string trimmed = Trimmed(path, lastName);
  if (lastName == 0)
    return ".";
  // A name right under the root, such as "/x" (lastName 1), keeps the root "/" as its folder;
  // "a/b" (lastName 2) gives "a" without the separator.
  return lastName == 1 ? trimmed.substr(0, 1) : trimmed.substr(0, lastName - 1);
}

std::string IntendedPath(const std::string &path) {
  std::string full = FullPath(path);
  if (!full.empty())
    return full;
  size_t lastName;
  std::string trimmed = Trimmed(path, lastName);
  std::string folder = FullPath(FolderOf(trimmed));
  return folder.empty() ? "" : Within(folder, trimmed.substr(lastName));
}
