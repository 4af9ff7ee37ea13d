/*
 * Gives Windows an lstat that stats the path as usual, then reports any reparse point, such as a
 * junction or symbolic link, as a link.
 */
#include "qmgdist/build/posix_calls_win.h"

#include <windows.h>

int lstat(const char *path, struct stat *info) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return stat(path, info); // the C runtime's failure and errno
  if (stat(path, info) != 0)
    return -1;
  // Only the type bits are replaced, so S_ISDIR turns false while the other fields stay as stat
  // filled them.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    info->st_mode = static_cast<unsigned short>((info->st_mode & ~0xF000) | S_IFLNK);
  return 0;
}
