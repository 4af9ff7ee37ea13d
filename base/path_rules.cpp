/*
 * Text-only path helpers that never touch the file system. The full-path comparisons all go
 * through Split, which turns a drive or share path into a root (drive letter upper-cased) and a
 * list of plain names, or refuses it. DepthBelow then compares two such splits name by name
 * without regard to ASCII case, and the Path* predicates differ only in the depth they accept.
 */
#include "base/path_rules.h"

#include <cstring>
#include <vector>

void SourceFolderFromModulePath(const char *modulePath, char *folder, size_t capacity) {
  if (capacity < 2) {
    if (capacity)
      folder[0] = '\0';
    return;
  }
  // Scanning back from the end finds the last backslash or colon, and kept is the length through
  // it, or 0 when there is none. C:\Games\SETUP.EXE keeps 9 and gives C:\Games\, while D:SETUP.EXE
  // keeps 2 and gets a backslash added, giving D:\.
  size_t length = strlen(modulePath);
  size_t kept = 0;
  for (size_t i = length; i > 0; i--) {
    char c = modulePath[i - 1];
    if (c == '\\' || c == ':') {
      kept = i;
      break;
    }
  }
  // Leave room for the backslash that may be appended and the terminator.
  if (kept > capacity - 2)
    kept = capacity - 2;
  memcpy(folder, modulePath, kept);
  if (kept == 0 || folder[kept - 1] != '\\')
    folder[kept++] = '\\';
  folder[kept] = '\0';
}

void DropTrailingSeparator(char *path, char separator) {
  size_t length = strlen(path);
  if (length < 2 || path[length - 1] != separator)
    return;
  // A separator after a drive colon (C:\), or a path of exactly two separators, counts as a root
  // and keeps its separator; paths shorter than 2 never get here.
  bool atRoot = path[length - 2] == ':' || (length == 2 && path[0] == separator);
  if (!atRoot)
    path[length - 1] = '\0';
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsPlainName(const std::string &name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ')
    return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || strchr("<>:\"|?*\\/", c))
      return false;
  return true;
}

std::string CollapseSeparators(const std::string &path) {
  std::string collapsed;
  // A separator is dropped only when the text so far is at least two characters long and already
  // ends in one, so a share's leading pair survives: "\\srv\\x" becomes "\\srv\x".
  for (char c : path)
    if (!IsSeparator(c) || collapsed.size() < 2 || !IsSeparator(collapsed.back()))
      collapsed += c;
  while (collapsed.size() > 1 && IsSeparator(collapsed.back()) && collapsed[collapsed.size() - 2] != ':')
    collapsed.pop_back();
  return collapsed;
}

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A full path split into its root ("C:" or "\\server\share", upper-cased
// drive letter) and its names.
struct SplitPath {
  std::string root;
  std::vector<std::string> names;
};

bool Split(const char *path, SplitPath &split) {
  split = SplitPath();
  const char *p = path;
  if (IsAsciiLetter(p[0]) && p[1] == ':' && IsSeparator(p[2])) {
    // Clearing bit 0x20 upper-cases an ASCII letter and leaves an upper-case one as it is.
    split.root = std::string(1, static_cast<char>(p[0] & ~0x20)) + ":";
    p += 3;
  } else if (IsSeparator(p[0]) && IsSeparator(p[1])) {
    // A share: the server and share names are plain names, which also keeps
    // out the device forms "\\?\" and "\\.\".
    p += 2;
    std::string part[2];
    // A share with no share name reads an empty second part, which IsPlainName refuses.
    for (std::string &name : part) {
      while (*p && !IsSeparator(*p))
        name += *p++;
      if (!IsPlainName(name))
        return false;
      if (*p)
        p++;
    }
    split.root = "\\\\" + part[0] + "\\" + part[1];
  } else {
    return false;
  }
  while (*p) {
    if (IsSeparator(*p)) {
      p++;
      continue;
    }
    std::string name;
    while (*p && !IsSeparator(*p))
      name += *p++;
    if (!IsPlainName(name))
      return false;
    split.names.push_back(name);
  }
  return true;
}

// How many names `path` has below `folder`, or -1 when it does not lie at or
// below it.
long DepthBelow(const char *path, const char *folder) {
  SplitPath p, f;
  if (!Split(path, p) || !Split(folder, f) || !EqualIgnoringAsciiCase(p.root, f.root) ||
      p.names.size() < f.names.size())
    return -1;
  for (size_t i = 0; i < f.names.size(); i++)
    if (!EqualIgnoringAsciiCase(p.names[i], f.names[i]))
      return -1;
  // The checks above ensure p has at least as many names as f, so C:\QMG\x\y against C:\qmg gives
  // 2.
  return static_cast<long>(p.names.size() - f.names.size());
}

} // namespace

std::string DeviceNameOf(const std::string &name) {
  // Only the text before the first dot counts, with its ending blanks dropped: "com1 .txt" gives
  // COM1, and a name with no dot is taken whole.
  std::string base = UpperAscii(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ')
    base.pop_back();
  bool device = base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" ||
                (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
                 base[3] >= '1' && base[3] <= '9');
  return device ? base : std::string();
}

bool EqualIgnoringAsciiCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); i++) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z')
      x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z')
      y = static_cast<char>(y - 'a' + 'A');
    if (x != y)
      return false;
  }
  return true;
}

bool NormaliseFullPath(const char *path, std::string &normal) {
  SplitPath split;
  if (!Split(path, split))
    return false;
  normal = split.root;
  for (const std::string &name : split.names)
    normal += "\\" + name;
  if (split.names.empty())
    normal += "\\";
  return true;
}

bool PathIsInside(const char *path, const char *folder) { return DepthBelow(path, folder) > 0; }

bool PathIsDirectlyInside(const char *path, const char *folder) { return DepthBelow(path, folder) == 1; }

// The arguments are swapped, so folder must lie at or below path; a depth of 0 means the same
// folder.
bool PathIsFolderOrAbove(const char *path, const char *folder) { return DepthBelow(folder, path) >= 0; }

std::string UpperAscii(std::string text) {
  for (char &c : text)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return text;
}

int CompareIgnoringAsciiCase(const char *a, const char *b) {
  for (;; a++, b++) {
    int x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z')
      x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z')
      y += 'a' - 'A';
    if (x != y || x == 0)
      return x - y;
  }
}

bool NamesNoFolderBelow(const char *relative) {
  for (const char *c = relative; *c; c++)
    if (*c != '\\' && *c != '/' && *c != ' ')
      return false;
  return true;
}

bool ClimbsOutOfItsFolder(const char *relative) {
  bool onlyDotsAndBlanks = true, anyDot = false;
  for (const char *c = relative;; c++) {
    if (*c == '\0' || *c == '\\' || *c == '/') {
      if (onlyDotsAndBlanks && anyDot)
        return true;
      if (*c == '\0')
        return false;
      onlyDotsAndBlanks = true;
      anyDot = false;
    } else if (*c == '.') {
      anyDot = true;
    } else if (*c != ' ') {
      onlyDotsAndBlanks = false;
    }
  }
}
