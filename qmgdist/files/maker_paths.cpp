#include "qmgdist/files/maker_paths.h"

std::string Within(const std::string &folder, const std::string &name) {
  if (folder.empty() || IsFolderSeparator(folder.back()))
    return folder + name;
  return folder + FolderSeparator + name;
}

std::string FolderOf(const std::string &path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && IsFolderSeparator(trimmed.back()))
    trimmed.pop_back();
  size_t cut = trimmed.size();
  while (cut > 0 && !IsFolderSeparator(trimmed[cut - 1]))
    cut--;
  if (cut == 0)
    return ".";
  return cut == 1 ? trimmed.substr(0, 1) : trimmed.substr(0, cut - 1);
}

std::string IntendedPath(const std::string &path) {
  std::string full = FullPath(path);
  if (!full.empty())
    return full;
  std::string trimmed = path;
  while (trimmed.size() > 1 && IsFolderSeparator(trimmed.back()))
    trimmed.pop_back();
  size_t cut = trimmed.size();
  while (cut > 0 && !IsFolderSeparator(trimmed[cut - 1]))
    cut--;
  std::string folder = FullPath(FolderOf(trimmed));
  return folder.empty() ? "" : Within(folder, trimmed.substr(cut));
}
