/*
 * Reads a stream to its end in 64 KB pieces taken on the stack; ReadFileToEnd opens and closes the
 * file around it.
 */
#include "base/whole_file.h"

#include <cerrno>
#include <new>

bool ReadToEnd(FILE *file, std::vector<unsigned char> &bytes) {
  bytes.clear();
  unsigned char piece[64 * 1024];
  try {
    size_t got;
    while ((got = fread(piece, 1, sizeof piece, file)) > 0)
      bytes.insert(bytes.end(), piece, piece + got);
  } catch (const std::bad_alloc &) {
    bytes.clear();
    errno = ENOMEM;
    return false;
  }
  // fread returns 0 both at the end and on a read error, so ferror tells which of the two stopped
  // the loop.
  if (!ferror(file))
    return true;
  bytes.clear();
  return false;
}

bool ReadFileToEnd(const char *path, std::vector<unsigned char> &bytes) {
  bytes.clear();
  FILE *file = fopen(path, "rb");
  if (!file)
    return false;
  bool read = ReadToEnd(file, bytes);
  // fclose may change errno, so the read's reason is kept across it.
  int error = errno;
  fclose(file);
  errno = error;
  return read;
}
