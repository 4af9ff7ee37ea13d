/*
 * Reads an installer file in one ReadFile call sized from the handle's facts, after opening it
 * with no sharing and with drive-error boxes silenced.
 */
#include "base/whole_file.h"

#include <new>

#include "base/final_path_win.h"
#include "base/scoped_handles.h"
#include "base/whole_file_win.h"

bool ReadWholeHandle(HANDLE file, std::vector<unsigned char> &bytes) {
  bytes.clear();
  HandleFacts facts;
  // A single ReadFile takes a DWORD count, so at most 0xFFFFFFFF bytes can be read; a folder or an
  // empty file gives nothing usable.
  if (!FactsOf(file, facts) || (facts.attributes & FILE_ATTRIBUTE_DIRECTORY) || facts.size == 0 ||
      facts.size > 0xFFFFFFFFu)
    return false;
  DWORD length = static_cast<DWORD>(facts.size);
  try {
    bytes.assign(length, 0);
  } catch (const std::bad_alloc &) {
    return false;
  }
  DWORD read = 0;
  // A short read fails the whole read rather than giving part of the file.
  if (ReadFile(file, bytes.data(), length, &read, nullptr) && read == length)
    return true;
  bytes.clear();
  return false;
}

bool ReadWholeFile(const char *path, std::vector<unsigned char> &bytes) {
  bytes.clear();
  // The distribution may lie on removable media: no "insert a disk" boxes.
  QuietDriveErrors quiet;
  ScopedHandle file(CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  return file.valid() && ReadWholeHandle(file.get(), bytes);
}
