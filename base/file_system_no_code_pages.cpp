// The answers of file_system.h about code pages and old volumes where there
// are none: the POSIX build and the dry machine take a name's bytes as they
// are (UTF-8 on both), and every volume takes long names.
#include "base/file_system.h"

#include <cstring>

bool AnsiToUtf8(const char *ansi, char *utf8, size_t capacity) {
  size_t length = strlen(ansi);
  if (length >= capacity)
    return false;
  memcpy(utf8, ansi, length + 1);
  return true;
}

unsigned VolumeMaxComponentLength(const char *) { return 255; }

void ConvertOemToAnsi(char *) {}
